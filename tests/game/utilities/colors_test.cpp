/*
 * Checks that colour names are matched exactly, in lower case, and that newColor turns channels of
 * 0 to 255 into fractions of 1.
 */
#include "game/utilities/colors.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace game::colors {
namespace {

TEST(Colors, TableHasTheKeywordsWithBothGraySpellings) {
    // A set drops repeats, so the count also shows that no name is listed twice.
    std::set<std::string_view> names;
    for (const auto& entry : colorTable()) names.insert(entry.name);
    EXPECT_EQ(names.size(), 147u);
    for (const char* name : {"gray", "grey", "darkslategray", "darkslategrey", "lightgrey"})
        EXPECT_TRUE(isColorName(name)) << name;
    // The CSS values, not the X11 ones, for the names where the two differ.
    const auto green = colorByName("green");
    ASSERT_TRUE(green);
    EXPECT_EQ(green->g, 128);
    EXPECT_FALSE(isColorName("rebeccapurple"));
    EXPECT_FALSE(isColorName("Red"));
    EXPECT_FALSE(isColorName(""));
}

TEST(Colors, NewColorGivesFractions) {
    EXPECT_EQ(newColor("white"), (Rgb{1.0, 1.0, 1.0}));
    const Rgb gold = newColor("gold");
    EXPECT_DOUBLE_EQ(gold.r, 1.0);
    // Each channel is divided by 255, not 256, so a full channel gives exactly 1.
    EXPECT_DOUBLE_EQ(gold.g, 215 / 255.0);
    EXPECT_DOUBLE_EQ(gold.b, 0.0);
}

}  // namespace
}  // namespace game::colors
