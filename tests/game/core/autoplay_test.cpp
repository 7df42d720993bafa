#include "game/core/autoplay.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "engine/platform/platform.h"
#include "support/machine_scene.h"

namespace game::core::testing {
namespace {

using AutoplayTest = MachineTest;

// Autoplay plays whole spins through the spin button, also past the low-credit top-up, and
// stops once the machine is idle after the last one.
TEST_F(AutoplayTest, PlaysTheAskedSpinsThroughTheSpinButtonThenEnds) {
    start();
    store().credits = Credits(60);  // the first tap only tops the credits up
    const int64_t spinsBefore = spins();
    Autoplay autoplay(app().app(), 4);
    bool ended = false;
    autoplay.onFinished = [&] { ended = true; };
    ASSERT_TRUE(runUntil([&] { return ended; }, 120000));
    EXPECT_EQ(autoplay.spinsStarted(), 4);
    EXPECT_EQ(autoplay.taps(), 5);
    EXPECT_EQ(spins(), spinsBefore + 4);
    EXPECT_FALSE(state().boolean.areReelsSpinning);
}

// Alerts sit above every scene; from the fourth start on the rate-us alert opens at start-up.
// Autoplay answers it (and any alert after it) like a player and plays its spins to the end.
TEST_F(AutoplayTest, AnswersAnAlertAndStillPlaysItsSpins) {
    start();
    engine::DesktopPlatformOptions platform;
    platform.withAds = false;
    platform.notificationsFile = globals().documentsDirectory / "notifications.json";
    platform.opener = [](const std::string&) { return true; };
    globals().platform =
        std::make_shared<engine::Platform>(engine::makeDesktopPlatform(app().app(), platform));
    std::vector<int> answers;
    const auto answered = [&](const engine::AlertAnswer& a) { answers.push_back(a.index); };
    globals().platform->alerts->show("Please rate us!", "Would you like to?",
                                     {"No Thanks :(", "Cool, lets do it"}, answered);
    globals().platform->alerts->show("One more", "A second alert, queued", {"OK"}, answered);
    ASSERT_TRUE(globals().platform->alerts->showing());

    Autoplay autoplay(app().app(), 2);
    bool ended = false;
    autoplay.onFinished = [&] { ended = true; };
    ASSERT_TRUE(runUntil([&] { return ended; }, 120000));
    EXPECT_EQ(autoplay.spinsStarted(), 2);
    EXPECT_FALSE(globals().platform->alerts->showing());
    EXPECT_EQ(answers, (std::vector<int>{1, 1}));

    // An alert that comes back as soon as it is answered holds the machine for good: autoplay
    // still ends, once no spin has started for its patience.
    std::function<void(const engine::AlertAnswer&)> again = [&](const engine::AlertAnswer&) {
        globals().platform->alerts->show("Again", "and again", {"OK"}, again);
    };
    globals().platform->alerts->show("Again", "and again", {"OK"}, again);
    Autoplay held(app().app(), 2);
    bool heldEnded = false;
    held.onFinished = [&] { heldEnded = true; };
    ASSERT_TRUE(runUntil([&] { return heldEnded; }, Autoplay::kStallMs + 60000));
    EXPECT_EQ(held.spinsStarted(), 0);
    globals().platform.reset();
}

TEST_F(AutoplayTest, EndsTheAppWhenThereIsNothingToTap) {
    MachineOptions options;
    options.files["buttons.json"] = std::nullopt;
    start(options);
    auto autoplay = startAutoplay(app().app(), 3);
    app().frames(2);
    EXPECT_TRUE(autoplay->finished());
    EXPECT_EQ(autoplay->spinsStarted(), 0);
    EXPECT_TRUE(app()->quitting());
}

// Average colour difference of two captures over a box.
double difference(const engine::Pixels& a, const engine::Pixels& b, engine::RectF box) {
    double sum = 0;
    int count = 0;
    for (int y = static_cast<int>(box.y); y < static_cast<int>(box.bottom()); y += 2) {
        for (int x = static_cast<int>(box.x); x < static_cast<int>(box.right()); x += 2) {
            const engine::Color p = a.at(x, y), q = b.at(x, y);
            sum += std::fabs(p.r - q.r) + std::fabs(p.g - q.g) + std::fabs(p.b - q.b);
            ++count;
        }
    }
    return count ? sum / count : 0;
}

// The idle machine and a spin in motion, as PNGs (into $ORVANTI_SCREENSHOT_DIR when set). The
// reels must visibly move and blur, and the HUD must not.
TEST_F(AutoplayTest, ScreenshotsOfTheIdleMachineAndASpin) {
    start();
    app().advance(500);
    const engine::Pixels idle = app().capture();
    ASSERT_FALSE(idle.empty());
    ASSERT_TRUE(tapSpin());
    app().advance(600);
    ASSERT_TRUE(state().boolean.areReelsSpinning);
    const engine::Pixels spinning = app().capture();

    const char* dir = std::getenv("ORVANTI_SCREENSHOT_DIR");
    const fs::path out = dir ? fs::path(dir) : fs::temp_directory_path();
    EXPECT_TRUE(idle.savePng(out / "machine-idle.png"));
    EXPECT_TRUE(spinning.savePng(out / "machine-spinning.png"));

    const float top = static_cast<float>(definition().reelData.data.reelLocationY);
    const float height = static_cast<float>(definition().reelData.data.reelHeight);
    EXPECT_GT(difference(idle, spinning, {40, top + 10, 640, height - 20}), 0.05)
        << "the reels look the same spinning";
    EXPECT_LT(difference(idle, spinning, {0, 1100, 720, 150}), 0.01) << "the buttons moved";
}

}  // namespace
}  // namespace game::core::testing
