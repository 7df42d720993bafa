/*
 * Reads and writes whole files, with JSON on top. Saving goes through writeFileAtomic, which
 * prepares a temporary file and renames it into place. Loading checks size and nesting before the
 * parser runs, and failures come back as nullopt or false rather than as parse exceptions.
 */
#include "engine/files/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace engine {

std::optional<std::string> readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream buffer;
    buffer << in.rdbuf();
    // An empty file is not an error: copying nothing sets the fail bit on buffer, not on in, so
    // the result is an empty string.
    if (in.bad()) return std::nullopt;
    return buffer.str();
}

namespace {

// write may accept only part of the bytes or be interrupted by a signal, so this loops from the
// first unwritten byte and retries on EINTR.
bool writeAll(int fd, std::string_view bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

bool writeFileAtomic(const std::filesystem::path& path, std::string_view bytes) {
    return writeFileAtomic(path, bytes, nullptr);
}

bool writeFileAtomic(const std::filesystem::path& path, std::string_view bytes,
                     const std::function<bool(const std::filesystem::path&)>& beforeRename) {
    // The error code is not checked: if the folder could not be made, mkstemp fails next and
    // reports it.
    std::error_code ec;
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);

    // Same folder as the target, because rename cannot cross file systems. mkstemp fills in the X
    // characters in place, so the string must be writable.
    std::string temp = path.string() + ".tmpXXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) return false;
    ::fchmod(fd, 0644);
    // The flush comes before the rename; otherwise a crash could leave the new name pointing at
    // data that had not reached the disk.
    const bool written = writeAll(fd, bytes) && ::fsync(fd) == 0;
    // Kept apart from the line above so the descriptor is closed even when writing failed.
    const bool closed = ::close(fd) == 0;
    if (written && closed && beforeRename && !beforeRename(temp)) return false;
    if (!written || !closed || ::rename(temp.c_str(), path.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    // Make the rename itself durable.
    if (path.has_parent_path()) {
        const int dir = ::open(path.parent_path().c_str(), O_RDONLY | O_DIRECTORY);
        if (dir >= 0) {
            ::fsync(dir);
            ::close(dir);
        }
    }
    return true;
}

// Counts open brackets outside strings: with maxDepth 1, "[1]" passes and "[[1]]" stops at the
// second bracket. Whether the brackets match is left to the parser.
bool jsonDepthWithin(std::string_view text, int maxDepth) {
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : text) {
        if (inString) {
            // The character after a backslash is skipped, so an escaped quote does not end the
            // string.
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > maxDepth) return false;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return true;
}

std::optional<nlohmann::ordered_json> parseJson(std::string_view text, const JsonLimits& limits) {
    if (text.size() > limits.maxBytes || !jsonDepthWithin(text, limits.maxDepth))
        return std::nullopt;
    auto value = nlohmann::ordered_json::parse(text.begin(), text.end(), nullptr,
                                               /*allow_exceptions=*/false);
    if (value.is_discarded()) return std::nullopt;
    return value;
}

std::optional<nlohmann::ordered_json> readJsonFile(const std::filesystem::path& path,
                                                   const JsonLimits& limits) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    // Refuses a large file before loading it. If the size cannot be read, readFile decides, and
    // parseJson measures the loaded text again.
    if (!ec && size > limits.maxBytes) return std::nullopt;
    auto text = readFile(path);
    if (!text) return std::nullopt;
    return parseJson(*text, limits);
}

bool writeJsonFile(const std::filesystem::path& path, const nlohmann::ordered_json& value,
                   int indent) {
    // With the replace handler, invalid UTF-8 is written as the replacement character instead of
    // making dump throw.
    return writeFileAtomic(
        path, value.dump(indent, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
}

}  // namespace engine
