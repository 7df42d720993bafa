#include <gtest/gtest.h>

#include <algorithm>

#include "support/payout_flow.h"

namespace payout_test {
namespace {

using game::core::WinningPayline;

class PayoutFlow : public FlowFixture {};

TEST_F(PayoutFlow, NoWinEndsTheSpinWithoutASound) {
    pay();
    EXPECT_EQ(roundOvers, 1);
    EXPECT_TRUE(sounds.empty());
    EXPECT_EQ(credits(), 1000);
}

TEST_F(PayoutFlow, PrizesAreAmountsOrNumericTexts) {
    state.number.totalSpinWinnings = 0;
    pay("minigame");  // the gift popup's minigame prize pays nothing itself
    EXPECT_EQ(roundOvers, 1);
    pay(Json("250"));
    app.advance(1000);
    EXPECT_EQ(credits(), 1250);
    EXPECT_EQ(roundOvers, 2);
}

// Five in a row and a level reached in the same spin: the celebration, then the level-up
// overlay, and only then the spin's own win.
TEST_F(PayoutFlow, LevelUpComesAfterFiveInARowAndBeforeTheWin) {
    standIn("scenes/levelup");
    state.boolean.isFiveInARow = true;
    parts.reelsSpinning = true;  // in a round: announced at its step
    winning->levelReached();
    state.number.totalSpinWinnings = 100;
    state.tables.winningPaylines = {{1, 5, 1, 2}};
    pay();
    EXPECT_EQ(overlayName(), "scenes/fiveinrow");
    EXPECT_EQ(std::count(sounds.begin(), sounds.end(), "payoutbig"), 1);
    app.advance(3000 + 600);
    ASSERT_EQ(overlays.size(), 1u);
    EXPECT_EQ(overlays[0], "scenes/levelup@3.0");
    EXPECT_EQ(credits(), 1000) << "nothing paid before the level-up overlay closed";
    // The level-up overlay closes with its reward; it is paid together with the spin's win.
    app->scenes().hideOverlay();
    pay(400);
    app.advance(2000);
    EXPECT_EQ(credits(), 1500);
    EXPECT_EQ(roundOvers, 1);
    EXPECT_EQ(state.number.totalSpinWinnings, 0);
}

// A level reached at rest is announced at once; one reached in a round waits for its step.
TEST_F(PayoutFlow, ALevelReachedAtRestIsAnnouncedAtOnce) {
    standIn("scenes/levelup");
    winning->levelReached();
    EXPECT_EQ(overlayName(), "scenes/levelup");
    EXPECT_FALSE(winning->owed().levelUp);

    app->scenes().hideOverlay();
    pay();
    parts.reelsSpinning = true;
    winning->levelReached();
    EXPECT_EQ(overlayName(), "");
    EXPECT_TRUE(winning->owed().levelUp) << "waits for the round's level-up step";
}

TEST_F(PayoutFlow, OverlaysNotYetInTheGameAreSkipped) {
    parts.reelsSpinning = true;  // in a round: announced at its step
    winning->levelReached();
    winning->minigameOwed();
    state.number.totalSpinWinnings = 50;
    pay();
    app.advance(250 + 2000);
    EXPECT_FALSE(winning->owed().levelUp);
    EXPECT_FALSE(winning->owed().minigame);
    EXPECT_EQ(credits(), 1050);
    EXPECT_EQ(roundOvers, 1);
}

TEST_F(PayoutFlow, MinigameThatOpensNothingDoesNotHangTheSpin) {
    int requests = 0;
    parts.onStartMinigame = [&] {
        ++requests;
        parts.minigameIsUp = true;
        return false;
    };
    winning->minigameOwed();
    pay();
    app.advance(200);
    EXPECT_EQ(requests, 0) << "the minigame starts 250 ms after the step";
    app.advance(100);
    EXPECT_EQ(requests, 1);
    EXPECT_FALSE(parts.minigameIsUp);
    EXPECT_EQ(roundOvers, 1);
}

// Double credits makes 2000 a mega win of 4000 (T = 5000): celebrated, then credited once at
// the celebration's closing, without doubling again.
TEST_F(PayoutFlow, MegaWinUnderDoubleCreditsIsCreditedOnce) {
    doubleCredits = true;
    state.number.totalSpinWinnings = 2000;
    pay();
    EXPECT_TRUE(state.boolean.didCoinExplodeRun);
    EXPECT_EQ(overlayName(), "scenes/coinexplode2");
    app.advance(2000 + 2500 + 700);
    EXPECT_FALSE(app->scenes().overlayShown());
    EXPECT_EQ(credits(), 5000);
    EXPECT_EQ(state.number.amountWon, 4000);
    EXPECT_EQ(roundOvers, 1);
    EXPECT_EQ(saves, 1);
    pay();  // a later call finds nothing left to pay
    EXPECT_EQ(credits(), 5000);
}

TEST_F(PayoutFlow, AwesomeAndBigWinsShowTheirPictureAndGoOn) {
    for (double win : {2500.0, 1250.0, 1249.0}) {
        state.number.totalSpinWinnings = win;
        pay();
        int pictures = 0;
        for (const auto& child : state.groups.bigWin->children()) {
            if (child->name == "winTier") ++pictures;
        }
        EXPECT_EQ(pictures, win >= 1250 ? 1 : 0) << win;
        app.advance(2100);
        for (const auto& child : state.groups.bigWin->children()) {
            EXPECT_NE(child->name, "winTier") << "removed 1500 ms after growing";
        }
    }
    EXPECT_EQ(roundOvers, 3);
    EXPECT_EQ(credits(), 1000 + 2500 + 1250 + 1249);
}

TEST_F(PayoutFlow, CountModeCountsInStepsAndCreditsTheRestAtTheEnd) {
    state.number.totalSpinWinnings = 1000;  // bet 10: 9 steps of 111 over 450 ms
    pay();
    EXPECT_TRUE(winning->payoutRunning());
    EXPECT_EQ(sounds, std::vector<std::string>{"payout"});
    app.advance(160);
    EXPECT_EQ(state.number.amountWon, 333);
    EXPECT_EQ(credits(), 1333);
    EXPECT_EQ(roundOvers, 0);
    app.advance(400);
    EXPECT_EQ(credits(), 2000);
    EXPECT_EQ(state.number.amountWon, 1000);
    EXPECT_EQ(state.number.totalSpinWinnings, 0);
    EXPECT_EQ(roundOvers, 1);
}

TEST_F(PayoutFlow, SpinTapDuringCountingCreditsTheRestAtOnce) {
    state.number.totalSpinWinnings = 1000;
    pay();
    app.advance(110);  // two steps counted
    EXPECT_TRUE(winning->finishPayoutNow());
    app.advance(60);
    EXPECT_FALSE(winning->payoutRunning());
    EXPECT_FALSE(winning->finishPayoutNow()) << "nothing left to finish";
    EXPECT_EQ(credits(), 2000);
    EXPECT_EQ(roundOvers, 1);
    app.advance(1000);
    EXPECT_EQ(credits(), 2000) << "the counting stopped";
    EXPECT_EQ(roundOvers, 1);
}

// A prize handed in while the win is still counted (a minigame from a tapped notification) is
// paid once, after the win; the win itself is not paid again.
TEST_F(PayoutFlow, PrizeDuringCountingIsPaidOnceAfterTheWin) {
    state.number.totalSpinWinnings = 1000;
    pay();
    app.advance(110);
    pay(300);
    pay();
    app.advance(2000);
    EXPECT_EQ(credits(), 2300);
    EXPECT_EQ(state.number.amountWon, 300);
    EXPECT_EQ(state.number.totalSpinWinnings, 0);
    EXPECT_EQ(roundOvers, 1);
}

TEST_F(PayoutFlow, ShowModeFliesTheWinToTheWinField) {
    definition.machineData.payoutMode = "show";
    parts.winFieldAt = {560, 830};
    state.number.totalSpinWinnings = 300;
    pay();
    app.advance(250);
    EXPECT_TRUE(sounds.empty());
    app.advance(100);
    EXPECT_EQ(sounds, std::vector<std::string>{"payout"});
    EXPECT_EQ(credits(), 1000) << "credited when the number arrives";
    app.advance(1100);
    EXPECT_EQ(credits(), 1300);
    EXPECT_EQ(state.number.amountWon, 300);
    EXPECT_EQ(roundOvers, 1);
}

// A series with wins 100, 0 and 50 after a triggering spin that won 20: the pot grows in the
// HUD and 170 is credited once, when the series ends.
TEST_F(PayoutFlow, FreeSpinPotIsPaidOnceAtTheEnd) {
    int respins = 0;
    parts.onRunRespins = [&] { ++respins; };
    setFreeSpins(3);
    state.number.totalSpinWinnings = 20;
    pay();
    EXPECT_EQ(respins, 1);
    EXPECT_EQ(state.number.freeSpinWinnings, 20);
    for (double win : {100.0, 0.0, 50.0}) {
        winning->roundStarted();        // the next free spin
        setFreeSpins(freeSpins() - 1);  // its reels stopped
        state.number.totalSpinWinnings = win;
        pay();
    }
    EXPECT_EQ(respins, 3);
    EXPECT_EQ(credits(), 1000) << "nothing credited during the series";
    app.advance(1000);
    EXPECT_EQ(credits(), 1170);
    EXPECT_EQ(state.number.freeSpinWinnings, 0);
    EXPECT_EQ(roundOvers, 1);
}

TEST_F(PayoutFlow, PrizeDuringFreeSpinsJoinsThePot) {
    int respins = 0;
    parts.onRunRespins = [&] { ++respins; };
    setFreeSpins(2);
    pay(300);
    EXPECT_EQ(state.number.freeSpinWinnings, 300);
    EXPECT_EQ(state.number.totalSpinWinnings, 0);
    EXPECT_EQ(respins, 1);
}

TEST_F(PayoutFlow, ScattersOpenTheFreeSpinsPopupAndStartTheSeries) {
    int respins = 0;
    parts.onRunRespins = [&] { ++respins; };
    state.number.scatterIcons = 2;
    pay();
    EXPECT_EQ(roundOvers, 1) << "two scatters win nothing";
    state.number.scatterIcons = 3;
    pay();
    EXPECT_EQ(state.number.scatterIcons, 0);
    EXPECT_EQ(freeSpins(), 10);
    EXPECT_EQ(overlayName(), "scenes/freespins");
    app.advance(2500 + 600);
    EXPECT_FALSE(app->scenes().overlayShown());
    EXPECT_EQ(respins, 1) << "the popup's closing runs the flow, which starts the series";
    // The series background went to the back of the scene, behind the reels.
    ASSERT_GT(scene->numChildren(), 2u);
    EXPECT_NE(scene->child(0).get(), window.get());
    EXPECT_TRUE(scene->child(0)->isGroup());
}

TEST_F(PayoutFlow, EverySeriesBuildsItsOwnBackground) {
    const size_t layers = scene->numChildren();
    for (int series = 1; series <= 2; ++series) {
        winning->changeToFreespinBG();
        winning->changeToFreespinBG();  // the popup of a retrigger: still one
        EXPECT_EQ(scene->numChildren(), layers + 1) << "series " << series;
        app.advance(1000);
        EXPECT_EQ(scene->child(0)->alpha, 1) << "faded in";
        winning->removeFreespinBG();
        app.advance(600);
        EXPECT_EQ(scene->numChildren(), layers) << "series " << series;
    }
}

TEST_F(PayoutFlow, FreeSpinsOwedByTheGiftComeFirst) {
    winning->freeSpinsOwed(5);
    state.number.scatterIcons = 3;
    pay("5fs");
    EXPECT_EQ(freeSpins(), 5);
    EXPECT_EQ(winning->owed().freeSpins, 0);
}

TEST_F(PayoutFlow, NoScatterCountInTheDataNeverAwardsFreeSpins) {
    definition.machineData.reels.scatterIconsNeeded = 0;
    pay();
    EXPECT_EQ(freeSpins(), 0);
    EXPECT_EQ(roundOvers, 1);
}

}  // namespace
}  // namespace payout_test

namespace payout_test {
namespace {

// A free spin starts 750 ms after the flow asks for it, takes no bet, and tells column k to
// stop exactly spinLength + k x L after its reels started, without jitter.
TEST_F(PayoutFlow, FreeSpinStopsEachColumnOnSchedule) {
    double startedAt = -1;
    parts.onStartReelsSpinning = [&] { startedAt = app.now(); };
    parts.stopRequests.assign(5, 0);
    winning->runRespins();
    std::vector<double> askedAt(5, -1);
    while (app.now() < 4000) {
        app.frames(1);
        for (int k = 0; k < 5; ++k) {
            if (askedAt[k] < 0 && parts.stopRequests[k] == 1) askedAt[k] = app.now();
        }
    }
    EXPECT_NEAR(startedAt, 750, engine::kFrameMs);
    for (int k = 1; k <= 5; ++k) {
        EXPECT_NEAR(askedAt[k - 1] - startedAt, 1000 + 300 * k, engine::kFrameMs) << "column " << k;
    }
    EXPECT_EQ(stopTimers.size(), 2u) << "an instant stop can cancel them";
    EXPECT_EQ(credits(), 1000);
}

}  // namespace
}  // namespace payout_test
