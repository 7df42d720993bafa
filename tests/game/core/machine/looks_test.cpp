#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/display/display.h"
#include "game/scenes/splashScene.h"
#include "support/machine_scene.h"

// The machine's moments as a player sees them, on the shipped machine and art: the payline
// display, the free-spin series from its popup to its end, the diamond bar, the drumroll, the
// spin button while the reels run and the splash handing over. With ORVANTI_SCREENSHOT_DIR set
// each frame is also written there as PNG.
namespace game::core::testing {
namespace {

class MachineLooks : public MachineTest {
  protected:
    engine::Pixels frame(const std::string& name) {
        engine::Pixels pixels = app().capture();
        if (const char* dir = std::getenv("ORVANTI_SCREENSHOT_DIR"))
            pixels.savePng(std::filesystem::path(dir) / (name + ".png"));
        return pixels;
    }
    static float brightness(const engine::Color& c) { return (c.r + c.g + c.b) / 3; }
    // Mean brightness of a box of the frame.
    static float mean(const engine::Pixels& p, int x0, int y0, int x1, int y1) {
        double sum = 0;
        int n = 0;
        for (int y = y0; y < y1; y += 2)
            for (int x = x0; x < x1; x += 2, ++n) sum += brightness(p.at(x, y));
        return static_cast<float>(sum / n);
    }
    bool overlayIs(const std::string& name) { return app().app().scenes().overlayName() == name; }
};

// Three sevens on the middle row: the box around them and the line on to the last column.
TEST_F(MachineLooks, PaylineDisplay) {
    start();
    landGrid({{2, 4, 1, 4, 2}, {5, 5, 5, 3, 1}, {3, 12, 3, 2, 3}});
    ASSERT_TRUE(tapSpin());
    ASSERT_TRUE(runUntil([&] { return state().boolean.isPayoutRunning; }));
    app().advance(380);  // the icons near the top of their pulse
    frame("machine-payline");
    ASSERT_TRUE(runUntilIdle());
}

// The popup, the series running over the darkened machine, and its end.
TEST_F(MachineLooks, FreeSpinSeries) {
    MachineOptions options;
    options.machineData = [](Json& data) { data["reels"]["freeSpinsFromScatters"] = 10; };
    start(options);
    const auto win = gridOf({{5, 5, 5, 2, 1}, {2, 4, 1, 4, 2}, {3, 12, 3, 12, 3}});
    const auto scatters = gridOf({{8, 4, 8, 4, 8}, {2, 5, 2, 5, 2}, {3, 1, 3, 1, 3}});
    std::vector<ResultGrid> grids = {scatters};
    for (int i = 0; i < 10; ++i) grids.push_back(win);
    scene()->spinCycle()->landGrids(grids);
    ASSERT_TRUE(tapSpin());
    ASSERT_TRUE(runUntil([&] { return overlayIs("scenes/freespins"); }));
    app().advance(1200);
    frame("freespins-intro");
    ASSERT_TRUE(runUntil([&] { return !overlayIs("scenes/freespins"); }));
    ASSERT_TRUE(
        runUntil([&] { return device().freeSpins == 9 && !state().tables.reelsToSpin[4]; }, 60000));
    app().advance(1000);
    frame("freespins-series");
    ASSERT_TRUE(runUntil([&] { return !state().boolean.areReelsSpinning; }, 200000));
    app().advance(300);
    frame("freespins-end");
    app().advance(1200);
    frame("freespins-end-later");
}

// The top bar with the diamond bar part filled, and the diamond icons' amounts.
TEST_F(MachineLooks, DiamondBarAndDiamondIcons) {
    start();
    store().level = 12;
    store().betAmount = Credits(250);
    store().diamonds.totalDiamonds = 17000;
    scene()->hud()->updateDiamondBar();
    landGrid({{1, 12, 3, 13, 2}, {2, 4, 1, 4, 2}, {3, 1, 2, 1, 3}});
    ASSERT_TRUE(tapSpin());
    ASSERT_TRUE(runUntil([&] { return state().number.stoppedReels == 5; }));
    app().advance(400);
    frame("machine-diamonds");
    ASSERT_TRUE(runUntilIdle());
}

// Two scatters in the first columns: the drumroll while the last three still spin.
TEST_F(MachineLooks, Drumroll) {
    start();
    landGrid({{8, 4, 1, 4, 2}, {2, 8, 2, 5, 1}, {3, 1, 3, 2, 3}});
    ASSERT_TRUE(tapSpin());
    ASSERT_TRUE(runUntil([&] { return state().boolean.isDrumroll; }));
    app().advance(100);
    frame("machine-drumroll-1");
    app().advance(250);
    frame("machine-drumroll-2");
    app().advance(250);
    frame("machine-drumroll-3");
    ASSERT_TRUE(runUntilIdle());
}

// The spin button while the reels run.
TEST_F(MachineLooks, SpinButtonWhileSpinning) {
    start();
    ASSERT_TRUE(tapSpin());
    app().advance(500);
    frame("machine-spinning");
    ASSERT_TRUE(runUntilIdle());
    frame("machine-idle");
}

// The splash over the machine, near its end and as it goes.
TEST_F(MachineLooks, SplashHandsOver) {
    start();
    scenes::registerSplashScene(app().app());
    bool done = false;
    engine::SceneOptions options;
    options.isModal = true;
    options.params.set("splashTimer", 1000.0);
    options.params.setObject("onComplete", std::function<void()>([&done] { done = true; }));
    ASSERT_TRUE(app().app().scenes().showOverlay(scenes::SplashScene::kName, std::move(options)));
    app().advance(500);
    frame("splash");
    app().advance(300);
    frame("splash-fading-1");
    app().advance(150);
    frame("splash-fading-2");
    ASSERT_TRUE(runUntil([&] { return done; }, 3000));
    frame("splash-gone");
}

}  // namespace
}  // namespace game::core::testing
