#pragma once

#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

// Reads a whole file; nullopt when it is missing or unreadable.
std::optional<std::string> readFile(const std::filesystem::path& path);

// Writes a file atomically: the bytes go to a temporary file beside it, which is flushed to
// disk and then renamed over the target. A crash at any point leaves either the old file or
// the new one, never a torn one. Missing parent folders are created. Returns false on failure
// (the old file, if any, is untouched).
bool writeFileAtomic(const std::filesystem::path& path, std::string_view bytes);

// The same, with a step between the flushed temporary file and the rename: returning false
// there abandons the write as a crash would (the temporary file stays; the target is
// untouched). For tests that prove a torn save cannot happen.
bool writeFileAtomic(
    const std::filesystem::path& path, std::string_view bytes,
    const std::function<bool(const std::filesystem::path& temporary)>& beforeRename);

// JSON read with member order kept; nullopt when the file is missing or is not valid JSON.
std::optional<nlohmann::ordered_json> readJsonFile(const std::filesystem::path& path);

// JSON written atomically; indent < 0 writes it on one line.
bool writeJsonFile(const std::filesystem::path& path, const nlohmann::ordered_json& value,
                   int indent = 2);

}  // namespace engine
