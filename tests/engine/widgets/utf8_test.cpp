#include "engine/widgets/utf8.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

TEST(Utf8, CutsOnlyAtWholeCharacters) {
    struct Case {
        std::string text;
        size_t maxBytes;
        std::string expected;
    };
    const Case cases[] = {
        {"PlayerNumberFifteen", 15, "PlayerNumberFif"},
        {"short", 15, "short"},
        {"", 15, ""},
        // "é" is two bytes: 14 ASCII + é would be 16, so the é goes.
        {"abcdefghijklmn\xC3\xA9", 15, "abcdefghijklmn"},
        // A four-byte emoji at bytes 13..16 goes whole.
        {"abcdefghijklm\xF0\x9F\x98\x80", 15, "abcdefghijklm"},
        // Three-byte characters: five of them are exactly 15 bytes.
        {"\xE6\x97\xA5\xE6\x97\xA5\xE6\x97\xA5\xE6\x97\xA5\xE6\x97\xA5\xE6\x97\xA5", 15,
         "\xE6\x97\xA5\xE6\x97\xA5\xE6\x97\xA5\xE6\x97\xA5\xE6\x97\xA5"},
        // A stray continuation byte counts as one character of its own.
        {"abc\x80", 4, "abc\x80"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(utf8::cutBytes(c.text, c.maxBytes), c.expected) << c.text;
        EXPECT_LE(utf8::cutBytes(c.text, c.maxBytes).size(), c.maxBytes);
    }
}

TEST(Utf8, CountsAndSlicesCharacters) {
    const std::string text = "a\xC3\xA9\xF0\x9F\x98\x80z";  // a é 😀 z
    EXPECT_EQ(utf8::length(text), 4u);
    EXPECT_EQ(utf8::offset(text, 2), 3u);
    EXPECT_EQ(utf8::offset(text, 10), text.size());
    EXPECT_EQ(utf8::slice(text, 1, 2), "\xC3\xA9\xF0\x9F\x98\x80");
    EXPECT_EQ(utf8::slice(text, 3, 5), "z");
    // Broken input: a lone lead byte, an overlong slash and a surrogate become U+FFFD.
    EXPECT_EQ(utf8::repaired("x\xC3"), "x\xEF\xBF\xBD");
    EXPECT_EQ(utf8::repaired("\xC0\xAF"), "\xEF\xBF\xBD\xEF\xBF\xBD");
    EXPECT_EQ(utf8::repaired("\xED\xA0\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
    EXPECT_EQ(utf8::repaired(text), text);
}

}  // namespace
}  // namespace engine
