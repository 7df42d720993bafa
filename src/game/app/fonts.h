#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class FontLibrary;
}

namespace game {

// The font names the game's screens use, and the installed free faces that stand in for
// them. fontList() is the `fonts` global: screens pick a font by its 1-based index.
struct FontStandIn {
    std::string_view name;  // the name screens ask for
    // Installed (family, style) pairs in order of preference.
    std::vector<std::pair<std::string_view, std::string_view>> candidates;
};

// "Arial Rounded MT Bold", "Bebas Neue", "Star Jedi" and the mega-win counter's
// "Unispace-Regular", with their stand-ins.
const std::vector<FontStandIn>& fontStandIns();

// The three names of the `fonts` global, in index order.
std::vector<std::string> fontList();

// The file found through fontconfig for each name (names with no installed stand-in are left
// out: the text engine then uses its default font).
std::map<std::string, std::filesystem::path> resolveFontFiles();

// Makes the text engine draw each name with its stand-in.
void installFontAliases(engine::FontLibrary& library);

}  // namespace game
