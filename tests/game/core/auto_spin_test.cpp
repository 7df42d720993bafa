/*
 * Drives the machine with simulated touches and chosen grids to check what starts auto spin, what
 * keeps it going and what ends it. The usual path is startAuto, which installs the feature and
 * lands a quiet grid, then holdSpin, then waiting until the machine is idle or the feature has
 * stopped. The stop rules are also tested directly as functions, and a last test compares one
 * seeded spin with and without turbo.
 */
#include "game/core/auto_spin.h"

#include <gtest/gtest.h>

#include "engine/input/input.h"
#include "game/core/turbo.h"
#include "support/machine_scene.h"

namespace game::core::testing {
namespace {

using auto_spin::Stop;

// Rows from the bottom visible row; nothing pays big and nothing special lands.
const std::vector<std::vector<int>> kQuiet = {{1, 2, 3, 4, 1}, {2, 3, 4, 1, 2}, {3, 4, 1, 2, 3}};

class AutoSpinTest : public MachineTest {
  protected:
    void startAuto(MachineOptions options = {}) {
        // The installer has to be in the options before start, which builds the machine from them.
        options.features.push_back(auto_spin::installAutoSpin);
        start(options);
        landGrid(kQuiet);
    }
    // Looked up at each call, because a test may start several machines in turn. The cast throws
    // if some other implementation is installed, so call it only after startAuto.
    auto_spin::AutoSpin& feature() {
        return dynamic_cast<auto_spin::AutoSpin&>(scene()->features().autoSpins());
    }
    engine::Vec2 spinCentre() {
        const engine::RectF box = button("spinButton")->contentBounds();
        return {box.x + box.w / 2, box.y + box.h / 2};
    }
    void holdSpin(double ms) {
        // Read once, so that press and release hit the same point even if the button changes
        // during the hold.
        const engine::Vec2 at = spinCentre();
        app().touch(engine::TouchPhase::began, at.x, at.y);
        app().advance(ms);
        app().touch(engine::TouchPhase::ended, at.x, at.y);
    }
};

TEST_F(AutoSpinTest, AHoldStartsItItSpinsOnUntilTappedAndAShortPressIsOneSpin) {
    startAuto();
    const int64_t before = spins();
    holdSpin(400);  // a short press: one ordinary spin
    EXPECT_FALSE(feature().running());
    ASSERT_TRUE(runUntilIdle());
    EXPECT_EQ(spins(), before + 1);

    holdSpin(1100);
    EXPECT_TRUE(feature().running());
    EXPECT_EQ(spins(), before + 2);  // the hold spun at once; its release did not stop it
    // From before + 2 to before + 5 is three more spins with no touch at all.
    ASSERT_TRUE(runUntil([&] { return spins() >= before + 5; }, 60000));
    EXPECT_TRUE(feature().running());
    // The spin button shows it: written to $ORVANTI_SCREENS_DIR/autospin.png when set.
    app().frames(1);
    const engine::Pixels shot = app().capture();
    if (const char* dir = std::getenv("ORVANTI_SCREENS_DIR"))
        shot.savePng(std::filesystem::path(dir) / "autospin.png");
    const engine::Color badge = shot.at(545, 915);  // the blue "AUTO" badge on the button
    EXPECT_GT(badge.b, 0.6f);

    // A tap stops it; the spin under way still ends as usual, and no new one starts.
    ASSERT_TRUE(runUntilIdle());
    tapSpin();
    EXPECT_FALSE(feature().running());
    EXPECT_EQ(feature().lastStop(), Stop::tapped);
    // Counted after the tap, so the check covers spins that would begin in the 5 seconds that
    // follow.
    const int64_t stoppedAt = spins();
    app().advance(5000);
    EXPECT_EQ(spins(), stoppedAt);
}

TEST_F(AutoSpinTest, StopsByItselfOnFeaturesCreditsAndTheBackground) {
    // arrange runs while auto spin is on and the machine rests between two spins; expected is the
    // reason that must then be recorded.
    struct Case {
        const char* what;
        std::function<void()> arrange;
        Stop expected;
    };
    const Case cases[] = {
        {"free spins",
         [this] {
             landGrid({{8, 1, 8, 2, 8}, {2, 3, 4, 1, 2}, {3, 4, 1, 2, 3}});
         },
         Stop::freeSpins},
        {"a minigame",
         [this] {
             landGrid({{1, 2, 11, 4, 1}, {2, 3, 4, 1, 2}, {3, 4, 1, 2, 3}});
         },
         Stop::minigame},
        {"a big win",
         [this] {
             landGrid({{5, 5, 5, 5, 5}, {5, 5, 5, 5, 5}, {5, 5, 5, 5, 5}});
         },
         Stop::bigWin},
        {"credits below the bet",
         [this] {
             // Leaving wins aside, 1200 covers two bets of 500 (700 left, then 200), and 200 is
             // less than the third, so the stop comes after further spins and not at once.
             store().betAmount = Credits(500);
             store().credits = Credits(1200);
         },
         Stop::credits},
        {"the game leaves the foreground",
         [this] {
             app()->input().system({engine::SystemEventType::suspend, {}});
         },
         Stop::background},
    };
    for (const Case& c : cases) {
        startAuto();
        holdSpin(1100);
        ASSERT_TRUE(feature().running()) << c.what;
        // Lets the spin started by the hold finish on the quiet grid first, so that the stop comes
        // from what arrange sets up.
        ASSERT_TRUE(runUntilIdle()) << c.what;
        c.arrange();
        ASSERT_TRUE(runUntil([&] { return !feature().running(); }, 60000)) << c.what;
        EXPECT_EQ(feature().lastStop(), c.expected) << c.what;
        // Each case needs a fresh machine, so this one is taken down by hand. The framework calls
        // TearDown once more after the test, which therefore has to work twice in a row.
        TearDown();
    }
}

TEST(AutoSpinRules, OverlaysRoundsAndCredits) {
    EXPECT_EQ(auto_spin::stopForOverlay("scenes/freespins"), Stop::freeSpins);
    EXPECT_EQ(auto_spin::stopForOverlay("minigames/select_card/select_card"), Stop::minigame);
    EXPECT_EQ(auto_spin::stopForOverlay("scenes/coinexplode2"), Stop::bigWin);
    EXPECT_EQ(auto_spin::stopForOverlay("scenes/levelup"), Stop::none);
    EXPECT_EQ(auto_spin::stopForRound(0, 100, 5), Stop::none);
    EXPECT_EQ(auto_spin::stopForRound(124, 100, 5), Stop::none);  // under a quarter of the top
    // The limit itself counts as big: 100 times 5 is 500, and a quarter of that is 125.
    EXPECT_EQ(auto_spin::stopForRound(125, 100, 5), Stop::bigWin);
    EXPECT_EQ(auto_spin::stopForCredits(99, 100), Stop::credits);
    // Credits equal to the bet still pay for one more spin.
    EXPECT_EQ(auto_spin::stopForCredits(100, 100), Stop::none);
}

TEST_F(AutoSpinTest, TurboShortensTheSpinAndKeepsTheOutcome) {
    // Plays one spin on a new machine and returns the time from its start to the reels' stop, with
    // the credits afterwards.
    auto reelsStopAfter = [this](bool turbo) {
        MachineOptions options;
        // The same seed for both runs, so that turbo is the only difference between them.
        options.seed = 7;
        start(options);
        store().setOther(turbo::kSetting, turbo);
        double startedAt = 0, stoppedAt = 0;
        auto started = scene()->services().events.on<SpinStarted>(
            [&](const SpinStarted&) { startedAt = app().now(); });
        auto stopped = scene()->services().events.on<ReelsStopped>(
            [&](const ReelsStopped&) { stoppedAt = app().now(); });
        tapSpin();
        runUntilIdle();
        // Read before TearDown takes the machine away.
        const double credits = this->credits();
        TearDown();
        return std::pair{stoppedAt - startedAt, credits};
    };
    const auto [normalMs, normalCredits] = reelsStopAfter(false);
    const auto [turboMs, turboCredits] = reelsStopAfter(true);
    EXPECT_GT(normalMs, 1500);
    // If the normal spin took 2000 ms, for example, the turbo spin would have to stay under 1200
    // ms.
    EXPECT_LT(turboMs, normalMs * 0.6);
    EXPECT_EQ(turboCredits, normalCredits);
}

}  // namespace
}  // namespace game::core::testing
