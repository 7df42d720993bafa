#include "game/utilities/usernames.h"

#include <algorithm>

#include "engine/widgets/utf8.h"

namespace game::utility {

std::string shownName(std::string_view name, size_t maxChars, std::string_view whenEmpty) {
    if (name.empty()) return std::string(whenEmpty);
    // Four bytes a character at most: the rest of a long name is never looked at.
    std::string clean =
        engine::utf8::repaired(name.substr(0, std::min(name.size(), 4 * (maxChars + 1))));
    for (char& c : clean)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
    if (engine::utf8::length(clean) > maxChars)
        clean = engine::utf8::slice(clean, 0, maxChars) + "\xE2\x80\xA6";  // an ellipsis
    return clean;
}

}  // namespace game::utility
