#include "engine/core/random.h"

#include <gtest/gtest.h>

#include <climits>
#include <random>

namespace {

// The engine's draw is GCC's own algorithm written out, so the browser build (another standard
// library) plays the same game for a seed. Here, where the library is GCC's, the two must agree
// draw for draw over small, odd, large and whole ranges.
TEST(RandomTest, DrawsAsGccsUniformDistributionForEverySeedAndRange) {
#if defined(__GLIBCXX__)
    const std::pair<int, int> ranges[] = {{1, 1},   {0, 1},       {1, 6},           {-5, 5},
                                          {1, 100}, {0, 999'999}, {-1, 2147483646}, {INT_MIN, INT_MAX},
                                          {7, 3}};
    for (uint64_t seed : {1ull, 3ull, 42ull, 0xDEADBEEFull}) {
        engine::Random ours(seed);
        std::mt19937_64 reference(seed);
        for (const auto& [a, b] : ranges) {
            std::uniform_int_distribution<int> draw(std::min(a, b), std::max(a, b));
            for (int i = 0; i < 2000; ++i)
                ASSERT_EQ(ours.random(a, b), draw(reference)) << "seed " << seed << " [" << a
                                                               << ", " << b << "] draw " << i;
        }
    }
#else
    GTEST_SKIP() << "the reference is GCC's standard library";
#endif
}

TEST(RandomTest, StaysWithinBothEnds) {
    engine::Random random(9);
    bool low = false, high = false;
    for (int i = 0; i < 5000; ++i) {
        const int n = random.random(-2, 2);
        ASSERT_GE(n, -2);
        ASSERT_LE(n, 2);
        low |= n == -2;
        high |= n == 2;
    }
    EXPECT_TRUE(low && high);
}

}  // namespace
