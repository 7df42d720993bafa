#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/display/display.h"
#include "engine/display/shapes.h"
#include "engine/display/text.h"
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
    // Which columns glow now.
    std::vector<bool> glowing() {
        std::vector<bool> on;
        for (int column = 1; column <= columns(); ++column) {
            auto glow = reels().glowAt(column);
            on.push_back(glow && glow->isVisible && glow->alpha > 0);
        }
        return on;
    }
};

// Counts the boxes (rounded rectangles) in a group and its groups.
int boxesIn(const engine::Group& group) {
    int n = 0;
    for (const auto& child : group.children()) {
        if (dynamic_cast<const engine::RoundedRectangle*>(child.get())) ++n;
        if (child->isGroup()) n += boxesIn(static_cast<const engine::Group&>(*child));
    }
    return n;
}

// Seven, wild, seven on the middle row: the boxes around them and the line on to the frame.
// The sevens pulse over their boxes' borders (those lie under the reel pictures); the wild's
// box stays above its icon.
TEST_F(MachineLooks, PaylineDisplay) {
    start();
    landGrid({{2, 4, 1, 4, 2}, {5, 6, 5, 3, 1}, {3, 12, 3, 2, 3}});
    ASSERT_TRUE(tapSpin());
    ASSERT_TRUE(runUntil([&] { return scene()->winning()->payoutRunning(); }));
    app().advance(380);  // the icons near the top of their pulse
    const engine::Pixels pixels = frame("machine-payline");
    auto red = [](const engine::Color& c) { return c.r > 0.8f && c.g < 0.3f && c.b < 0.3f; };
    const int middleRow = 280 + 195;
    EXPECT_TRUE(red(pixels.at(650, middleRow))) << "the line crosses the last column";
    EXPECT_FALSE(red(pixels.at(700, middleRow))) << "and stops at the frame";
    const auto& window = *reels().window();
    ASSERT_TRUE(window.children().front()->isGroup());
    EXPECT_EQ(boxesIn(static_cast<const engine::Group&>(*window.children().front())), 2)
        << "the sevens' boxes, at the back of the window";
    EXPECT_EQ(boxesIn(*state().groups.bonusesGroup), 1) << "the wild's box, above the reels";
    ASSERT_TRUE(runUntilIdle());
}

