/*
 * Answers requests for files below one root directory. A request path is decoded and reduced to
 * plain names, resolved on disk with links followed, and refused unless the result still lies
 * under the root. The file's mtime and size are read on each request that gets that far and decide
 * whether the copy in memory can be used or the file is loaded again, compressed where that helps.
 * Requests share that cache and its byte count under one mutex, while reading and compressing run
 * outside it.
 */
#include "static_files.h"

#include <zlib.h>

#include <fstream>
#include <sstream>

#include "log.h"

namespace orvanti::server {

namespace fs = std::filesystem;

namespace {

// A larger file is answered with 404. The limit also keeps sizes within the 32-bit counts that
// gzip() hands to zlib.
constexpr uintmax_t kLargestFile = 256u << 20;
// Counts the plain and the gzip bytes of the cached entries together.
constexpr size_t kCacheBytes = 512u << 20;

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The request path as a relative path of plain names, or false when it is not one: every
// "%XX" decoded first, so an encoded "..", "/" or NUL is judged like a plain one.
bool relative_path(std::string_view path, std::string& out) {
    std::string decoded;
    for (size_t i = 0; i < path.size(); ++i) {
        if (path[i] != '%') {
            decoded.push_back(path[i]);
            continue;
        }
        // The length test comes first, so a path ending in "%4" is refused before anything past
        // its end is read.
        if (i + 2 >= path.size() || hex_digit(path[i + 1]) < 0 || hex_digit(path[i + 2]) < 0)
            return false;
        // "%2e" gives 2 * 16 + 14 = 46, a dot. Decoding happens once: "%252e" becomes the literal
        // name "%2e".
        decoded.push_back(char(hex_digit(path[i + 1]) * 16 + hex_digit(path[i + 2])));
        i += 2;
    }
    if (decoded.empty() || decoded[0] != '/') return false;
    if (decoded.back() == '/') decoded += "index.html";
    out.clear();
    size_t pos = 1;
    while (pos <= decoded.size()) {
        size_t end = decoded.find('/', pos);
        if (end == std::string::npos) end = decoded.size();
        std::string_view part = std::string_view(decoded).substr(pos, end - pos);
        if (part == ".." || part.find('\0') != std::string_view::npos ||
            part.find('\\') != std::string_view::npos)
            return false;
        // Empty and "." parts are dropped, so "/a//./b" gives "a/b", while "/." leaves nothing and
        // is refused.
        if (!part.empty() && part != ".") {
            if (!out.empty()) out.push_back('/');
            out.append(part);
        }
        pos = end + 1;
    }
    return !out.empty();
}

bool compressible(const std::string& ext) {
    static const char* kinds[] = {".html", ".htm", ".js",  ".mjs", ".wasm", ".data", ".css",
                                  ".json", ".svg", ".txt", ".map", ".ttf",  ".wav",  ".ico"};
    for (const char* k : kinds)
        if (ext == k) return true;
    return false;
}

// Returns an empty string on failure, which serve() takes as "no gzip form" and sends the plain
// bytes.
std::string gzip(const std::string& data) {
    z_stream z{};
    // 15 + 16: a gzip wrapper rather than zlib's own.
    if (deflateInit2(&z, 9, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) != Z_OK) return {};
    // deflateBound gives the worst-case size for these settings, so a single deflate call with
    // Z_FINISH can complete without a loop.
    std::string out(deflateBound(&z, uLong(data.size())), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = uInt(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    int rc = deflate(&z, Z_FINISH);
    size_t n = z.total_out;
    deflateEnd(&z);
    if (rc != Z_STREAM_END) return {};
    out.resize(n);
    return out;
}

bool accepts_gzip(const std::string& header) {
    // "gzip" listed and not refused with q=0.
    size_t pos = 0;
    while (pos < header.size()) {
        size_t end = header.find(',', pos);
        if (end == std::string::npos) end = header.size();
        std::string item = header.substr(pos, end - pos);
        pos = end + 1;
        size_t b = item.find_first_not_of(" \t");
        if (b == std::string::npos) continue;
        item = item.substr(b);
        std::string name = item.substr(0, item.find_first_of(" \t;"));
        for (char& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
        if (name != "gzip" && name != "*") continue;
        size_t q = item.find("q=");
        // In "br, gzip;q=0.5" the second item yields 0.5 and is accepted; "gzip;q=0" is passed
        // over.
        if (q != std::string::npos && std::strtod(item.c_str() + q + 2, nullptr) <= 0) continue;
        return true;
    }
    return false;
}

// Missing, outside the root, too large or unreadable: the client gets the same answer and cannot
// tell which.
void not_found(Response& res) {
    res.status = 404;
    res.set_content(R"({"error":"Not found","message":"Not found"})", "application/json");
}

}  // namespace

std::string StaticFiles::mime_type(const std::string& ext) {
    static const std::pair<const char*, const char*> types[] = {
        {".html", "text/html; charset=utf-8"},
        {".htm", "text/html; charset=utf-8"},
        {".js", "text/javascript; charset=utf-8"},
        {".mjs", "text/javascript; charset=utf-8"},
        {".wasm", "application/wasm"},
        {".data", "application/octet-stream"},
        {".css", "text/css; charset=utf-8"},
        {".json", "application/json"},
        {".map", "application/json"},
        {".png", "image/png"},
        {".jpg", "image/jpeg"},
        {".jpeg", "image/jpeg"},
        {".webp", "image/webp"},
        {".gif", "image/gif"},
        {".svg", "image/svg+xml"},
        {".ico", "image/x-icon"},
        {".txt", "text/plain; charset=utf-8"},
        {".ogg", "audio/ogg"},
        {".wav", "audio/wav"},
        {".mp3", "audio/mpeg"},
        {".ttf", "font/ttf"},
        {".otf", "font/otf"},
        {".woff", "font/woff"},
        {".woff2", "font/woff2"},
    };
    for (auto& [e, t] : types)
        if (ext == e) return t;
    return "application/octet-stream";
}

StaticFiles::StaticFiles(const fs::path& root) {
    std::error_code ec;
    // Must be canonical, because serve() compares it as text with the canonical path of each file.
    root_ = fs::canonical(root, ec);
    if (ec || !fs::is_directory(root_))
        throw std::runtime_error("--web " + root.string() + " is not a directory");
}

void StaticFiles::serve(const Request& req, Response& res) {
    std::string relative;
    if (!relative_path(req.path, relative)) {
        res.status = 400;
        res.set_content(R"({"error":"Invalid path","message":"Invalid path"})",
                        "application/json");
        return;
    }
    std::error_code ec;
    fs::path file = fs::canonical(root_ / relative, ec);
    // A directory asked for without its trailing slash gets its index.html too; if there is none,
    // ec is set and the next test gives 404.
    if (!ec && fs::is_directory(file, ec)) file = fs::canonical(file / "index.html", ec);
    // The file as it really is, links followed, must lie inside the directory.
    std::string inside = file.string(), base = root_.string() + "/";
    // The slash at the end of base matters: with root "/srv/web", the file "/srv/web-old/a" must
    // not match.
    if (ec || !inside.starts_with(base) || !fs::is_regular_file(file, ec)) return not_found(res);
    auto mtime = fs::last_write_time(file, ec);
    auto size = fs::file_size(file, ec);
    if (ec || size > kLargestFile) return not_found(res);

    std::shared_ptr<const Cached> entry;
    {
        // Held for the lookup only. The shared pointer keeps the entry alive even if another
        // request replaces it in the cache meanwhile.
        std::lock_guard lock(mutex_);
        if (auto it = cache_.find(inside);
            it != cache_.end() && it->second->mtime == mtime && it->second->size == size)
            entry = it->second;
    }
    std::string ext = file.extension().string();
    for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
    if (!entry) {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        auto fresh = std::make_shared<Cached>();
        // This mtime was taken before the read, so a write that moves it later makes the next
        // request load the file again.
        fresh->mtime = mtime;
        fresh->plain = std::move(bytes).str();
        fresh->size = fresh->plain.size();
        if (!in || fresh->size != size) return not_found(res);  // changed while read
        if (compressible(ext) && fresh->size > 256) {
            fresh->gzip = gzip(fresh->plain);
            // A gzip form that saves nothing is dropped; an empty one means plain only.
            if (fresh->gzip.size() >= fresh->size) fresh->gzip.clear();
        }
        std::lock_guard lock(mutex_);
        size_t bytes_held = fresh->plain.size() + fresh->gzip.size();
        auto it = cache_.find(inside);
        if (it != cache_.end()) {
            // Another request may have loaded the same file meanwhile, or the entry is outdated;
            // its bytes must leave the count before the new ones are added.
            cached_bytes_ -= it->second->plain.size() + it->second->gzip.size();
            cache_.erase(it);
        }
        // Nothing is evicted to make room: a file that does not fit is still served, but read
        // again on the next request.
        if (cached_bytes_ + bytes_held <= kCacheBytes) {
            cache_[inside] = fresh;
            cached_bytes_ += bytes_held;
        }
        entry = fresh;
    }

    auto stamp = std::chrono::duration_cast<std::chrono::microseconds>(
                     entry->mtime.time_since_epoch())
                     .count();
    std::ostringstream etag;
    // Size and mtime, both in hex: a file of 4096 bytes gets a tag starting with "1000-.
    etag << '"' << std::hex << entry->size << '-' << stamp << '"';
    res.headers.emplace_back("ETag", etag.str());
    // The page is checked again on every load; the rest may be kept a while (its names carry
    // no version, so not for long).
    res.headers.emplace_back("Cache-Control",
                             ext == ".html" || ext == ".htm" ? "no-cache" : "public, max-age=600");
    res.headers.emplace_back("X-Content-Type-Options", "nosniff");
    // Sent with the plain form too, so that a shared cache keeps the two forms apart.
    if (!entry->gzip.empty()) res.headers.emplace_back("Vary", "Accept-Encoding");
    // The headers above are already set, so a 304 carries them as well.
    if (req.header("If-None-Match") == etag.str()) {
        res.status = 304;
        return;
    }
    res.status = 200;
    res.content_type = mime_type(ext);
    if (!entry->gzip.empty() && accepts_gzip(req.header("Accept-Encoding"))) {
        res.headers.emplace_back("Content-Encoding", "gzip");
        res.body = entry->gzip;
    } else {
        res.body = entry->plain;
    }
}

}  // namespace orvanti::server
