#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

namespace game::utility {

// Plain JSON files in the documents directory (the records go through loadsave instead).

// Writes the table as JSON text; a file that cannot be written is skipped silently.
void saveTable(const nlohmann::ordered_json& table, std::string_view fileName);

// The table read from the file, or nothing when it is missing or not JSON.
std::optional<nlohmann::ordered_json> loadTable(std::string_view fileName);

// The path of a file in the documents directory.
std::filesystem::path documentsPath(std::string_view fileName);

}  // namespace game::utility
