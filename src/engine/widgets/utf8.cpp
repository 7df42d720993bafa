/*
 * Walks UTF-8 text one character at a time to turn character positions into byte offsets and back
 * into counts. validLength() judges the bytes at one place; sequenceLength() turns its 0 for a bad
 * byte into a step of 1, and the counting and cutting functions advance by that step, so they
 * agree on where characters begin. Each call scans from the start of the text it is given.
 */
#include "engine/widgets/utf8.h"

#include <algorithm>
#include <cstdint>

namespace engine::utf8 {

namespace {

bool continuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

// The length of a valid sequence at text[at], or 0 when the bytes there are not one.
size_t validLength(std::string_view text, size_t at) {
    const auto c = static_cast<unsigned char>(text[at]);
    size_t n = 0;
    uint32_t min = 0;
    uint32_t cp = 0;
    if (c < 0x80) return 1;
    if ((c & 0xE0) == 0xC0) {
        n = 2, min = 0x80, cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        n = 3, min = 0x800, cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
        n = 4, min = 0x10000, cp = c & 0x07;
    } else {
        return 0;
    }
    if (at + n > text.size()) return 0;
    for (size_t i = 1; i < n; ++i) {
        const auto b = static_cast<unsigned char>(text[at + i]);
        if (!continuation(b)) return 0;
        // Each following byte adds six bits. E2 82 AC starts with 2, becomes 0x82, then 0x20AC,
        // which is above the 0x800 minimum for three bytes. C0 80 ends as 0, below 0x80, and is
        // refused.
        cp = (cp << 6) | (b & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not characters.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return n;
}

}  // namespace

size_t sequenceLength(std::string_view text, size_t at) {
    if (at >= text.size()) return 0;
    // At least 1, or the loops that add this to their position would never end on a bad byte.
    return std::max<size_t>(validLength(text, at), 1);
}

size_t length(std::string_view text) {
    size_t count = 0;
    for (size_t at = 0; at < text.size(); at += sequenceLength(text, at)) ++count;
    return count;
}

size_t offset(std::string_view text, size_t index) {
    size_t at = 0;
    for (size_t i = 0; i < index && at < text.size(); ++i) at += sequenceLength(text, at);
    return at;
}

std::string cutBytes(std::string_view text, size_t maxBytes) {
    size_t at = 0;
    while (at < text.size()) {
        const size_t next = at + sequenceLength(text, at);
        if (next > maxBytes) break;
        at = next;
    }
    return std::string(text.substr(0, at));
}

std::string slice(std::string_view text, size_t from, size_t count) {
    const size_t begin = offset(text, from);
    // The second offset is relative to begin and stops at the end of the text, so a from or count
    // that is too large gives a shorter or empty result.
    const size_t end = begin + offset(text.substr(begin), count);
    return std::string(text.substr(begin, end - begin));
}

std::string repaired(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t at = 0; at < text.size();) {
        const size_t n = validLength(text, at);
        if (n == 0) {
            // Three bytes stand in for one bad byte, so the result can be longer than the input.
            out += "\xEF\xBF\xBD";
            ++at;
        } else {
            out.append(text.substr(at, n));
            at += n;
        }
    }
    return out;
}

}  // namespace engine::utf8
