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

// Bounds on JSON that comes from outside (records, machine files, settings, answers): text
// nested deeper than maxDepth or longer than maxBytes is refused before it is parsed, so a
// hostile file can neither exhaust the stack of the code that walks the tree nor the memory.
struct JsonLimits {
    size_t maxBytes = 16u << 20;
    int maxDepth = 64;
};

// True when no array or object in the text lies deeper than maxDepth (strings are skipped).
bool jsonDepthWithin(std::string_view text, int maxDepth);

// The JSON in the text with member order kept; nullopt when it is not valid JSON or breaks the
// limits.
std::optional<nlohmann::ordered_json> parseJson(std::string_view text,
                                                const JsonLimits& limits = {});

// JSON read with member order kept; nullopt when the file is missing, is not valid JSON or
// breaks the limits.
std::optional<nlohmann::ordered_json> readJsonFile(const std::filesystem::path& path,
                                                   const JsonLimits& limits = {});

// JSON written atomically; indent < 0 writes it on one line.
bool writeJsonFile(const std::filesystem::path& path, const nlohmann::ordered_json& value,
                   int indent = 2);

}  // namespace engine
