// Font files in the browser: the page carries the faces the game uses under /fonts, named
// "<family>-<style>.<ext>" ("/fonts/Bebas Neue-Regular.ttf"); there is no fontconfig to ask.
#include <system_error>

#include "engine/text/fonts.h"
#include "engine/core/ascii.h"

namespace engine {

namespace {

const std::filesystem::path kFontDir = "/fonts";

std::optional<std::filesystem::path> packed(std::string_view family, std::string_view style) {
    const std::string want = asciiLower(family) + "-" + asciiLower(style);
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(kFontDir, ec)) {
        const std::filesystem::path& file = entry.path();
        if (asciiLower(file.stem().string()) == want) return file;
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::filesystem::path> findFontFile(std::string_view family, std::string_view style) {
    if (family.empty()) return std::nullopt;
    if (!style.empty()) return packed(family, style);
    for (const std::string_view plain : {"Regular", "Book", "Medium"})
        if (auto file = packed(family, plain)) return file;
    return std::nullopt;
}

// The page carries the game's own faces only; a character they lack has no other face here.
std::optional<std::filesystem::path> findFontWithCharacter(char32_t) {
    return std::nullopt;
}

std::filesystem::path defaultFontFile() {
    static const std::filesystem::path file = [] {
        if (auto f = packed("DejaVu Sans", "Book")) return *f;
        return kFontDir / "DejaVu Sans-Book.ttf";
    }();
    return file;
}

}  // namespace engine
