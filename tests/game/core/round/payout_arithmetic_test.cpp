/*
 * Pins down the arithmetic behind paying a win, without a scene or a clock. It covers reading a
 * prize from JSON, ranking a win by size, splitting a win into counting steps, and collecting
 * free-spin wins in a pot. The last two tests do the same for the numbers the celebration and
 * free-spins scenes show. Expected values are compared exactly, so a change of rounding or of a
 * bound shows up here.
 */
#include <gtest/gtest.h>

#include <limits>

#include "game/core/round/payout.h"
#include "game/scenes/coinexplode2.h"
#include "game/scenes/freespins.h"

namespace {

using game::core::payout::WinTier;
namespace payout = game::core::payout;

TEST(PayoutAmount, NumbersAndNumericTextsCountOthersAreZero) {
    using Json = payout::Json;
    EXPECT_EQ(payout::amountFrom(Json(250)), 250);
    EXPECT_EQ(payout::amountFrom(Json(12.5)), 12.5);
    EXPECT_EQ(payout::amountFrom(Json("300")), 300);
    EXPECT_EQ(payout::amountFrom(Json("minigame")), 0);
    // The whole text must be a number: a leading digit is not enough, so this prize is not read as
    // 5 credits.
    EXPECT_EQ(payout::amountFrom(Json("5fs")), 0);
    EXPECT_EQ(payout::amountFrom(Json()), 0);
    EXPECT_EQ(payout::amountFrom(Json::object()), 0);
    EXPECT_EQ(payout::amountFrom(Json(true)), 0);
    // Infinity and the text "nan" count as zero too, which keeps non-finite values out of the
    // credits.
    EXPECT_EQ(payout::amountFrom(Json(std::numeric_limits<double>::infinity())), 0);
    EXPECT_EQ(payout::amountFrom(Json("nan")), 0);
}

TEST(PayoutTier, BoundsAtFiveThousand) {
    // maxWin 500 and bet 10 give T = 5000.
    struct Case {
        double win;
        WinTier tier;
    };
    // Each bound belongs to the higher tier: mega starts at three quarters of T (3750), awesome at
    // half (2500) and big at a quarter (1250).
    const Case cases[] = {{3750, WinTier::mega}, {3749, WinTier::awesome}, {2500, WinTier::awesome},
                          {2499, WinTier::big},  {1250, WinTier::big},     {1249, WinTier::none},
                          {0, WinTier::none},    {100000, WinTier::mega}};
    for (const Case& c : cases) {
        EXPECT_EQ(payout::winTier(c.win, 500, 10), c.tier) << "win " << c.win;
    }
    // Here T is 0, so comparing with fractions of T alone would make a win of 100 mega.
    EXPECT_EQ(payout::winTier(100, 0, 10), WinTier::none) << "an empty pay table has no tiers";
}

TEST(PayoutCount, RunningTimeStepsAndRest) {
    struct Case {
        double bet, win;
        double runningMs;
        int steps;
        double increment, remainder;
    };
    // The time is half the gap between bet and win, held between a minimum set by the bet and 7500
    // ms. Steps are whole 50 ms slices and the increment is rounded down: 495 ms gives 9 steps,
    // 1000 / 9 gives 111, and 1 is left over.
    const Case cases[] = {
        {10, 1000, 495, 9, 111, 1},        // |10 - 1000| / 2
        {100, 100, 750, 15, 6, 10},        // the minimum for bets above 50
        {25, 30, 250, 5, 6, 0},            // bet <= 25: minimum 250
        {50, 60, 500, 10, 6, 0},           // bet <= 50: minimum 500
        {10, 40000, 7500, 150, 266, 100},  // the maximum
        {10, 3, 250, 5, 0, 3},             // a win smaller than the steps counts nothing
    };
    for (const Case& c : cases) {
        const payout::CountPlan plan = payout::countPlan(c.bet, c.win);
        EXPECT_EQ(plan.runningMs, c.runningMs) << c.bet << "/" << c.win;
        EXPECT_EQ(plan.steps, c.steps) << c.bet << "/" << c.win;
        EXPECT_EQ(plan.increment, c.increment) << c.bet << "/" << c.win;
        EXPECT_EQ(plan.remainder, c.remainder) << c.bet << "/" << c.win;
        // Rounding down must not lose credits: the steps and the remainder add up to the win.
        EXPECT_EQ(plan.increment * plan.steps + plan.remainder, c.win);
    }
}

TEST(PayoutPot, SeriesCollectsThenPaysOnce) {
    // The triggering spin won 20; the three free spins win 100, 0 and 50.
    double pot = 0;
    // The first argument is the number of free spins still to play after the spin whose win is
    // passed.
    payout::PotStep step = payout::potStep(3, pot, 20);
    EXPECT_TRUE(step.respin);
    pot = step.pot;
    const double wins[] = {100, 0};
    double left = 2;
    for (double win : wins) {
        step = payout::potStep(left, pot, win);
        EXPECT_TRUE(step.respin);
        EXPECT_EQ(step.spinWin, 0);
        pot = step.pot;
        left -= 1;
    }
    EXPECT_EQ(pot, 120);
    step = payout::potStep(0, pot, 50);
    EXPECT_FALSE(step.respin);
    EXPECT_TRUE(step.zeroHudWin);
    EXPECT_EQ(step.spinWin, 170);
    EXPECT_EQ(step.pot, 0);
    EXPECT_FALSE(payout::potStepApplies(0, 0));
    // A pot left over still needs the step when no free spins remain, or it would not be paid out.
    EXPECT_TRUE(payout::potStepApplies(0, 5));
}

TEST(MegaWinCount, StepsOfTheCelebration) {
    struct Case {
        double won;
        int steps;
        double step;
        double runningMs;
    };
    // The time is half the whole credits, held between 2000 and 5000 ms, and the steps are its
    // full 50 ms slices. For 7777.9 the fraction goes first: 7777 / 2 is 3888.5 ms, which holds 77
    // steps of 101.
    const Case cases[] = {{10000, 100, 100, 5000}, {50000, 100, 500, 5000},
                          {3000, 40, 75, 2000},    {7777, 77, 101, 3888.5},
                          {30, 40, 0, 2000},       {7777.9, 77, 101, 3888.5}};
    for (const Case& c : cases) {
        const auto plan = game::scenes::coinexplode2::countPlan(c.won);
        EXPECT_EQ(plan.steps, c.steps) << c.won;
        EXPECT_EQ(plan.step, c.step) << c.won;
        EXPECT_EQ(plan.runningMs, c.runningMs) << c.won;
    }
}

TEST(FreeSpinsDigits, LastDigitAt320EarlierOnes190Left) {
    using game::scenes::freespins::digitPlaces;
    auto five = digitPlaces(5);
    ASSERT_EQ(five.size(), 1u);
    EXPECT_EQ(five[0].digit, 5);
    EXPECT_EQ(five[0].x, 320);
    auto twenty = digitPlaces(20);
    ASSERT_EQ(twenty.size(), 2u);
    EXPECT_EQ(twenty[0].digit, 2);
    EXPECT_EQ(twenty[0].x, 130);
    EXPECT_EQ(twenty[1].digit, 0);
    EXPECT_EQ(twenty[1].x, 320);
}

}  // namespace
