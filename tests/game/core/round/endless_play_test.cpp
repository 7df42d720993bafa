#include <gtest/gtest.h>

#include "game/core/round/free_spins.h"
#include "support/machine_scene.h"

// Machine data that would keep the machine busy for ever: a minigame after every paid spin, and
// scatters that retrigger a free-spin series on every spin. Both must hand the machine back.
namespace game::core::testing {
namespace {

using EndlessPlay = MachineTest;

// No two neighbouring columns share an icon, so no payline pays.
const std::vector<std::vector<int>> kNoWin = {{1, 2, 3, 4, 5}, {2, 3, 4, 5, 1}, {4, 5, 1, 2, 3}};
// The same with three scatters (icon 8) on the bottom row.
const std::vector<std::vector<int>> kScatters = {
    {8, 4, 8, 4, 8}, {2, 5, 2, 5, 2}, {3, 12, 3, 12, 3}};

// Plays until the machine is at rest again, leaving every minigame with the back key; returns
// how many minigames opened (or -1 when the machine never came back).
int playOutLeavingMinigames(engine::TestApp& app, SceneState& state) {
    int opened = 0;
    bool minigameWasUp = false;
    const double end = app.now() + 120000;
    while (app.now() < end) {
        app.frames(6);
        engine::SceneManager& scenes = app->scenes();
        const bool minigameUp =
            scenes.overlayShown() && scenes.overlayName().rfind("minigames/", 0) == 0;
        if (minigameUp && !minigameWasUp) {
            ++opened;
            app.advance(500);
            app.pressKey("back");
        }
        minigameWasUp = minigameUp;
        if (!state.boolean.areReelsSpinning && !scenes.overlayShown()) return opened;
    }
    return -1;
}

// `miniGameAfterXSpins` 1: each paid spin opens exactly one minigame. The count that brings the
// periodic minigame round is of paid spins, so the minigame's own step of the spin count does
// not open the next one.
TEST_F(EndlessPlay, AMinigameAfterEveryPaidSpinOpensOnePerSpin) {
    MachineOptions options;
    options.machineData = [](Json& data) { data["reels"]["miniGameAfterXSpins"] = 1; };
    start(options);
    landGrid(kNoWin);
    for (int paid = 1; paid <= 3; ++paid) {
        SCOPED_TRACE(paid);
        const int64_t spinsBefore = spins();
        ASSERT_TRUE(tapSpin());
        EXPECT_EQ(playOutLeavingMinigames(app(), state()), 1);
        EXPECT_EQ(store().stats.paidSpins, paid);
        EXPECT_EQ(spins(), spinsBefore + 2);  // the spin and its minigame
    }
}

// Free spins do not bring the periodic minigame round: with N = 2, a paid spin that wins a
// series of 3 is paid spin 1; the next paid spin, after the series, opens the minigame.
TEST_F(EndlessPlay, FreeSpinsDoNotCountTowardsThePeriodicMinigame) {
    MachineOptions options;
    options.machineData = [](Json& data) {
        data["reels"]["miniGameAfterXSpins"] = 2;
        data["reels"]["freeSpinsFromScatters"] = 3;
    };
    start(options);
    scene()->spinCycle()->landGrids({gridOf(kScatters), gridOf(kNoWin)});
    ASSERT_TRUE(tapSpin());
    EXPECT_EQ(playOutLeavingMinigames(app(), state()), 0);
    EXPECT_EQ(store().stats.paidSpins, 1);
    ASSERT_TRUE(tapSpin());
    EXPECT_EQ(playOutLeavingMinigames(app(), state()), 1);
    EXPECT_EQ(store().stats.paidSpins, 2);
}

// Scatters on every spin: each free spin wins one more. After kMaxRetriggersPerSeries further
// awards the scatters win nothing more, the series ends and the machine is free again.
TEST_F(EndlessPlay, ASeriesRetriggeredOnEverySpinStillEnds) {
    MachineOptions options;
    options.machineData = [](Json& data) {
        data["reels"]["freeSpinsFromScatters"] = 1;
        data["reels"]["miniGameAfterXSpins"] = 0;
    };
    start(options);
    landGrid(kScatters);
    int draws = 0;
    auto counting = scene()->events().on<SpinStarted>([&draws](const SpinStarted&) { ++draws; });
    const double bet = store().betAmount.toDouble();
    const double before = credits();
    ASSERT_TRUE(tapSpin());
    ASSERT_TRUE(runUntilIdle(600000));
    // The paid spin, the free spin it won and one more for each allowed retrigger.
    EXPECT_EQ(draws, 2 + free_spins::kMaxRetriggersPerSeries);
    EXPECT_EQ(device().freeSpins, 0);
    EXPECT_EQ(credits(), before - bet);

    // The next series may be retriggered as often again.
    draws = 0;
    ASSERT_TRUE(tapSpin());
    ASSERT_TRUE(runUntilIdle(600000));
    EXPECT_EQ(draws, 2 + free_spins::kMaxRetriggersPerSeries);
}

}  // namespace
}  // namespace game::core::testing
