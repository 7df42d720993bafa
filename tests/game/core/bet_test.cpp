#include "game/core/bet.h"

#include <gtest/gtest.h>

#include <vector>

namespace game::core::bet {
namespace {

const std::vector<double> kLadder = {5, 10, 25, 50, 100, 250, 500, 1000, 2500, 5000};

struct StepCase {
    double level;
    double bet;
    Direction direction;
    double expected;
};

TEST(BetLadder, CapAndWrap) {
    const StepCase cases[] = {
        {1, 250, Direction::higher, 5},    // rung 6 is the cap at level 1: wraps to the first
        {1, 5, Direction::lower, 250},     // below the first rung: the highest open rung
        {1, 100, Direction::higher, 250},  // inside the open rungs
        {1, 10, Direction::lower, 5},
        {10, 500, Direction::higher, 1000},  // level 10 opens rung 8
        {10, 1000, Direction::higher, 5},
        {10, 5, Direction::lower, 1000},
        {1, 5000, Direction::higher, 5},     // after max bet, above the cap
        {1, 5000, Direction::lower, 5},      // rung 9 is not open at level 1
        {20, 5000, Direction::lower, 2500},  // rung 9 is open at level 20
        {1, 7, Direction::higher, 5},        // off the ladder: both ways give the first value
        {1, 7, Direction::lower, 5},
        {50, 2500, Direction::higher, 5000},  // the whole ladder open, never beyond it
        {50, 5000, Direction::higher, 5},
    };
    for (const auto& c : cases)
        EXPECT_EQ(stepped(kLadder, c.bet, c.level, 5, c.direction), c.expected)
            << "level " << c.level << " bet " << c.bet;
    EXPECT_EQ(cap(1, 5, 10), 6);
    EXPECT_EQ(cap(10, 5, 10), 8);
    EXPECT_EQ(cap(1000, 5, 10), 10);
    EXPECT_EQ(cap(1, 5, 4), 4);  // a short ladder is open to its end
}

TEST(BetLadder, EqualValuesCountTheLaterOne) {
    const std::vector<double> ladder = {5, 10, 10, 25, 50, 100};
    EXPECT_EQ(position(ladder, 10), 3);
    EXPECT_EQ(stepped(ladder, 10, 1, 5, Direction::higher), 25);
    EXPECT_EQ(stepped(ladder, 10, 1, 5, Direction::lower), 10);  // rung 2 holds 10 as well
    EXPECT_EQ(position(ladder, 7), 0);
}

TEST(BetLadder, DirectionNamesAndEmptyLadder) {
    EXPECT_EQ(directionFromName("higher"), Direction::higher);
    EXPECT_EQ(directionFromName("lower"), Direction::lower);
    EXPECT_EQ(directionFromName("up"), Direction::keep);
    EXPECT_EQ(stepped(kLadder, 100, 1, 5, Direction::keep), 100);
    EXPECT_EQ(stepped({}, 100, 1, 5, Direction::higher), 100);
}

TEST(BetLadder, AffordableBet) {
    const std::vector<double> ladder = {5, 10, 25, 50, 100, 250};
    EXPECT_EQ(affordable(ladder, 250, 150), 100);
    EXPECT_EQ(affordable(ladder, 250, 250), 250);  // credits equal to the bet cover it
    EXPECT_EQ(affordable(ladder, 100, 100), 100);
    EXPECT_EQ(affordable(ladder, 250, 101), 100);
    EXPECT_EQ(affordable(ladder, 250, 100), 50);  // strictly below the credits
    const std::vector<double> highRungs = {200, 500};
    EXPECT_EQ(affordable(highRungs, 500, 150), 500);   // nothing below: the bet stays
    EXPECT_EQ(affordable(kLadder, 5000, 3000), 2500);  // the level cap does not apply
}

}  // namespace
}  // namespace game::core::bet
