/*
 * Checks that the sample names are 250 different, non-empty texts of at most 15 bytes, which
 * shownName returns unchanged at a limit of 15.
 */
#include "game/utilities/usernames.h"

#include <gtest/gtest.h>

#include <set>

#include "engine/widgets/utf8.h"

namespace game::utility {
namespace {

TEST(UserNames, SamplesAreDistinctAndFitTheNameField) {
    const auto& names = sampleUserNames();
    EXPECT_EQ(names.size(), 250u);
    // The set drops duplicates, so a repeated name would lower its size.
    EXPECT_EQ(std::set<std::string_view>(names.begin(), names.end()).size(), 250u);
    for (std::string_view name : names) {
        EXPECT_FALSE(name.empty());
        EXPECT_LE(name.size(), 15u) << name;
        EXPECT_EQ(shownName(name, 15), std::string(name));
    }
}

}  // namespace
}  // namespace game::utility
