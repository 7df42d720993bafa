#include <gtest/gtest.h>

#include <array>

#include "support/machine_scene.h"

namespace game::core::testing {
namespace {

constexpr double kFrame = engine::kFrameMs;
constexpr int kScatter = 8;

MachineOptions timings(double spinLength, double gap, bool instantStop = true) {
    MachineOptions options;
    options.machineData = [=](Json& data) {
        data["reels"]["spinLength"] = spinLength;
        data["reels"]["lengthBetweenReelsStop"] = gap;
        data["reels"]["allowInstantStop"] = instantStop;
    };
    return options;
}

// Watches a spin frame by frame: when each column was first asked to stop and when each came
// to rest (its stop handler ran), in app time.
class SpinWatch {
  public:
    std::array<double, 5> asked{-1, -1, -1, -1, -1};
    std::array<double, 5> rested{-1, -1, -1, -1, -1};
    std::array<int, 5> restarts{};  // a request that went back to row 1 while taking icons in

    void sample(double now, const SceneState& state, const Reels& reels) {
        for (int c = 0; c < 5; ++c) {
            const int request = reels.stopRequest(c + 1);
            if (request > 0 && asked[c] < 0) asked[c] = now;
            if (request == 1 && last_[c] > 1 && state.tables.reelsToSpin[c]) ++restarts[c];
            last_[c] = request;
        }
        while (stopped_ < state.number.stoppedReels) rested[stopped_++] = now;
    }

  private:
    std::array<int, 5> last_{};
    int stopped_ = 0;
};

class SpinTimingTest : public MachineTest {
  protected:
    // Runs frames, sampling, until pred holds.
    bool watchUntil(SpinWatch& watch, const std::function<bool()>& pred, double maxMs = 40000) {
        return runUntil(
            [&] {
                watch.sample(app().now(), state(), reels());
                return pred();
            },
            maxMs);
    }
    const std::vector<std::vector<int>> plainGrid = {
        {1, 2, 3, 4, 5}, {2, 3, 4, 5, 1}, {3, 4, 5, 1, 2}};

