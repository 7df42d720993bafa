/*
 * Stores JSON tables as Base64 text in the documents directory and keeps the records consistent
 * across a crash. encodeTable and decodeTable convert between table and file content. saveTogether
 * puts several contents into a journal before it touches their files; while that journal exists,
 * loadTable, loadRecord and keepCopy take a record from it ahead of the record's own file.
 * replayJournal finishes such a commit at start-up. Unreadable files are renamed rather than
 * deleted, and pruneSetAside limits how many of them pile up.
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

// Must stay a multiple of both 3 and 4. Encoding 384 bytes gives exactly 512 characters with no
// fill, so only the last slice can end in '=' and the slices join into one valid text. Decoding
// 384 characters takes 96 whole groups of four, 288 bytes, so no group is split.
constexpr size_t kSlice = 384;

using Json = nlohmann::ordered_json;

// "20261224-013005" in UTC.
std::string stamp(int64_t nowSeconds) {
    const std::time_t t = static_cast<std::time_t>(nowSeconds);
    std::tm parts{};
    gmtime_r(&t, &parts);
    char text[32];
    // pruneSetAside relies on this form: 15 characters wide, and in time order when sorted as
    // text.
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &parts);
    return text;
}

// A name beside the record that nothing holds yet.
std::filesystem::path freeAsideName(const std::filesystem::path& path, int64_t nowSeconds) {
    const std::string base = path.string() + ".bad-" + stamp(nowSeconds);
    std::filesystem::path candidate = base;
    std::error_code ec;
    // The first copy of a second carries no number; the next ones get "-2", "-3" and so on.
    for (int n = 2; std::filesystem::exists(candidate, ec) || ec; ++n) {
        candidate = base + "-" + std::to_string(n);
        ec.clear();
    }
    return candidate;
}

// Keeps the first set-aside copy of the record (the likeliest to hold the progress the player
// had before things went wrong) and the newest ones, kKeptSetAside in all: by their time stamp,
// then by the number added to a taken name.
void pruneSetAside(const std::filesystem::path& path) {
    const std::string prefix = path.filename().string() + ".bad-";
    std::vector<std::pair<std::pair<std::string, long>, std::filesystem::path>> copies;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(path.parent_path(), ec)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(prefix, 0) != 0) continue;
        const std::string rest = name.substr(prefix.size());
        // For "20261224-013005-3" the stamp is characters 0 to 14 and the number starts at 16,
        // giving 3. A name without a number counts as 1, ahead of "-2". Comparing numbers rather
        // than text puts 10 after 9.
        const std::string when = rest.substr(0, 15);
        long counter = 1;
        if (rest.size() > 16) counter = std::strtol(rest.c_str() + 16, nullptr, 10);
        copies.push_back({{when, counter}, entry.path()});
    }
    if (copies.size() <= static_cast<size_t>(kKeptSetAside)) return;
    std::sort(copies.begin(), copies.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    // copies[0] stays; so do the last kKeptSetAside - 1.
    const size_t newestFrom = copies.size() - (kKeptSetAside - 1);
    // With seven copies and a limit of five, newestFrom is 7 - 4 = 3: copies 1 and 2 go, copy 0
    // and copies 3 to 6 stay.
    for (size_t i = 1; i < newestFrom; ++i) std::filesystem::remove(copies[i].second, ec);
}

// Moves an unreadable file aside under a name of its own. Says so on standard error and in the
// developer log; why is what was wrong with it.
std::filesystem::path setAside(const std::filesystem::path& path, std::string_view why,
                               int64_t nowSeconds) {
    std::error_code ec;
    const std::filesystem::path aside = freeAsideName(path, nowSeconds);
    std::filesystem::rename(path, aside, ec);
    std::string line = "orvanti: " + path.filename().string() + " " + std::string(why) + "; ";
    std::filesystem::path result;
    // On failure the file keeps its name and the returned path is empty. Pruning waits for a
    // successful rename, so a failed one costs no older copy.
    if (ec) {
        line += "it could not be set aside (" + ec.message() + ")";
    } else {
        line += "set aside as " + aside.filename().string();
        result = aside;
        pruneSetAside(path);
    }
    // Standard error gets the line in every mode, while print drops it when the developer log is
    // off.
    std::fprintf(stderr, "%s\n", line.c_str());
    utility::print(line);
    return result;
}

// The files a journal may name: the records, nothing else (a crafted journal must not write
// anywhere it likes).
constexpr std::string_view kRecordFiles[] = {"gamestore.json", "devicestore.json"};

bool isRecordFile(std::string_view name) {
    for (const std::string_view file : kRecordFiles)
        if (name == file) return true;
    return false;
}

std::filesystem::path journalPath() {
    return utility::documentsPath(kJournalFile);
}

// The journal's records, file name -> content; nullopt when it is not a journal this game wrote.
std::optional<std::vector<std::pair<std::string, std::string>>> parseJournal(
    std::string_view text) {
    const auto json = engine::parseJson(text);
    if (!json || !json->is_object() || json->empty()) return std::nullopt;
    std::vector<std::pair<std::string, std::string>> files;
    for (const auto& [name, content] : json->items()) {
        // One foreign name or non-string content rejects the whole journal, so a commit is not
        // replayed in part.
        if (!isRecordFile(name) || !content.is_string()) return std::nullopt;
        files.emplace_back(name, content.get<std::string>());
    }
    return files;
}

// The content the unfinished commit holds for filename, if a journal is there and holds it.
std::optional<std::string> journalled(std::string_view filename) {
    std::error_code ec;
    // A missing, unreadable or malformed journal gives nullopt alike, and callers fall back to the
    // record's own file.
    if (!std::filesystem::exists(journalPath(), ec)) return std::nullopt;
    const auto text = engine::readFile(journalPath());
    if (!text) return std::nullopt;
    const auto files = parseJournal(*text);
    if (!files) return std::nullopt;
    for (const auto& [name, content] : *files)
        if (name == filename) return content;
    return std::nullopt;
}

}  // namespace

std::string encodeTable(const Json& table) {
    // The replace handler turns invalid UTF-8 into the replacement character; the default handler
    // would throw and the save would be lost.
    const std::string text = table.dump(-1, ' ', false, Json::error_handler_t::replace);
    std::string out;
    // The exact Base64 length: 384 bytes give 386 / 3 * 4 = 512, and 385 give 387 / 3 * 4 = 516.
    out.reserve((text.size() + 2) / 3 * 4);
    for (size_t at = 0; at < text.size(); at += kSlice)
        out += encode::encode(std::string_view(text).substr(at, kSlice));
    return out;
}

std::optional<Json> decodeTable(std::string_view content) {
    // Trying plain JSON first cannot mistake an encoded object: '{' makes its Base64 start with
    // 'e', which begins no JSON value.
    if (auto plain = engine::parseJson(content)) return plain;
    std::string compact;
    compact.reserve(content.size());
    // Whitespace has to go before slicing, or a line break would shift the groups of four across
    // slice borders. The cast matters because isspace is undefined for negative char values.
    for (const char c : content)
        if (!std::isspace(static_cast<unsigned char>(c))) compact += c;
    if (compact.empty()) return std::nullopt;
    std::string text;
    for (size_t at = 0; at < compact.size(); at += kSlice) {
        const auto piece = encode::decode(std::string_view(compact).substr(at, kSlice));
        if (!piece) return std::nullopt;
        text += *piece;
    }
    return engine::parseJson(text);
}

bool saveTable(const Json& table, std::string_view filename) {
    return engine::writeFileAtomic(utility::documentsPath(filename), encodeTable(table));
}

std::optional<Json> loadTable(std::string_view filename) {
    // During an unfinished commit the file may still hold the older content, so the journal
    // decides.
    if (auto content = journalled(filename)) return decodeTable(*content);
    const std::filesystem::path path = utility::documentsPath(filename);
    std::error_code ec;
    // Base64 is a third longer than the JSON it holds.
    const auto size = std::filesystem::file_size(path, ec);
    // Rejects an oversized file before it is read into memory. The extra 4 covers the last partial
    // group: for a limit of 3001 bytes, 3001 / 3 * 4 + 4 = 4004, just what 3001 bytes encode to.
    if (!ec && size > engine::JsonLimits{}.maxBytes / 3 * 4 + 4) return std::nullopt;
    const auto content = engine::readFile(path);
    if (!content) return std::nullopt;
    return decodeTable(*content);
}

Commit saveTogether(const std::vector<RecordWrite>& writes) {
    if (writes.empty()) return Commit::written;
    if (writes.size() == 1)
        return engine::writeFileAtomic(utility::documentsPath(writes[0].filename),
                                       writes[0].content)
                   ? Commit::written
                   : Commit::failed;
    Json journal = Json::object();
    // File names must be among kRecordFiles, or parseJournal will refuse the journal later.
    // Contents must be valid UTF-8 for dump() below; encodeTable's output is plain ASCII.
    for (const RecordWrite& w : writes) journal[std::string(w.filename)] = w.content;
    if (!engine::writeFileAtomic(journalPath(), journal.dump())) return Commit::failed;
    bool all = true;
    // The write stands left of && so that it runs even after an earlier one failed.
    for (const RecordWrite& w : writes)
        all = engine::writeFileAtomic(utility::documentsPath(w.filename), w.content) && all;
    // The journal stays as the one complete copy of the commit; it may go only once each file has
    // been written.
    if (!all) return Commit::pending;
    std::error_code ec;
    std::filesystem::remove(journalPath(), ec);
    return Commit::written;
}

std::string replayJournal(int64_t nowSeconds) {
    const std::filesystem::path path = journalPath();
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return {};
    const auto text = engine::readFile(path);
    const auto files = text ? parseJournal(*text) : std::nullopt;
    if (!files) {
        setAside(path, "was not a save of the records", nowSeconds);
        return "an unreadable " + std::string(kJournalFile) + " was set aside";
    }
    std::string names;
    bool all = true;
    // Rewriting a file that already has its new content changes nothing, so a crash during the
    // replay merely makes the next start repeat it.
    for (const auto& [name, content] : *files) {
        all = engine::writeFileAtomic(utility::documentsPath(name), content) && all;
        names += (names.empty() ? "" : " and ") + name;
    }
    if (!all) return "an interrupted save of " + names + " could not be finished; read from it";
    std::filesystem::remove(path, ec);
    return "an interrupted save of " + names + " was finished";
}

RecordLoad loadRecord(std::string_view filename, int64_t nowSeconds) {
    const std::filesystem::path path = utility::documentsPath(filename);
    RecordLoad result;
    std::error_code ec;
    // A record may exist in the journal alone, when the crash came before its file was first
    // written.
    result.existed = std::filesystem::exists(path, ec) || journalled(filename);
    if (!result.existed) return result;
    auto table = loadTable(filename);
    if (table && table->is_object()) {
        result.table = std::move(table);
        return result;
    }
    result.setAside = setAside(path, "was unreadable", nowSeconds);
    return result;
}

std::filesystem::path keepCopy(std::string_view filename, std::string_view why,
                               int64_t nowSeconds) {
    const std::filesystem::path path = utility::documentsPath(filename);
    // Copies the raw content that loadTable would have used, journal first, without decoding it.
    // The original stays where it is.
    auto content = journalled(filename);
    if (!content) content = engine::readFile(path);
    std::string line = "orvanti: " + std::string(filename) + " " + std::string(why) + "; ";
    std::filesystem::path copy;
    if (!content) {
        line += "no copy could be kept";
    } else {
        copy = freeAsideName(path, nowSeconds);
        if (engine::writeFileAtomic(copy, *content)) {
            line += "a copy is set aside as " + copy.filename().string();
            pruneSetAside(path);
        } else {
            line += "a copy could not be set aside";
            // Cleared so that the caller does not receive the path of a copy that was not written.
            copy.clear();
        }
    }
    std::fprintf(stderr, "%s\n", line.c_str());
    utility::print(line);
    return copy;
}

int removeStaleTemporaries(const std::filesystem::path& directory) {
    int removed = 0;
    std::error_code ec;
    // A directory that cannot be opened yields an empty loop and a result of 0.
    for (const auto& entry : std::filesystem::directory_iterator(directory, ec)) {
        const std::string name = entry.path().filename().string();
        // Looks for the marker anywhere in the name, since more characters may follow it, and
        // leaves directories alone.
        if (name.find(".json.tmp") == std::string::npos || !entry.is_regular_file(ec)) continue;
        if (std::filesystem::remove(entry.path(), ec)) ++removed;
    }
    return removed;
}

}  // namespace game::loadsave
