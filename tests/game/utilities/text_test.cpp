/*
 * Checks the text helpers with small tables of inputs and expected results, edge cases included.
 */
#include "game/utilities/text.h"

#include <gtest/gtest.h>

namespace game::utility {
namespace {

struct SubstrCase {
    const char* text;
    int start;
    // Empty means up to the end of the text.
    std::optional<int> stop;
    const char* expected;
};

TEST(Substr, Table) {
    // Positions count from 1 and include stop, so 1 to 2 of "25fs" is "25"; negative ones count
    // from the end, so -2 is the "f". Ends outside the text are clamped, and a start past stop
    // gives "".
    const SubstrCase cases[] = {
        {"25fs", -2, {}, "fs"}, {"25fs", 1, 2, "25"},   {"25fs", 0, {}, ""},
        {"25fs", 1, -2, "25"},  {"25fs", 2, {}, "5fs"}, {"25fs", -9, {}, "25fs"},
        {"25fs", 3, 99, "fs"},  {"25fs", 4, 2, ""},     {"", 1, {}, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(substr(c.text, c.start, c.stop), c.expected)
            << c.text << " " << c.start << " " << c.stop.value_or(999);
}

TEST(StrReplace, ReplacesEveryPlaceholder) {
    EXPECT_EQ(str_replace("*APP_NAME", "Orvanti", "Play *APP_NAME! *APP_NAME"),
              "Play Orvanti! Orvanti");
    EXPECT_EQ(str_replace("aa", "a", "aaaa"), "aa");  // no re-scan of replaced text
    // An empty pattern matches nothing.
    EXPECT_EQ(str_replace("", "x", "abc"), "abc");
}

TEST(Urlencode, Table) {
    // A newline is sent as CR LF, and UTF-8 is escaped byte by byte.
    const std::pair<const char*, const char*> cases[] = {
        {"a b&c", "a+b%26c"}, {"-_.~", "%2D%5F%2E%7E"}, {"line\nnext", "line%0D%0Anext"},
        {"Zz09", "Zz09"},     {"\xC3\xA9", "%C3%A9"},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(urlencode(std::string_view(text)), expected) << text;
    EXPECT_EQ(escape(std::string_view("a b")), "a+b");
}

}  // namespace
}  // namespace game::utility
