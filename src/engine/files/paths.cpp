/*
 * Builds paths under the resource and documents directories and picks the default for the latter.
 * Both lookups go through pathInside, which judges the path text alone and does not ask whether
 * the file exists.
 */
#include "engine/files/paths.h"

#include <cstdlib>

namespace engine {

Files::Files(std::filesystem::path resourceDir, std::filesystem::path documentsDir)
    : resourceDir_(std::move(resourceDir)), documentsDir_(std::move(documentsDir)) {}

std::optional<std::filesystem::path> Files::resourcePath(std::string_view relative) const {
    return pathInside(resourceDir_, relative);
}

std::optional<std::filesystem::path> Files::documentsPath(std::string_view relative) const {
    return pathInside(documentsDir_, relative);
}

std::filesystem::path defaultDocumentsDir() {
    // A relative or empty value is passed over in favour of HOME.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/')
        return std::filesystem::path(xdg) / "orvanti";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".local" / "share" / "orvanti";
    return std::filesystem::path("orvanti-data");
}

std::optional<std::filesystem::path> pathInside(const std::filesystem::path& base,
                                                std::string_view relative) {
    const std::filesystem::path rel(relative);
    if (relative.empty() || rel.is_absolute() || rel.has_root_name()) return std::nullopt;
    // Depth below base, which must not drop under zero: "a/../b" normalises to "b" and passes,
    // while "a/../../b" becomes "../b", reaches -1 and is refused.
    int depth = 0;
    for (const auto& part : rel.lexically_normal()) {
        if (part == "..") {
            if (--depth < 0) return std::nullopt;
        } else if (part != "." && !part.empty()) {
            ++depth;
        }
    }
    return base / rel.lexically_normal();
}

}  // namespace engine
