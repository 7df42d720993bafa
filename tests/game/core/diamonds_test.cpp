/*
 * Checks the arithmetic behind collecting diamonds: how many a level needs, how a sum turns into
 * levels with the rest carried over, and what the bar and the flying images show. The functions
 * take plain numbers, so no scene is needed.
 */
#include "game/core/diamonds.h"

#include <gtest/gtest.h>

#include <vector>

namespace game::core::diamonds {
namespace {

const std::vector<double> kLadder = {5, 10, 25, 50, 100, 250, 500, 1000, 2500, 5000};

TEST(DiamondRules, Thresholds) {
    const struct {
        double level;
        double threshold;
    } cases[] = {{1, 1600}, {2, 2400}, {4, 7000}, {9, 20000}, {0, 0}, {-3, 0}};
    // Level 0 and below, like an empty ladder, give the threshold 0, which means no climb is
    // possible.
    for (const auto& c : cases)
        EXPECT_EQ(nextLevelDiamonds(c.level, kLadder, 5), c.threshold) << "level " << c.level;
    EXPECT_EQ(nextLevelDiamonds(1, {}, 5), 0);
    // Goes far past the ten rungs of the ladder, so thresholds must stay multiples of 200 there
    // too.
    for (double level = 1; level < 200; ++level)
        EXPECT_EQ(static_cast<long long>(nextLevelDiamonds(level, kLadder, 5)) % 200, 0);
}

TEST(DiamondRules, ClimbCarriesTheSurplus) {
    Climb one = climb(1, 1700, kLadder, 5);
    EXPECT_EQ(one.level, 2);
    EXPECT_EQ(one.collected, 100);
    EXPECT_EQ(one.threshold, 2400);
    EXPECT_EQ(one.levelsGained, 1);

    // The thresholds of levels 1, 2 and 3, and 50 over.
    const double three = 1600 + 2400 + nextLevelDiamonds(3, kLadder, 5);
    // The three thresholds are used up one after the other, which leaves 50 at level 4.
    Climb climbed = climb(1, three + 50, kLadder, 5);
    EXPECT_EQ(climbed.level, 4);
    EXPECT_EQ(climbed.collected, 50);
    EXPECT_EQ(climbed.levelsGained, 3);

    Climb none = climb(1, 1599, kLadder, 5);
    EXPECT_EQ(none.levelsGained, 0);
    EXPECT_EQ(climb(0, 500, kLadder, 5).levelsGained, 0);  // level 0 has no threshold

    Climb huge = climb(1, 1e300, kLadder, 5);  // a corrupt record must not freeze the game
    EXPECT_EQ(huge.levelsGained, kMaxLevelsPerClimb);
}

// The width is 400 * collected / threshold. 7 of 1600 would be 1.75 and is drawn as 15, while
// nothing collected stays 0; a zero threshold gives 0 as well.
TEST(DiamondRules, BarWidthKeepsAStartedBarVisible) {
    EXPECT_DOUBLE_EQ(barWidth(400, 1600, 7), 15);  // 1.75 wide
    EXPECT_DOUBLE_EQ(barWidth(400, 1600, 0), 0);
    EXPECT_DOUBLE_EQ(barWidth(400, 1600, 40), 10);  // 10 is wide enough
    EXPECT_DOUBLE_EQ(barWidth(400, 1600, 800), 200);
    EXPECT_DOUBLE_EQ(barWidth(400, 0, 800), 0);
}

// One image for each started 25 diamonds: 25 gives 1, 26 gives 2. For 1000 that would be 40, but
// 15 is the most.
TEST(DiamondRules, FlyingImages) {
    const struct {
        double award;
        int images;
    } cases[] = {{0, 0},  {-5, 0},  {5, 1},     {25, 1},     {26, 2},
                 {30, 2}, {100, 4}, {1000, 15}, {100000, 15}};
    for (const auto& c : cases) EXPECT_EQ(flyingImages(c.award), c.images) << c.award;
}

// A stored amount above the threshold goes back to 0, while one equal to it is kept.
TEST(DiamondRules, StartUpCorrectionAndBoosts) {
    EXPECT_EQ(corrected(1700, 1600), 0);
    EXPECT_EQ(corrected(1600, 1600), 1600);
    EXPECT_EQ(corrected(-4, 1600), 0);
    EXPECT_EQ(corrected(900, 1600), 900);
    EXPECT_FALSE(isRunning(1000, 1000));  // not at the very second of its end
    EXPECT_TRUE(isRunning(1001, 1000));
    EXPECT_FALSE(isRunning(-1, 1000));
}

}  // namespace
}  // namespace game::core::diamonds
