/*
 * Plain text helpers that work on bytes, not characters: cutting a piece out by position, literal
 * replacement and percent encoding.
 */
#include "game/utilities/text.h"

#include <algorithm>

namespace game::utility {

std::string substr(std::string_view text, int start, std::optional<int> stop) {
    const int length = static_cast<int>(text.size());
    if (start <= 0) {
        // For "hello", start -3 gives a count of 3 and returns "llo"; start 0 gives "", and a
        // start beyond the length returns the whole text. stop plays no part here.
        const int count = std::min(-start, length);
        return std::string(text.substr(static_cast<size_t>(length - count)));
    }
    int last = stop.value_or(length);
    // With "hello", a stop of -1 becomes 4, so start 1 yields "hell".
    if (last < 0) last = length + last;
    last = std::min(last, length);
    // Also catches a start past the end, for which the view's substr could throw.
    if (start > last) return {};
    return std::string(
        text.substr(static_cast<size_t>(start - 1), static_cast<size_t>(last - start + 1)));
}

std::string str_replace(std::string_view needle, std::string_view replace,
                        std::string_view haystack) {
    // An empty needle matches without advancing from, so the loop below would never end.
    if (needle.empty()) return std::string(haystack);
    std::string out;
    size_t from = 0;
    for (size_t at = haystack.find(needle); at != std::string_view::npos;
         at = haystack.find(needle, from)) {
        out.append(haystack.substr(from, at - from));
        out.append(replace);
        // The search resumes after the match in haystack, so inserted text is never searched again
        // and replacing "a" with "aa" ends.
        from = at + needle.size();
    }
    out.append(haystack.substr(from));
    return out;
}

std::string urlencode(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() * 3);
    for (const char c : text) {
        // Unsigned, so that bytes from 0x80 up give table indexes of 0 to 15 in the shifts below.
        const auto byte = static_cast<unsigned char>(c);
        const bool plain = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                           (byte >= '0' && byte <= '9');
        if (byte == '\n') {
            out += "%0D%0A";
        } else if (byte == ' ') {
            out += '+';
        } else if (plain) {
            out += c;
        } else {
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 0x0F];
        }
    }
    return out;
}

std::string escape(std::string_view text) {
    return urlencode(text);
}

}  // namespace game::utility
