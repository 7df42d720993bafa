/*
 * Turns font names into files and files into opened SDL_ttf fonts, caching each stage. font() goes
 * through resolve(), which follows aliases, then looks for a file or an installed family, and
 * settles for a default; fallbackFont() starts from a character instead. Both share open_, which
 * owns the fonts, so callers must not close them.
 */
#include "engine/text/fonts.h"

#include <SDL_ttf.h>


#include "engine/core/log.h"
#include "engine/core/ascii.h"

namespace engine {

namespace {

bool isFontFileName(const std::string& name) {
    const std::string l = asciiLower(name);
    return l.ends_with(".ttf") || l.ends_with(".otf") || l.ends_with(".ttc");
}

}  // namespace

FontLibrary::FontLibrary(std::filesystem::path resourceDir)
    : resourceDir_(std::move(resourceDir)) {}

FontLibrary::~FontLibrary() {
    // Fonts must be closed before TTF_Quit(). Entries can be null, because failed openings are
    // cached too.
    for (auto& [key, font] : open_)
        if (font) TTF_CloseFont(font);
    if (ttfStarted_) TTF_Quit();
}

void FontLibrary::addAlias(const std::string& name, const std::string& target) {
    aliases_[name] = target;
    resolved_.erase(name);
}

void FontLibrary::setDefaultFont(const std::string& name) {
    defaultName_ = name;
    // Any cached answer may have come from the old default, so all are dropped.
    resolved_.clear();
}

std::filesystem::path FontLibrary::resolve(const std::string& name) {
    if (auto it = resolved_.find(name); it != resolved_.end()) return it->second;
    if (!defaultName_.empty() && name != defaultName_) {
        if (name.empty()) return resolved_[name] = resolve(defaultName_);
    }
    std::string wanted = name;
    for (int hops = 0; hops < 8; ++hops) {  // aliases may chain; a loop stops here
        auto a = aliases_.find(wanted);
        if (a == aliases_.end()) break;
        wanted = a->second;
    }
    std::optional<std::filesystem::path> file;
    if (wanted.empty()) {
        file = defaultFontFile();
    } else if (isFontFileName(wanted)) {
        std::filesystem::path p(wanted);
        if (!p.is_absolute()) p = resourceDir_ / p;
        // With an error code, an unreadable path counts as missing instead of throwing.
        std::error_code ec;
        if (std::filesystem::exists(p, ec)) file = p;
    } else {
        file = findFontFile(wanted);
        // "Family-Style" or "Family Style": try the last part as the style.
        for (char sep : {'-', ' '}) {
            if (file) break;
            // The whole name was tried first, so a family containing a separator is found as it
            // stands. Otherwise the last separator cuts: "Bebas Neue Bold" becomes family "Bebas
            // Neue" and style "Bold".
            const auto cut = wanted.rfind(sep);
            if (cut != std::string::npos && cut > 0)
                file = findFontFile(wanted.substr(0, cut), wanted.substr(cut + 1));
        }
    }
    if (!file) {
        // The default name cannot fall back to itself; it goes to defaultFontFile(), which ends
        // the recursion.
        const std::filesystem::path fallback =
            !defaultName_.empty() && name != defaultName_ ? resolve(defaultName_) : defaultFontFile();
        logLine("missing font \"" + name + "\", using " + fallback.filename().string());
        file = fallback;
    }
    resolved_[name] = *file;
    return *file;
}

TTF_Font* FontLibrary::font(const std::string& name, int pixelSize) {
    if (!ttfStarted_) {
        if (TTF_Init() != 0) return nullptr;
        ttfStarted_ = true;
    }
    pixelSize = std::clamp(pixelSize, 1, 1000);
    const auto file = resolve(name);
    // The key holds the file, not the name, so aliases of one file share one opened font.
    const auto key = std::make_pair(file, pixelSize);
    if (auto it = open_.find(key); it != open_.end()) return it->second;
    TTF_Font* font = TTF_OpenFont(file.c_str(), pixelSize);
    if (!font && file != defaultFontFile()) {
        logLine("font does not open: " + file.string());
        font = TTF_OpenFont(defaultFontFile().c_str(), pixelSize);
    }
    // A substitute, or null, is stored under the file that failed, so later calls neither retry
    // nor log again.
    open_[key] = font;
    return font;
}

TTF_Font* FontLibrary::fallbackFont(char32_t character, int pixelSize) {
    auto it = fallbacks_.find(character);
    // A character that no font has is remembered as well, so fontconfig is asked once for each
    // character.
    if (it == fallbacks_.end()) it = fallbacks_.emplace(character, findFontWithCharacter(character)).first;
    if (!it->second) return nullptr;
    if (!ttfStarted_) {
        if (TTF_Init() != 0) return nullptr;
        ttfStarted_ = true;
    }
    pixelSize = std::clamp(pixelSize, 1, 1000);
    const auto key = std::make_pair(*it->second, pixelSize);
    if (auto open = open_.find(key); open != open_.end()) return open->second;
    TTF_Font* font = TTF_OpenFont(it->second->c_str(), pixelSize);
    open_[key] = font;
    return font;
}

}  // namespace engine