    // L = 300 ms, spinLength 1000 ms: the series (3 spins left) starts its next spin as the
    // payout asks it; reelsStarted is set when its reels start, while the connection lives.
    [[nodiscard]] engine::Connection startAFreeSpin(double& reelsStarted) {
        start(timings(1000, 300));
        landGrid(plainGrid);
        device().freeSpins = 3;
        auto started = scene()->events().on<SpinStarted>(
            [&](const SpinStarted&) { reelsStarted = app().now(); });
        scene()->winning()->runRespins();
        return started;
    }
};

// L = 300 ms, spinLength 1000 ms: column i is told to stop at 1000 + 300 i ms, +-45 ms.
TEST_F(SpinTimingTest, PaidStopsComeInTheirWindowsFromLeftToRight) {
    start(timings(1000, 300));
    for (int spin = 0; spin < 8; ++spin) {
        landGrid(plainGrid);
        app().frames(1 + spin);  // start on frames of every phase
        const double t0 = app().now();
        ASSERT_TRUE(tapSpin());
        SpinWatch watch;
        ASSERT_TRUE(watchUntil(watch, [&] { return watch.asked[4] >= 0; }));
        for (int c = 1; c <= 5; ++c) {
            const double low = 1000 + 300 * c - 45, high = 1000 + 300 * c + 45;
            EXPECT_GE(watch.asked[c - 1] - t0, low - 1e-6) << "column " << c;
            EXPECT_LT(watch.asked[c - 1] - t0, high + kFrame) << "column " << c;
            if (c > 1) {
                EXPECT_GT(watch.asked[c - 1], watch.asked[c - 2]);
            }
        }
        ASSERT_TRUE(runUntilIdle());
    }
}

TEST_F(SpinTimingTest, AFreeSpinStopsEveryColumnOnTheBeat) {
    double reelsStarted = -1;
    auto started = startAFreeSpin(reelsStarted);
    SpinWatch watch;
    ASSERT_TRUE(watchUntil(watch, [&] { return watch.asked[4] >= 0; }));
    ASSERT_GE(reelsStarted, 0);
    for (int c = 1; c <= 5; ++c) {
        const double due = reelsStarted + 1000 + 300 * c;
        EXPECT_GE(watch.asked[c - 1], due - 1e-6) << "column " << c;
        EXPECT_LT(watch.asked[c - 1], due + kFrame) << "column " << c;
    }
}

// A free spin's stop schedule is its round's, as a paid spin's is: the instant stop cancels it
// and asks every column at once.
TEST_F(SpinTimingTest, AnInstantStopCutsAFreeSpinsSchedule) {
    double reelsStarted = -1;
    auto started = startAFreeSpin(reelsStarted);
    ASSERT_TRUE(runUntil([&] { return reelsStarted >= 0 && app().now() >= reelsStarted + 1100; }));
    SpinWatch watch;
    watch.sample(app().now(), state(), reels());
    ASSERT_LT(watch.asked[0], 0) << "no column is due before 1300 ms";
    ASSERT_TRUE(scene()->spinCycle()->instantStop());
    watch.sample(app().now(), state(), reels());
    for (int c = 0; c < 5; ++c) EXPECT_GE(watch.asked[c], 0) << "column " << c + 1;
    EXPECT_TRUE(scene()->spinCycle()->round()->stopTimers.empty());
    ASSERT_TRUE(runUntilIdle());
}

// The round is what holds the machine: the HUD's lock and the screens' flag follow it frame by
// frame, its phases only move on, and the payout's end releases it; a payout outside a spin
// holds it with a round of its own.
TEST_F(SpinTimingTest, TheRoundHoldsTheMachineUntilItsRelease) {
    start(timings(1000, 300));
    landGrid(plainGrid);
    ASSERT_TRUE(tapSpin());
    std::vector<std::string> phases;
    ASSERT_TRUE(runUntil(
        [&] {
            const Round* round = scene()->spinCycle()->round();
            EXPECT_EQ(scene()->locked(), round != nullptr);
            EXPECT_EQ(state().boolean.areReelsSpinning, round != nullptr);
            if (!round) return true;
            const std::string phase = phaseName(round->phase());
            if (phases.empty() || phases.back() != phase) phases.push_back(phase);
            return false;
        },
        20000));
    // Nothing lands to present: the round moves to its features in the frame of its outcome.
    EXPECT_EQ(phases, (std::vector<std::string>{"spinning", "stopping", "features"}));
    EXPECT_TRUE(scene()->services().machine.atRest());

    scene()->services().machine.lock();
    const Round* hold = scene()->spinCycle()->round();
    ASSERT_NE(hold, nullptr);
    EXPECT_EQ(hold->phase(), RoundPhase::features);
    EXPECT_TRUE(scene()->locked());
    EXPECT_FALSE(scene()->services().machine.atRest());
    scene()->winning()->runPayout();  // nothing to pay: the round ends
    EXPECT_EQ(scene()->spinCycle()->round(), nullptr);
    EXPECT_FALSE(state().boolean.areReelsSpinning);
}

TEST_F(SpinTimingTest, ReelsMoveBySpeedTimesTheFrameRatio) {
    start(timings(5000, 300));
    const float speed = static_cast<float>(definition().reelData.data.speed);
    const float cell = static_cast<float>(definition().derived.cellHeight);
    struct Step {
        double ms;
        double freeSpins;
        float expected;
    };
    for (const Step& step :
         {Step{kFrame, 0, speed}, Step{2 * kFrame, 0, 2 * speed}, Step{kFrame, 4, 1.5f * speed},
          // A stall never carries the strip a whole cell.
          Step{500, 0, 0.95f * cell}}) {
        device().freeSpins = step.freeSpins;
        ASSERT_TRUE(tapSpin());
        app().frames(2);
        auto top = reels().pictureAt(1, 1);
        const float before = top->y;
        app().clock().advance(step.ms);
        app()->step();
        EXPECT_NEAR(top->y - before, step.expected, 1e-3) << step.ms << " ms";
        // The strip stays whole: the top picture still starts above the window.
        EXPECT_LE(reels().pictureAt(1, 1)->y, 0.0f);
        ASSERT_TRUE(tapSpin());  // stop at once
        device().freeSpins = 0;
        ASSERT_TRUE(runUntilIdle());
    }
}

// With L = 800 ms the next columns are not yet told to stop when column 2 comes to rest.
TEST_F(SpinTimingTest, TwoScattersBringTheDrumroll) {
    const double L = 800;
    start(timings(1000, L));
    landGrid({{kScatter, kScatter, 1, 2, 3}, {2, 3, 4, 5, 1}, {3, 4, 5, 1, 2}});
    ASSERT_TRUE(tapSpin());
    SpinWatch watch;
    ASSERT_TRUE(watchUntil(watch, [&] { return watch.rested[1] >= 0; }));
    const double rest2 = watch.rested[1];
    EXPECT_EQ(state().number.scatterIcons, 2);
    EXPECT_LT(watch.asked[2], 0) << "column 3 not yet told";

    ASSERT_TRUE(watchUntil(watch, [&] { return app().now() >= rest2 + 500 - 1.5 * kFrame; }));
    EXPECT_FALSE(state().boolean.isDrumroll) << "not before 500 ms";
    app().frames(1);
    watch.sample(app().now(), state(), reels());
    EXPECT_TRUE(state().boolean.isDrumroll);
    EXPECT_GT(globals().sounds->channel("drumroll"), 0);

    // Column 3 at 4 L (the first firing, for column 2, changes nothing).
    ASSERT_TRUE(watchUntil(watch, [&] { return watch.rested[2] >= 0; }));
    EXPECT_GE(watch.asked[2], rest2 + 4 * L - 1e-6);
    EXPECT_LT(watch.asked[2], rest2 + 4 * L + kFrame);
    // Column 3 lands no scatter: the drumroll stops with it and starts again 500 ms later.
    const double rest3 = watch.rested[2];
    EXPECT_FALSE(state().boolean.isDrumroll);
    EXPECT_EQ(globals().sounds->channel("drumroll"), 0);
    ASSERT_TRUE(watchUntil(watch, [&] { return state().boolean.isDrumroll; }));
    EXPECT_NEAR(app().now(), rest3 + 500, kFrame);

    // Columns 4 and 5 stay on the cadence measured from column 2's rest: 6 L and 8 L after
    // it. A column resting one scatter short restarts the drumroll's sound, not its schedule.
    ASSERT_TRUE(watchUntil(watch, [&] { return watch.asked[4] >= 0; }));
    EXPECT_GE(watch.asked[3], rest2 + 6 * L - 1e-6);
    EXPECT_LT(watch.asked[3], rest2 + 6 * L + kFrame);
    EXPECT_GE(watch.asked[4], rest2 + 8 * L - 1e-6);
    EXPECT_LT(watch.asked[4], rest2 + 8 * L + kFrame);
    ASSERT_TRUE(runUntilIdle());
    for (int restarts : watch.restarts) EXPECT_EQ(restarts, 0);
}

// With L = 600 ms column 4 is still taking in its icons when column 5 is told to stop.
TEST_F(SpinTimingTest, TheNeededScattersBringAQuickStop) {
    const double L = 600;
    start(timings(1000, L));
    landGrid({{kScatter, kScatter, kScatter, 2, 3}, {2, 3, 4, 5, 1}, {3, 4, 5, 1, 2}});
    ASSERT_TRUE(tapSpin());
    SpinWatch watch;
    ASSERT_TRUE(watchUntil(watch, [&] { return watch.rested[2] >= 0; }));
    const double rest3 = watch.rested[2];
    EXPECT_EQ(state().number.scatterIcons, 3);
    EXPECT_FALSE(state().boolean.isDrumroll) << "the quick stop ends the drumroll";
    EXPECT_EQ(globals().sounds->channel("drumroll"), 0);

    ASSERT_TRUE(watchUntil(watch, [&] { return watch.asked[4] >= 0; }));
    EXPECT_GE(watch.asked[3], rest3 + 1.5 * L - 1e-6);
    EXPECT_LT(watch.asked[3], rest3 + 1.5 * L + kFrame);
    EXPECT_GE(watch.asked[4], rest3 + 2 * L - 1e-6);
    EXPECT_LT(watch.asked[4], rest3 + 2 * L + kFrame);
    // The drumroll's own timers are gone: no late drumroll, no column told twice.
    ASSERT_TRUE(watchUntil(watch, [&] { return state().number.stoppedReels == 5; }));
    EXPECT_FALSE(state().boolean.isDrumroll);
    for (int restarts : watch.restarts) EXPECT_EQ(restarts, 0);
}

// A winning grid in "count" mode: the middle row pays three sevens.
const std::vector<std::vector<int>> kWinningGrid = {
    {1, 2, 3, 4, 1}, {5, 5, 5, 1, 2}, {2, 3, 4, 1, 3}};

struct InstantStopCase {
    bool allowed;
};

class InstantStopTest : public SpinTimingTest,
                        public ::testing::WithParamInterface<InstantStopCase> {};

TEST_P(InstantStopTest, ASecondTapStopsTheReelsAndAThirdFinishesTheCount) {
    const bool allowed = GetParam().allowed;
    start(timings(1000, 300, allowed));
    ASSERT_EQ(definition().machineData.payoutMode, "count");
    store().betAmount = Credits(100);
    landGrid(kWinningGrid);
    ASSERT_TRUE(tapSpin());
    const double charged = credits();
    app().advance(400);
    ASSERT_TRUE(tapSpin());
    const double secondTap = app().now();
    for (int c = 0; c < 5; ++c)
        EXPECT_EQ(reels().stopRequest(c + 1) > 0, allowed) << "column " << c + 1;
    EXPECT_EQ(scene()->spinCycle()->round()->stopTimers.empty(), allowed);

    SpinWatch watch;
    ASSERT_TRUE(watchUntil(watch, [&] { return scene()->winning()->payoutRunning(); }));
    if (allowed) {
        EXPECT_LT(watch.rested[4] - secondTap, 700) << "all columns at once";
    }
    app().advance(100);
    ASSERT_TRUE(scene()->winning()->payoutRunning()) << "the count takes a while";
    ASSERT_TRUE(tapSpin());
    app().advance(100);
    if (allowed) {
        EXPECT_FALSE(state().boolean.areReelsSpinning) << "the count finished at once";
        EXPECT_GT(state().number.amountWon, 0);
        EXPECT_EQ(credits(), charged + state().number.amountWon);
    } else {
        EXPECT_TRUE(scene()->winning()->payoutRunning());
    }
    ASSERT_TRUE(runUntilIdle());
    if (!allowed) {
        EXPECT_EQ(credits(), charged + state().number.amountWon);
    }
}

INSTANTIATE_TEST_SUITE_P(Allowed, InstantStopTest,
                         ::testing::Values(InstantStopCase{true}, InstantStopCase{false}),
                         [](const auto& info) {
                             return info.param.allowed ? "allowed" : "notAllowed";
                         });

}  // namespace
}  // namespace game::core::testing