// The popup's number centred on its panel, the series over a darkened sky with the frame and
// title still lit, and its end showing what it paid.
TEST_F(MachineLooks, FreeSpinSeries) {
    MachineOptions options;
    options.machineData = [](Json& data) { data["reels"]["freeSpinsFromScatters"] = 10; };
    start(options);
    const engine::Pixels idle = app().capture();
    const auto win = gridOf({{5, 5, 5, 2, 1}, {2, 4, 1, 4, 2}, {3, 12, 3, 12, 3}});
    const auto scatters = gridOf({{8, 4, 8, 4, 8}, {2, 5, 2, 5, 2}, {3, 1, 3, 1, 3}});
    std::vector<ResultGrid> grids = {scatters};
    for (int i = 0; i < 10; ++i) grids.push_back(win);
    scene()->spinCycle()->landGrids(grids);
    ASSERT_TRUE(tapSpin());
    ASSERT_TRUE(runUntil([&] { return overlayIs("scenes/freespins"); }));
    app().advance(1200);
    const engine::Pixels intro = frame("freespins-intro");
    // The gold of the digits "10", in the band they stand in, is centred on the screen.
    int left = 720, right = 0;
    for (int y = 420; y < 580; y += 4) {
        for (int x = 60; x < 660; ++x) {
            const engine::Color c = intro.at(x, y);
            if (c.r > 0.85f && c.g > 0.6f && c.b < 0.4f) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    }
    ASSERT_LT(left, right);
    EXPECT_NEAR((left + right) / 2.0, 360, 20) << left << " .. " << right;

    ASSERT_TRUE(runUntil([&] { return !overlayIs("scenes/freespins"); }));
    ASSERT_TRUE(
        runUntil([&] { return device().freeSpins == 9 && !state().tables.reelsToSpin[4]; }, 60000));
    app().advance(1000);
    const engine::Pixels series = frame("freespins-series");
    EXPECT_LT(mean(series, 0, 880, 720, 1280), mean(idle, 0, 880, 720, 1280) - 0.05f)
        << "the darkening";
    // The frame's left side and the title's letters keep their light.
    EXPECT_GT(mean(series, 9, 300, 24, 650), 0.9f * mean(idle, 9, 300, 24, 650));
    EXPECT_GT(mean(series, 150, 160, 570, 230), 0.9f * mean(idle, 150, 160, 570, 230));
    // The series' own plate counts the spins; what does nothing until it ends stands back.
    const auto& fields = *state().groups.textFieldsGroup;
    auto seriesPlate = fields.findByName("seriesPlate");
    ASSERT_TRUE(seriesPlate && seriesPlate->isGroup());
    auto count = std::dynamic_pointer_cast<engine::Text>(
        static_cast<const engine::Group&>(*seriesPlate).findByName("count"));
    ASSERT_TRUE(count);
    // The stored count still holds the spin under way.
    EXPECT_EQ(count->text(), std::to_string(10 - device().freeSpins + 1) + " OF 10");
    EXPECT_LT(scene()->hud()->button("higherBetButton")->alpha, 0.5f);
    EXPECT_EQ(scene()->hud()->button("spinButton")->alpha, 1.0f);

    ASSERT_TRUE(runUntil([&] { return !state().boolean.areReelsSpinning; }, 200000));
    app().advance(300);
    frame("freespins-end");
    EXPECT_FALSE(fields.findByName("seriesPlate")) << "gone with the series";
    EXPECT_EQ(scene()->hud()->button("higherBetButton")->alpha, 1.0f);
    const auto& layer = state().groups.bigWin->children();
    auto plate = std::find_if(layer.begin(), layer.end(),
                              [](const auto& child) { return child->name == "seriesTotal"; });
    ASSERT_NE(plate, layer.end()) << "the series' end shows what it paid";
    std::string shown;
    for (const auto& child : static_cast<engine::Group&>(**plate).children())
        if (auto text = std::dynamic_pointer_cast<engine::Text>(child)) shown = text->text();
    EXPECT_EQ(shown, std::to_string(static_cast<int>(state().number.amountWon)));
    EXPECT_GT(state().number.amountWon, 0);
    app().advance(1200);
    frame("freespins-end-later");
    ASSERT_TRUE(tapSpin());
    app().frames(2);
    EXPECT_TRUE(std::none_of(layer.begin(), layer.end(), [](const auto& child) {
        return child->name == "seriesTotal";
    })) << "the next spin takes it away";
    ASSERT_TRUE(runUntilIdle());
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
    app().frames(1);
    ASSERT_TRUE(runUntil([&] { return state().number.stoppedReels == 5; }));
    app().advance(400);
    frame("machine-diamonds");
    ASSERT_TRUE(runUntilIdle());
}

// Two scatters in the first columns: the columns still spinning glow and pulse while the
// drumroll runs, and each one goes dark as it lands.
TEST_F(MachineLooks, Drumroll) {
    start();
    landGrid({{8, 4, 1, 4, 2}, {2, 8, 2, 5, 1}, {3, 1, 3, 2, 3}});
    ASSERT_TRUE(tapSpin());
    app().frames(1);
    ASSERT_TRUE(runUntil([&] { return state().number.stoppedReels >= 2; }));
    EXPECT_FALSE(state().boolean.isDrumroll);
    EXPECT_EQ(glowing(), std::vector<bool>(5, false)) << "not before the drumroll sounds";
    ASSERT_TRUE(runUntil([&] { return state().boolean.isDrumroll; }));
    app().advance(100);
    const auto spinning = state().tables.reelsToSpin;
    EXPECT_EQ(glowing(), std::vector<bool>(spinning.begin(), spinning.end()));
    EXPECT_TRUE(glowing()[4]);
    frame("machine-drumroll-1");
    const float first = reels().glowAt(5)->alpha;
    app().advance(250);
    frame("machine-drumroll-2");
    EXPECT_NE(reels().glowAt(5)->alpha, first) << "it pulses";
    app().advance(250);
    frame("machine-drumroll-3");
    ASSERT_TRUE(runUntil([&] { return state().number.stoppedReels == 5; }));
    EXPECT_EQ(glowing(), std::vector<bool>(5, false));
    ASSERT_TRUE(runUntilIdle());
}

// While the reels run the spin button shows that a tap stops them; an ordinary spin has no
// drumroll glow.
TEST_F(MachineLooks, SpinButtonShowsItsStopFaceWhileTheReelsRun) {
    start();
    auto spin = button("spinButton");
    ASSERT_TRUE(spin);
    EXPECT_FALSE(spin->showingAlternate());
    landGrid({{1, 4, 1, 4, 2}, {2, 5, 2, 5, 1}, {3, 1, 3, 2, 3}});
    ASSERT_TRUE(tapSpin());
    app().advance(500);
    EXPECT_TRUE(spin->showingAlternate());
    EXPECT_EQ(glowing(), std::vector<bool>(5, false));
    frame("machine-spinning");
    ASSERT_TRUE(runUntil([&] { return !reels().moving(); }));
    EXPECT_FALSE(spin->showingAlternate()) << "the reels have stopped";
    ASSERT_TRUE(runUntilIdle());
    frame("machine-idle");
}

TEST_F(MachineLooks, NoStopFaceWithoutInstantStop) {
    MachineOptions options;
    options.machineData = [](Json& data) { data["reels"]["allowInstantStop"] = false; };
    start(options);
    ASSERT_TRUE(tapSpin());
    app().advance(500);
    EXPECT_FALSE(button("spinButton")->showingAlternate());
    ASSERT_TRUE(runUntilIdle());
}

// The splash dissolves into the machine over the end of its display time and still hands
// over when that time is up, not later.
TEST_F(MachineLooks, SplashDissolvesIntoTheMachine) {
    start();
    struct Noted final : scenes::SplashHandOver {
        explicit Noted(engine::TestApp& app) : app(app) {}
        void splashHidden() override {
            ++handOvers;
            doneAt = app.now();
        }
        engine::TestApp& app;
        int handOvers = 0;
        double doneAt = -1;
    };
    auto next = std::make_shared<Noted>(app());
    scenes::registerSplashScene(app().app(), next);
    const double& doneAt = next->doneAt;
    engine::SceneOptions options;
    options.isModal = true;
    options.params.set("splashTimer", 1000.0);
    const double shownAt = app().now();
    ASSERT_TRUE(app().app().scenes().showOverlay(scenes::SplashScene::kName, std::move(options)));
    auto splashAlpha = [&] {
        auto* overlay = app().app().scenes().overlay();
        return overlay ? overlay->view().alpha : -1.0f;
    };
    app().advance(500);
    EXPECT_EQ(splashAlpha(), 1.0f);
    frame("splash");
    app().advance(300);
    EXPECT_GT(splashAlpha(), 0.0f);
    EXPECT_LT(splashAlpha(), 1.0f);
    frame("splash-fading-1");
    app().advance(150);
    frame("splash-fading-2");
    ASSERT_TRUE(runUntil([&] { return doneAt >= 0; }, 3000));
    EXPECT_NEAR(doneAt - shownAt, 1000, 40);
    frame("splash-gone");
    EXPECT_EQ(next->handOvers, 1) << "hands over once";
}

}  // namespace
}  // namespace game::core::testing
