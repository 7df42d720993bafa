#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "engine/display/display.h"
#include "support/payout_flow.h"

// The celebrations drawn over the machine's background: each must put its pictures on screen
// (not placeholders, not a bare dark layer). With ORVANTI_SCREENSHOT_DIR set the frames are
// written there as PNG for a look.
namespace payout_test {
namespace {

class CelebrationLooks : public FlowFixture {
  protected:
    void SetUp() override {
        FlowFixture::SetUp();
        auto bg = app->display().newImage(scene.get(), "machines/ostrel/images/bg.png", 0, 0);
        bg->setAnchor(0, 0);
        bg->toBack();
        background = bg;
    }
    engine::Pixels frame(const std::string& name) {
        engine::Pixels pixels = app.capture();
        if (const char* dir = std::getenv("ORVANTI_SCREENSHOT_DIR")) {
            pixels.savePng(std::filesystem::path(dir) / (name + ".png"));
        }
        return pixels;
    }
    static float brightness(const engine::Color& c) { return (c.r + c.g + c.b) / 3; }
    // Mean brightness of a box of the frame.
    static float mean(const engine::Pixels& p, int x0, int y0, int x1, int y1) {
        double sum = 0;
        int n = 0;
        for (int y = y0; y < y1; y += 3) {
            for (int x = x0; x < x1; x += 3, ++n) sum += brightness(p.at(x, y));
        }
        return static_cast<float>(sum / n);
    }
};

TEST_F(CelebrationLooks, MegaWinShowsItsBannerAndCount) {
    winning->coinExplode(5, 48250);
    app.advance(1500);
    const engine::Pixels pixels = frame("coinexplode2");
    ASSERT_FALSE(pixels.empty());
    // The gold banner above the middle and the count below it are bright on the dark layer.
    EXPECT_GT(brightness(pixels.at(360, 540)), 0.35f);
    const engine::Color placeholder = engine::Color::rgb(1, 0, 1);
    EXPECT_NE(pixels.at(360, 540), placeholder);
    // The count's gold rimmed plate, and the buttons below left in the dark by the spotlights.
    bool goldRim = false;
    for (int y = 780; y < 825; ++y) {
        const engine::Color c = pixels.at(360, y);
        goldRim = goldRim || (c.r > 0.8f && c.g > 0.6f && c.b < 0.5f);
    }
    EXPECT_TRUE(goldRim) << "the plate under the count";
    EXPECT_LT(mean(pixels, 0, 950, 720, 1270), 0.15f) << "the spotlights wash the buttons out";
}

TEST_F(CelebrationLooks, FiveOfAKindAndFreeSpinsPopups) {
    app->scenes().showOverlay("scenes/fiveinrow", {.isModal = true});
    app.advance(1200);
    const engine::Pixels five = frame("fiveinrow");
    EXPECT_GT(mean(five, 130, 560, 590, 640), mean(five, 130, 1000, 590, 1200) + 0.25f)
        << "the banner stands out of the darkened machine";
    app.advance(2500);
    engine::SceneOptions options;
    options.isModal = true;
    options.params.set("freeSpins", 12);
    app->scenes().showOverlay("scenes/freespins", options);
    app.advance(1000);
    const engine::Pixels pixels = frame("freespins");
    // Digit images with their left edges at 130 and 320, each digit 135 in from its edge.
    EXPECT_GT(mean(pixels, 240, 420, 290, 560), 0.45f) << "the digit 1";
    EXPECT_GT(mean(pixels, 400, 420, 510, 560), mean(pixels, 545, 420, 625, 560) + 0.1f)
        << "the digit 2 beside an empty part of the panel";
}

TEST_F(CelebrationLooks, PaylineDisplayOverTheReels) {
    auto& combos = definition.winningCombos;
    combos.paylines = {{{6, 7, 3, 4, 10}, true}};
    combos.paylineColors = {"gold"};
    for (int row = 1; row <= 3; ++row) {
        for (int column = 1; column <= 5; ++column) {
            state.tables.tmpReelIcons.push_back(state.tables.reelImages[column - 1][row]);
        }
    }
    game::core::Special wild;
    wild.wild = wild.showIcon = true;
    state.tables.reelImages[1][2].special = std::make_shared<const game::core::Special>(wild);
    drawBadges();
    state.tables.winningPaylines = {{1, 3, 1, 1}};
    winning->drawBoxes(state.tables.tmpReelIcons);
    app.advance(400);
    const engine::Pixels pixels = frame("paylines");
    // The box's gold border over column 1, middle row (left edge at x 35, y 280 + 130 .. 260).
    const engine::Color border = pixels.at(35, 280 + 195);
    EXPECT_GT(border.r, 0.8f);
    EXPECT_GT(border.g, 0.6f);
    EXPECT_LT(border.b, 0.3f);
}

TEST_F(CelebrationLooks, BadgesAndTheFreeSpinBackground) {
    using game::core::Special;
    auto make = [](void (*set)(Special&)) {
        Special s;
        set(s);
        return std::make_shared<const Special>(s);
    };
    const struct {
        int column, row, icon;
        game::core::SpecialPtr special;
    } cells[] = {
        {1, 1, 8, make([](Special& s) { s.scatter = s.showIcon = true; })},
        {3, 2, 8, make([](Special& s) { s.scatter = s.showIcon = true; })},
        {5, 3, 8, make([](Special& s) { s.scatter = s.showIcon = true; })},
        {2, 3, 9, make([](Special& s) { s.bonus = s.showIcon = true; })},
        {4, 1, 6, make([](Special& s) {
             s.wild = s.showIcon = true;
             s.multiplier = 2;
         })},
        {4, 3, 13, make([](Special& s) { s.diamondChest = true; })},
    };
    for (const auto& c : cells) {
        putPicture(c.column, c.row + 1, c.icon);
        state.tables.reelImages[c.column - 1][c.row].special = c.special;
    }
    game::globals().storeTable.betAmount = game::Credits(250);
    const engine::Pixels before = app.capture();
    drawBadges();
    winning->changeToFreespinBG();
    app.advance(1100);
    const engine::Pixels pixels = frame("badges");
    EXPECT_EQ(state.number.bonusIcons, 1);
    // The series darkens the sky around the machine.
    EXPECT_LT(mean(pixels, 0, 100, 720, 240), mean(before, 0, 100, 720, 240) - 0.05f);
}

TEST_F(CelebrationLooks, ShowModeNumber) {
    definition.machineData.payoutMode = "show";
    state.tables.winTextFieldLocation = {560, 830};
    state.number.totalSpinWinnings = 750;
    winning->runPayout(Json());
    app.advance(120);
    const engine::Pixels pixels = frame("show");
    EXPECT_GT(mean(pixels, 200, 380, 520, 580), 0.3f);
}

}  // namespace
}  // namespace payout_test
