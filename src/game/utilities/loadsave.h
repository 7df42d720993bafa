#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace game::loadsave {

// The JSON table store of the records: a table is written as Base64 of its JSON text (encoded
// in 384-byte slices, which joins to one plain encoding) and read back from either form.
// Files live in the documents directory.

// The file content for a table.
std::string encodeTable(const nlohmann::ordered_json& table);

// The table in a file content: plain JSON first, else Base64 of JSON (decoded in 384-character
// slices). nullopt when it is neither.
std::optional<nlohmann::ordered_json> decodeTable(std::string_view content);

// Writes the table, replacing the file whole and atomically: a crash mid-save leaves the old
// record. A file that cannot be written is skipped (false); the table in memory stays current.
bool saveTable(const nlohmann::ordered_json& table, std::string_view filename);

// The table in the file, or nullopt when it is missing or readable in neither form.
std::optional<nlohmann::ordered_json> loadTable(std::string_view filename);

// What start-up found in a record file.
struct RecordLoad {
    std::optional<nlohmann::ordered_json> table;  // an object, or nothing
    bool existed = false;                         // the file was there
};

// Loads a record: anything but a JSON object counts as unreadable. An unreadable file is
// renamed to "<filename>.bad" at once, so the fresh record saved later destroys nothing.
RecordLoad loadRecord(std::string_view filename);

}  // namespace game::loadsave
