#include "game/app/fonts.h"

#include "engine/text/fonts.h"

namespace game {

const std::vector<FontStandIn>& fontStandIns() {
    // A rounded bold face for buttons and labels, Bebas Neue itself for the HUD and its
    // counters, and a heavy geometric display face for titles.
    static const std::vector<FontStandIn> kStandIns = {
        {"Arial Rounded MT Bold",
         {{"Comfortaa", "Bold"}, {"Quicksand", "Bold"}, {"DejaVu Sans", "Bold"}}},
        {"Bebas Neue", {{"Bebas Neue", "Regular"}, {"Bebas Neue", "Bold"}}},
        {"Star Jedi",
         {{"League Spartan", "Black"}, {"League Spartan", "ExtraBold"}, {"Dosis", "ExtraBold"}}},
        {"Unispace-Regular", {{"Bebas Neue", "Regular"}, {"League Spartan", "Black"}}},
    };
    return kStandIns;
}

std::vector<std::string> fontList() {
    return {"Arial Rounded MT Bold", "Bebas Neue", "Star Jedi"};
}

std::map<std::string, std::filesystem::path> resolveFontFiles() {
    std::map<std::string, std::filesystem::path> files;
    for (const auto& standIn : fontStandIns()) {
        for (const auto& [family, style] : standIn.candidates) {
            if (auto file = engine::findFontFile(family, style)) {
                files.emplace(std::string(standIn.name), *file);
                break;
            }
        }
    }
    return files;
}

void installFontAliases(engine::FontLibrary& library) {
    for (const auto& [name, file] : resolveFontFiles()) library.addAlias(name, file.string());
    // Texts that name no font are the game's too (the name plate, toasts, notices).
    library.setDefaultFont(std::string(fontStandIns().front().name));
}

}  // namespace game
