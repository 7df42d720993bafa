/*
 * Taps the HUD's spin button in each situation it must tell apart: too few credits, a normal spin,
 * a bet the credits cannot cover, reels already running, a payout being counted and no reels at
 * all. The tests change the machine definition before build(), adjust the player record or state
 * flags after it, then tap and read credits, toasts, pending timers and the stop requests per
 * column. The fixture's reels do not come to rest by themselves here, so a test that spins again
 * clears areReelsSpinning first. A final test checks that building also starts loading large
 * overlay pictures.
 */
#include <gtest/gtest.h>

#include "engine/render/texture_cache.h"
#include "support/hud_fixture.h"

namespace game::core::testing {
namespace {

using SpinButton = HudFixture;

// Sums all the daily entries, so a test can compare totals before and after a tap without knowing
// which key the current day uses.
double dayBucket(const records::PlayerRecord& store) {
    Credits sum;
    for (const auto& [key, value] : store.scores.daily.entries()) sum += value;
    return sum.toDouble();
}

// 99 is the highest amount that still gets the gift: 99 + 500 = 599, and the bet is not charged
// because no spin starts.
TEST_F(SpinButton, BelowOneHundredCreditsTopsUpInsteadOfSpinning) {
    build();
    store().credits = Credits(99);
    const double scores = dayBucket(store());
    ASSERT_TRUE(tapButton("spinButton"));
    EXPECT_EQ(spinsStarted_, 0);
    EXPECT_EQ(credits(), 599);
    EXPECT_EQ(dayBucket(store()), scores);  // a gift, not a win
    ASSERT_EQ(toasts_.size(), 1u);
    EXPECT_EQ(toasts_[0].text, "You're running low on credits. Here is 500 more.");
    EXPECT_EQ(toasts_[0].ms, 1500);
    EXPECT_EQ(savedStore()["credits"], 599);
    EXPECT_EQ(fieldText("creditsText"), "599");
    EXPECT_TRUE(stopTimers_.empty());
}

// Exactly 100 is enough to spin. The bet leaves the credits, 100 - 25 = 75, and also lowers the
// day's score by 25.
TEST_F(SpinButton, OneHundredCreditsSpinAndChargeTheBet) {
    build();
    store().credits = Credits(100);
    store().betAmount = Credits(25);
    const double scores = dayBucket(store());
    ASSERT_TRUE(tapButton("spinButton"));
    EXPECT_EQ(spinsStarted_, 1);
    EXPECT_EQ(credits(), 75);
    EXPECT_EQ(dayBucket(store()), scores - 25);
    EXPECT_EQ(savedStore()["credits"], 75);
    EXPECT_TRUE(toasts_.empty());
}

// With 150 credits a bet of 250 drops to 100, not to the full 150, and the spin then leaves 50.
TEST_F(SpinButton, CreditsBelowTheBetLowerItToWhatTheyCover) {
    build();
    store().credits = Credits(150);
    store().betAmount = Credits(250);
    ASSERT_TRUE(tapButton("spinButton"));
    EXPECT_EQ(bet(), 100);
    EXPECT_EQ(credits(), 50);
    EXPECT_EQ(fieldText("betAmountText"), "100");
}

TEST_F(SpinButton, StopRequestsComeLeftToRightInsideTheirJitterWindows) {
    definition_->machineData.reels.spinLength = 1000;
    definition_->machineData.reels.lengthBetweenReelsStop = 300;
    build();
    for (uint64_t seed : {1u, 2u, 3u, 4u, 5u}) {
        app_->random().seed(seed);
        // With the flag still set, the tap would ask the running reels to stop instead of starting
        // a new spin.
        state_.boolean.areReelsSpinning = false;
        stopTimers_.clear();
        ASSERT_TRUE(tapButton("spinButton"));
        const double start = app_.now();
        // -1 means not asked yet; the first frame that shows a column's request fixes its time.
        std::vector<double> askedAt(5, -1);
        // Long enough for the last column, whose window ends near 2500 + 45 + 33 = 2578 ms.
        while (app_.now() - start < 3000) {
            app_.frames(1);
            for (int c = 0; c < 5; ++c)
                if (askedAt[c] < 0 && stopRequests_[c] == 1)
                    askedAt[c] = app_.now() - start;
        }
        for (int c = 0; c < 5; ++c) {
            // Column 1 is centred on 1300 ms and column 5 on 2500. The jitter is 15 % of 300, or
            // 45 ms, so column 1 may be asked from 1255 to about 1378 and column 2 no earlier than
            // 1555: neighbouring windows cannot overlap.
            const double centre = 1000 + 300.0 * (c + 1);
            // Jitter of at most 15 % of a gap, and up to a frame late for each of the two timers.
            EXPECT_GE(askedAt[c], centre - 45) << "column " << c + 1 << " seed " << seed;
            EXPECT_LE(askedAt[c], centre + 45 + 2 * 1000.0 / 60) << "column " << c + 1;
            if (c > 0) {
                EXPECT_GT(askedAt[c], askedAt[c - 1]);
            }
        }
        EXPECT_EQ(stopTimers_.size(), 6u);  // the first timer and five columns
    }
}

// The tap during a spin drops the pending timers and asks every column at once, without starting
// or charging a second spin.
TEST_F(SpinButton, SecondTapStopsAllColumnsThenFinishesACountedPayout) {
    build();
    ASSERT_TRUE(tapButton("spinButton"));
    app_.advance(500);
    ASSERT_TRUE(tapButton("spinButton"));
    EXPECT_EQ(spinsStarted_, 1);
    EXPECT_TRUE(stopTimers_.empty());
    for (int request : stopRequests_) EXPECT_EQ(request, 1);

    // Reels at rest, a win being counted: the next tap finishes it.
    payoutRunning_ = true;
    ASSERT_TRUE(tapButton("spinButton"));
    EXPECT_TRUE(finishRequested_);
}

TEST_F(SpinButton, WithoutInstantStopSecondTapsDoNothing) {
    definition_->machineData.reels.allowInstantStop = false;
    build();
    ASSERT_TRUE(tapButton("spinButton"));
    app_.advance(500);
    payoutRunning_ = true;
    ASSERT_TRUE(tapButton("spinButton"));
    // The first timer is still waiting and the column timers do not exist yet; the second tap left
    // it alone.
    EXPECT_EQ(stopTimers_.size(), 1u);
    for (int request : stopRequests_) EXPECT_EQ(request, 0);
    EXPECT_FALSE(finishRequested_);
}

TEST_F(SpinButton, SpinAwardsTheBetInDiamondsDoubledUnderTheBoost) {
    build();
    store().betAmount = Credits(50);
    ASSERT_TRUE(tapButton("spinButton"));
    app_.advance(1100);
    EXPECT_EQ(collected(), 50);

    state_.boolean.areReelsSpinning = false;
    // doubleTime is the wall-clock second at which the boost ends, here a minute ahead. The second
    // spin adds 2 x 50 to the 50 already collected, which makes 150.
    store().diamonds.doubleTime = app_.wallClock().nowSeconds() + 60;
    ASSERT_TRUE(tapButton("spinButton"));
    app_.advance(1100);
    EXPECT_EQ(collected(), 150);
}

// The reel check has to come before the charge, or the player would pay for a spin that cannot
// run.
TEST_F(SpinButton, NoReelsNoCharge) {
    build();
    state_.number.reelColumns = 0;  // the reel files failed to load
    ASSERT_TRUE(tapButton("spinButton"));
    EXPECT_EQ(spinsStarted_, 0);
    EXPECT_EQ(credits(), 1000);
}

// The large pictures of what opens over the machine later (celebrations, five of a kind, the
// level-up, the free-spin series) start decoding on the side as the machine is built, so their
// first showing does not stall a frame.
using OverlayPictures = HudFixture;

// Decoding may already have finished when the test looks, so a picture counts whether it is in
// progress or held. In an Emscripten build without threads the body is empty and the test passes.
TEST_F(OverlayPictures, AreDecodedAheadOfTheirFirstShowing) {
#if !defined(__EMSCRIPTEN__) || defined(__EMSCRIPTEN_PTHREADS__)
    build();
    const engine::TextureCache& textures = app_->display().textures();
    for (const char* path : {"images/coinexplode/bigwin.png", "images/fiveofakind.png",
                             "images/level-up/bg.png", "images/particles/level-up.png",
                             "images/free-spins/0.png"})
        EXPECT_TRUE(textures.prefetching(path) || textures.holds(path)) << path;
#endif
}

}  // namespace
}  // namespace game::core::testing
