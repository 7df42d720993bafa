/*
 * Stores records as Base64 of JSON and recovers from files it cannot read. Saving encodes the
 * table and replaces the file; loading checks the size, tries plain JSON, then Base64. loadRecord
 * builds on that: a file that yields no object is renamed out of the way, older renamed copies are
 * pruned, and the caller gets an empty table with existed set. The file name is resolved in the
 * documents directory, while removeStaleTemporaries takes its directory from the caller.
 */
#include "game/utilities/loadsave.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "engine/files/files.h"
#include "game/utilities/developer_log.h"
#include "game/utilities/encode.h"
#include "game/utilities/json_files.h"

namespace game::loadsave {

namespace {

// Must be divisible by both 3 and 4: 384 bytes encode to 512 characters without fill, so slices
// join cleanly, and 384 characters decode to 288 whole bytes.
constexpr size_t kSlice = 384;

using Json = nlohmann::ordered_json;

// "20261224-013005" in UTC.
std::string stamp(int64_t nowSeconds) {
    const std::time_t t = static_cast<std::time_t>(nowSeconds);
    std::tm parts{};
    // The reentrant form fills a local struct instead of the shared static one.
    gmtime_r(&t, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &parts);
    return text;
}

// A name beside the record that nothing holds yet.
std::filesystem::path freeAsideName(const std::filesystem::path& path, int64_t nowSeconds) {
    const std::string base = path.string() + ".bad-" + stamp(nowSeconds);
    std::filesystem::path candidate = base;
    std::error_code ec;
    // The first name has no number, so the numbering starts at 2: "...-013005", then
    // "...-013005-2". A failed existence check counts as taken and moves on to the next number.
    for (int n = 2; std::filesystem::exists(candidate, ec) || ec; ++n) {
        candidate = base + "-" + std::to_string(n);
        ec.clear();
    }
    return candidate;
}

// Keeps the newest kKeptSetAside copies of the record's set-aside files: by their time stamp,
// then by the number added to a taken name.
void pruneSetAside(const std::filesystem::path& path) {
    const std::string prefix = path.filename().string() + ".bad-";
    std::vector<std::pair<std::pair<std::string, long>, std::filesystem::path>> copies;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(path.parent_path(), ec)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(prefix, 0) != 0) continue;
        const std::string rest = name.substr(prefix.size());
        // The stamp has 8 + 1 + 6 = 15 characters, so any counter starts at index 16, after its
        // dash. A name without one is copy 1.
        const std::string when = rest.substr(0, 15);
        long counter = 1;
        if (rest.size() > 16) counter = std::strtol(rest.c_str() + 16, nullptr, 10);
        copies.push_back({{when, counter}, entry.path()});
    }
    if (copies.size() <= static_cast<size_t>(kKeptSetAside)) return;
    // Newest first. The stamps have a fixed width and sort correctly as text, while the counter is
    // compared as a number, so copy 10 ranks above copy 9.
    std::sort(copies.begin(), copies.end(),
              [](const auto& a, const auto& b) { return a.first > b.first; });
    for (size_t i = kKeptSetAside; i < copies.size(); ++i)
        std::filesystem::remove(copies[i].second, ec);
}

}  // namespace

std::string encodeTable(const Json& table) {
    // Invalid UTF-8 is replaced instead of raising an exception, so one bad string cannot stop a
    // save.
    const std::string text = table.dump(-1, ' ', false, Json::error_handler_t::replace);
    std::string out;
    // The exact Base64 length: 400 bytes give 134 groups of 3, hence 536 characters.
    out.reserve((text.size() + 2) / 3 * 4);
    for (size_t at = 0; at < text.size(); at += kSlice)
        out += encode::encode(std::string_view(text).substr(at, kSlice));
    return out;
}

std::optional<Json> decodeTable(std::string_view content) {
    if (auto plain = engine::parseJson(content)) return plain;
    std::string compact;
    compact.reserve(content.size());
    // Whitespace is removed before slicing, because a line break would shift the groups of four
    // across the slice borders.
    for (const char c : content)
        if (!std::isspace(static_cast<unsigned char>(c))) compact += c;
    if (compact.empty()) return std::nullopt;
    std::string text;
    for (size_t at = 0; at < compact.size(); at += kSlice) {
        const auto piece = encode::decode(std::string_view(compact).substr(at, kSlice));
        // One bad slice rejects the whole content; a partly decoded record is never returned.
        if (!piece) return std::nullopt;
        text += *piece;
    }
    return engine::parseJson(text);
}

bool saveTable(const Json& table, std::string_view filename) {
    return engine::writeFileAtomic(utility::documentsPath(filename), encodeTable(table));
}

std::optional<Json> loadTable(std::string_view filename) {
    const std::filesystem::path path = utility::documentsPath(filename);
    std::error_code ec;
    // Base64 is a third longer than the JSON it holds.
    const auto size = std::filesystem::file_size(path, ec);
    // Refuses an oversized file before reading it into memory. If the size is unknown, the read
    // below decides.
    if (!ec && size > engine::JsonLimits{}.maxBytes / 3 * 4 + 4) return std::nullopt;
    const auto content = engine::readFile(path);
    if (!content) return std::nullopt;
    return decodeTable(*content);
}

RecordLoad loadRecord(std::string_view filename, int64_t nowSeconds) {
    const std::filesystem::path path = utility::documentsPath(filename);
    RecordLoad result;
    std::error_code ec;
    result.existed = std::filesystem::exists(path, ec);
    // No file is the normal first start: nothing is logged and nothing is moved.
    if (!result.existed) return result;
    auto table = loadTable(filename);
    if (table && table->is_object()) {
        result.table = std::move(table);
        return result;
    }
    const std::filesystem::path aside = freeAsideName(path, nowSeconds);
    // The rename comes before the caller can save a fresh record under the same name. If it fails,
    // setAside stays empty and no older copies are pruned.
    std::filesystem::rename(path, aside, ec);
    std::string line = "orvanti: " + std::string(filename) + " was unreadable; ";
    if (ec) {
        line += "it could not be set aside (" + ec.message() + ")";
    } else {
        line += "set aside as " + aside.filename().string();
        result.setAside = aside;
        pruneSetAside(path);
    }
    // Standard error gets the line even when the developer log is off.
    std::fprintf(stderr, "%s\n", line.c_str());
    utility::print(line);
    return result;
}

int removeStaleTemporaries(const std::filesystem::path& directory) {
    int removed = 0;
    std::error_code ec;
    // A directory that cannot be opened gives an empty iteration, and so a result of 0.
    for (const auto& entry : std::filesystem::directory_iterator(directory, ec)) {
        const std::string name = entry.path().filename().string();
        // The text may stand anywhere in the name, so endings added after ".json.tmp" match too.
        if (name.find(".json.tmp") == std::string::npos || !entry.is_regular_file(ec)) continue;
        if (std::filesystem::remove(entry.path(), ec)) ++removed;
    }
    return removed;
}

}  // namespace game::loadsave
