// Font files on the desktop: whatever fontconfig knows to be installed.
#include <fontconfig/fontconfig.h>


#include "engine/text/fonts.h"
#include "engine/core/ascii.h"

namespace engine {

namespace {

// fontconfig matches loosely; accept the answer only when one of its family names is ours.
bool familyMatches(FcPattern* font, std::string_view family) {
    const std::string want = asciiLower(family);
    FcChar8* name = nullptr;
    // A font can carry several family names, so indexes are tried until fontconfig has no more.
    // The whole name must be equal apart from ASCII case: "dejavu sans" matches "DejaVu Sans", but
    // "DejaVu Sans Mono" does not.
    for (int i = 0; FcPatternGetString(font, FC_FAMILY, i, &name) == FcResultMatch; ++i)
        if (asciiLower(reinterpret_cast<const char*>(name)) == want) return true;
    return false;
}

// The file of fontconfig's best match for pattern, when accept takes that match.
template <typename Accept>
std::optional<std::filesystem::path> bestMatchFile(FcPattern* pattern, Accept accept) {
    // FcFontMatch() expects both substitutions to have been made; they alter the caller's pattern
    // in place.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* font = FcFontMatch(nullptr, pattern, &result);
    if (!font) return std::nullopt;
    std::optional<std::filesystem::path> found;
    FcChar8* file = nullptr;
    // The file string belongs to the font pattern, so it is copied into a path before that pattern
    // is destroyed.
    if (accept(font) && FcPatternGetString(font, FC_FILE, 0, &file) == FcResultMatch)
        found = std::filesystem::path(reinterpret_cast<const char*>(file));
    FcPatternDestroy(font);
    return found;
}

std::optional<std::filesystem::path> match(std::string_view family, std::string_view style,
                                           bool requireFamily) {
    if (!FcInit()) return std::nullopt;
    FcPattern* pattern = FcPatternCreate();
    if (!pattern) return std::nullopt;
    // A string_view need not end in a zero byte, hence the temporary string; fontconfig keeps its
    // own copy.
    FcPatternAddString(pattern, FC_FAMILY,
                       reinterpret_cast<const FcChar8*>(std::string(family).c_str()));
    if (!style.empty())
        FcPatternAddString(pattern, FC_STYLE,
                           reinterpret_cast<const FcChar8*>(std::string(style).c_str()));
    auto found = bestMatchFile(pattern, [&](FcPattern* font) {
        return !requireFamily || familyMatches(font, family);
    });
    FcPatternDestroy(pattern);
    return found;
}

}  // namespace

std::optional<std::filesystem::path> findFontFile(std::string_view family, std::string_view style) {
    if (family.empty()) return std::nullopt;
    // Only the family is verified. The style merely steers the match, so a family without the
    // style asked for can still give one of its other files.
    return match(family, style, true);
}

// The installed font fontconfig offers for a character, if it really has the character.
std::optional<std::filesystem::path> findFontWithCharacter(char32_t character) {
    if (!FcInit()) return std::nullopt;
    FcPattern* pattern = FcPatternCreate();
    FcCharSet* wanted = FcCharSetCreate();
    // Either creation may fail alone, so whichever succeeded is released.
    if (!pattern || !wanted) {
        if (pattern) FcPatternDestroy(pattern);
        if (wanted) FcCharSetDestroy(wanted);
        return std::nullopt;
    }
    FcCharSetAddChar(wanted, static_cast<FcChar32>(character));
    FcPatternAddCharSet(pattern, FC_CHARSET, wanted);
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("sans-serif"));
    FcPatternAddInteger(pattern, FC_WEIGHT, FC_WEIGHT_BOLD);
    // fontconfig offers its nearest font even when that lacks the character, so the answer's own
    // character set is checked.
    auto found = bestMatchFile(pattern, [character](FcPattern* font) {
        FcCharSet* has = nullptr;
        return FcPatternGetCharSet(font, FC_CHARSET, 0, &has) == FcResultMatch &&
               FcCharSetHasChar(has, static_cast<FcChar32>(character));
    });
    // The pattern holds its own reference to the set, so both are released here.
    FcCharSetDestroy(wanted);
    FcPatternDestroy(pattern);
    return found;
}

std::filesystem::path defaultFontFile() {
    // The search runs once, at the first call, and its answer is kept for the life of the process.
    static const std::filesystem::path file = [] {
        if (auto f = match("DejaVu Sans", "Book", true)) return *f;
        // "sans-serif" is a generic name that the matched font does not carry as its family, so
        // requiring the family would refuse the answer.
        if (auto f = match("sans-serif", "", false)) return *f;
        return std::filesystem::path("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    }();
    return file;
}

}  // namespace engine
