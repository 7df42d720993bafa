#pragma once

#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace game::loadsave {

// The JSON table store of the records: a table is written as Base64 of its JSON text (encoded
// in 384-byte slices, which joins to one plain encoding) and read back from either form.
// Files live in the documents directory. What is read is bounded (engine::JsonLimits): a
// record nested too deep or too large is unreadable, not a crash.

// The file content for a table.
std::string encodeTable(const nlohmann::ordered_json& table);

// The table in a file content: plain JSON first, else Base64 of JSON (decoded in 384-character
// slices). nullopt when it is neither, or breaks the limits.
std::optional<nlohmann::ordered_json> decodeTable(std::string_view content);

// Writes the table, replacing the file whole and atomically: a crash mid-save leaves the old
// record. False when the file could not be written (the save policy reports it).
bool saveTable(const nlohmann::ordered_json& table, std::string_view filename);

// The table in the file, or nullopt when it is missing or readable in neither form. While a
// commit of several records is left unfinished (see saveTogether) the record is read from it.
std::optional<nlohmann::ordered_json> loadTable(std::string_view filename);

// Several records that must never disagree on disk (the balance and the round in play) are
// written as one commit: first the journal, one file that holds every record's new content,
// written atomically (the commit point); then each record's file; then the journal goes. A
// crash before the journal leaves all the old records, after it the next start's
// replayJournal() writes all the new ones, byte for byte.
inline constexpr std::string_view kJournalFile = "records.journal";

struct RecordWrite {
    std::string_view filename;  // one of the record files
    std::string content;        // the file's new content (encodeTable)
};

enum class Commit {
    written,  // every file holds its new content; no journal is left
    pending,  // the journal holds the commit but a file could not be written: it stays, and
              // the records read from it until a later commit or start-up finishes
    failed,   // nothing changed on disk
};
Commit saveTogether(const std::vector<RecordWrite>& writes);

// Start-up: finishes the commit a crash interrupted, if any. A journal that does not parse, or
// names files other than the records, is set aside like an unreadable record and nothing is
// replayed. Returns what was done, for the log (empty when there was no journal).
std::string replayJournal(int64_t nowSeconds);

// How many set-aside copies of one record are kept; older ones are removed.
inline constexpr int kKeptSetAside = 5;

// What start-up found in a record file.
struct RecordLoad {
    std::optional<nlohmann::ordered_json> table;  // an object, or nothing
    bool existed = false;                         // the file was there
    std::filesystem::path setAside;               // where an unreadable file was moved
};

// Loads a record: anything but a JSON object counts as unreadable. An unreadable file is moved
// aside at once under a name of its own, "<filename>.bad-<UTC date and time>" (a number added
// when that name is taken), so the fresh record saved later destroys nothing; the newest
// kKeptSetAside copies are kept. Said on standard error and in the developer log.
RecordLoad loadRecord(std::string_view filename, int64_t nowSeconds);

// Keeps a copy of a record file that reads with fields of the wrong type before the game writes
// it over, under the same names as an unreadable one ("<filename>.bad-<UTC date and time>"),
// and says why (one line on standard error and in the developer log). Returns the copy's path,
// empty when there was nothing to copy or it could not be written.
std::filesystem::path keepCopy(std::string_view filename, std::string_view why, int64_t nowSeconds);

// Removes temporary files that interrupted saves left beside the records ("*.json.tmp*").
// Returns how many went.
int removeStaleTemporaries(const std::filesystem::path& directory);

}  // namespace game::loadsave
