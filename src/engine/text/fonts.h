#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>

typedef struct _TTF_Font TTF_Font;

namespace engine {

// Asks fontconfig for the file of a family and style ("Bebas Neue", "Bold"). Only an installed
// font of that family counts as found; fontconfig's nearest substitute does not.
std::optional<std::filesystem::path> findFontFile(std::string_view family,
                                                  std::string_view style = {});

// An installed font that has the character: the one fontconfig offers for it, a bold sans face
// first. Nothing when none has it (or, in the browser, when the page carries none).
std::optional<std::filesystem::path> findFontWithCharacter(char32_t character);

// The file of the default font (DejaVu Sans, or whatever fontconfig offers for "sans-serif").
std::filesystem::path defaultFontFile();

// Opened fonts by name and size. A font name is a file (".ttf"/".otf", absolute or under the
// resource directory), an alias set by the game, a family ("Bebas Neue") or a family and style
// joined by a hyphen or space ("Unispace-Regular"). A name that resolves to nothing falls back
// to the default font with one log line.
class FontLibrary {
  public:
    explicit FontLibrary(std::filesystem::path resourceDir = {});
    ~FontLibrary();
    FontLibrary(const FontLibrary&) = delete;
    FontLibrary& operator=(const FontLibrary&) = delete;

    // Lets the game map the names its screens use to installed fonts.
    void addAlias(const std::string& name, const std::string& target);
    // The font of texts that name none, and of names that resolve to nothing (instead of the
    // system's default face): the game's own.
    void setDefaultFont(const std::string& name);

    std::filesystem::path resolve(const std::string& name);
    // Null only when not even the default font opens.
    TTF_Font* font(const std::string& name, int pixelSize);
    // A face that has the character, for text whose own font lacks it: the installed font
    // fontconfig offers for it (a bold sans face first: Noto Sans CJK for Chinese, Japanese and
    // Korean, Noto Sans for most other scripts). Null when no installed font has it.
    TTF_Font* fallbackFont(char32_t character, int pixelSize);

  private:
    std::filesystem::path resourceDir_;
    std::map<std::string, std::string> aliases_;
    std::string defaultName_;
    std::map<std::string, std::filesystem::path> resolved_;
    std::map<std::pair<std::filesystem::path, int>, TTF_Font*> open_;
    std::map<char32_t, std::optional<std::filesystem::path>> fallbacks_;
    bool ttfStarted_ = false;
};

}  // namespace engine
