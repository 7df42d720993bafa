/*
 * Checks that shuffle works in place, keeps the elements and favours no order, and that empty
 * clears a container.
 */
#include "game/utilities/lists.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

namespace game::utility {
namespace {

TEST(Shuffle, KeepsTheElementsAndReachesEveryOrderEvenly) {
    // A fixed seed makes the counts the same on each run.
    engine::Random random(42);
    std::map<std::vector<int>, int> seen;
    constexpr int kRounds = 60000;
    for (int i = 0; i < kRounds; ++i) {
        std::vector<int> list{1, 2, 3};
        std::vector<int>& same = shuffle(list, random);
        EXPECT_EQ(&same, &list);
        ++seen[list];
    }
    // Fisher-Yates gives each of the 6 orders 1/6; a biased swap (j over the whole list)
    // would not.
    ASSERT_EQ(seen.size(), 6u);
    // Each order is expected 10000 times, give or take 500. The biased swap would give some orders
    // 4/27 of the rounds, about 8889, and others 5/27, about 11111, both outside the margin.
    for (const auto& [order, count] : seen) EXPECT_NEAR(count, kRounds / 6, 500);

    std::vector<int> one{7};
    shuffle(one, random);
    EXPECT_EQ(one, std::vector<int>{7});
    std::vector<int> none;
    shuffle(none, random);
    EXPECT_TRUE(none.empty());
}

TEST(Empty, ClearsInPlace) {
    std::map<std::string, int> table{{"a", 1}, {"b", 2}};
    empty(table);
    EXPECT_TRUE(table.empty());
}

}  // namespace
}  // namespace game::utility
