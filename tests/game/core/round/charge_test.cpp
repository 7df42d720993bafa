/*
 * Checks that a spin tap cannot charge more than the player has, first on the bare decision and
 * then on a running machine. The first suite feeds credits, bet and ladder to charge::decide and
 * compares the outcome. The second puts a ladder into the machine data, sets the credits to 150
 * and taps twice, watching credits and spin count.
 */
#include <gtest/gtest.h>

#include "game/core/round/charge.h"
#include "support/machine_scene.h"

namespace game::core::testing {
namespace {

using charge::Decision;

struct ChargeCase {
    const char* name;
    double credits;
    double bet;
    std::vector<double> ladder;
    Decision::Kind kind;
    double charged;  // the bet charged (spins only)
};

class ChargeDecision : public ::testing::TestWithParam<ChargeCase> {};

TEST_P(ChargeDecision, NeverTakesMoreThanTheCredits) {
    const ChargeCase& c = GetParam();
    const Decision d =
        charge::decide(Credits::fromDouble(c.credits), Credits::fromDouble(c.bet), c.ladder);
    EXPECT_EQ(d.kind, c.kind);
    // A top-up has no bet to compare, so the 0 in the charged column of those cases is not read.
    if (d.kind == Decision::Kind::spin) {
        EXPECT_EQ(d.bet.toDouble(), c.charged);
        EXPECT_LE(d.bet, Credits::fromDouble(c.credits));
        EXPECT_EQ(d.betLowered, c.charged != c.bet);
    }
}

const std::vector<double> kShipped = {5, 10, 25, 50, 100, 250};

// With 99 credits even a bet of 5 tops up; from 100 on, a covered bet stands. A larger bet drops
// to the highest rung the credits cover, so 150 against 250 charges 100, and without such a rung
// the result is a top-up.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChargeDecision,
    ::testing::Values(
        ChargeCase{"Below100TopsUp", 99, 5, kShipped, Decision::Kind::topUp, 0},
        ChargeCase{"Exactly100Spins", 100, 25, kShipped, Decision::Kind::spin, 25},
        ChargeCase{"BetLoweredToARungBelow", 150, 250, kShipped, Decision::Kind::spin, 100},
        ChargeCase{"CreditsEqualToTheBetCoverIt", 250, 250, kShipped, Decision::Kind::spin, 250},
        ChargeCase{"NoRungBelowTheCredits", 150, 250, {250, 500, 1000}, Decision::Kind::topUp, 0},
        ChargeCase{"AHugeRung", 150, 1e300, {1e300}, Decision::Kind::topUp, 0}),
    [](const ::testing::TestParamInfo<ChargeCase>& info) { return info.param.name; });

// The whole machine: a tap whose bet no rung below the credits can cover tops the player up
// instead of charging, and the next tap spins at a bet the credits cover.
struct LadderCase {
    const char* name;
    Json ladder;
    double bet;
    // Compared only when neither tap spins, because a spin's winnings would make the exact total
    // uncertain.
    double creditsAfterTwoTaps;
    int64_t spinsAfterTwoTaps;
};

class LadderAboveTheCredits : public MachineTest, public ::testing::WithParamInterface<LadderCase> {};

TEST_P(LadderAboveTheCredits, NeverChargesBelowZero) {
    const LadderCase& c = GetParam();
    MachineOptions options;
    options.machineData = [&c](Json& data) { data["betAmounts"]["values"] = c.ladder; };
    start(options);
    store().credits = Credits(150);
    store().betAmount = Credits::fromDouble(c.bet);
    const int64_t spinsBefore = spins();

    ASSERT_TRUE(tapSpin());
    EXPECT_EQ(credits(), 650) << "topped up, nothing charged";
    EXPECT_EQ(spins(), spinsBefore);
    EXPECT_FALSE(state().boolean.areReelsSpinning);

    // The first top-up added 500. The resulting 650 covers a bet of 250, so that ladder spins now,
    // while the 1e300 rung is still out of reach and brings a second top-up, to 1150.
    ASSERT_TRUE(tapSpin());
    ASSERT_TRUE(runUntilIdle());
    EXPECT_GE(credits(), 0);
    EXPECT_EQ(spins(), spinsBefore + c.spinsAfterTwoTaps);
    if (c.spinsAfterTwoTaps == 0) {
        EXPECT_EQ(credits(), c.creditsAfterTwoTaps);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Ladders, LadderAboveTheCredits,
    ::testing::Values(LadderCase{"ThreeRungsAbove", Json::array({250, 500, 1000}), 250, 0, 1},
                      LadderCase{"OneHugeRung", Json::array({1e300}), 1e300, 1150, 0}),
    [](const ::testing::TestParamInfo<LadderCase>& info) { return info.param.name; });

}  // namespace
}  // namespace game::core::testing