namespace game::core::testing {
namespace {

// An instant stop while a column is taking in its icons makes it take them in again; its
// scatters still count once. Two scatters on the bottom row, the spin stopped at every frame
// of the stop window: always two, never the free spins of three.
TEST_F(SpinTimingTest, AnInstantStopNeverCountsAScatterTwice) {
    const double L = 300;
    MachineOptions options = timings(1000, L);
    options.machineData = [L](Json& data) {
        data["reels"]["spinLength"] = 1000;
        data["reels"]["lengthBetweenReelsStop"] = L;
        data["reels"]["allowInstantStop"] = true;
        data["reels"]["miniGameAfterXSpins"] = 0;  // no periodic minigame to wait for
    };
    start(options);
    landGrid({{kScatter, kScatter, 1, 2, 3}, {2, 3, 4, 5, 1}, {3, 4, 5, 1, 2}});
    std::vector<int> countedAtRest;
    auto stopped = scene()->events().on<ReelsStopped>(
        [&](const ReelsStopped&) { countedAtRest.push_back(state().number.scatterIcons); });
    int spinsPlayed = 0;
    for (double at = 1000 - 2 * kFrame; at <= 1000 + 6 * L; at += kFrame) {
        SCOPED_TRACE(at);
        ASSERT_TRUE(tapSpin());
        const double started = app().now();
        ASSERT_TRUE(runUntil([&] { return app().now() >= started + at; }));
        tapSpin();  // the instant stop
        ASSERT_TRUE(runUntilIdle());
        ++spinsPlayed;
        EXPECT_EQ(device().freeSpins, 0) << "two scatters win no free spins";
        ASSERT_EQ(countedAtRest.size(), static_cast<size_t>(spinsPlayed));
        EXPECT_EQ(countedAtRest.back(), 2);
    }
    EXPECT_GT(spinsPlayed, 100);
}

}  // namespace
}  // namespace game::core::testing
