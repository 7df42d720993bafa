/*
 * Draws the two minigames over a machine background at chosen moments and checks that the captured
 * frame holds no placeholder magenta. Each test limits the machine to one game, starts it, moves
 * the test clock to the wanted moment and hands a file name to the shared check. What a picture
 * covers depends wholly on the waits and taps before it, so a changed delay changes which images
 * get tested.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "engine/render/pixels.h"
#include "game/app/fonts.h"
#include "game/minigames/select_card/select_card.h"
#include "game/minigames/vertical_wheel/vertical_wheel.h"
#include "support/minigame_fixture.h"

namespace minigames_test {
namespace {

using game::minigames::select_card::SelectCardScene;
using game::minigames::vertical_wheel::VerticalWheelScene;

// Each minigame drawn mid-play over the machine: every picture it names is there (a missing
// one draws the engine's magenta placeholder). With ORVANTI_SCREENSHOT_DIR set the frames are
// also written there (docs/screenshots/minigame-*.png).
class MinigameLook : public MinigameFixture {
  protected:
    // The base set-up has to run first, because it creates the scene group that the background
    // image is put into.
    void SetUp() override {
        MinigameFixture::SetUp();
        game::globals().fonts = game::fontList();
        game::installFontAliases(app->display().fonts());
        auto bg = app->display().newImage(scene.get(), "machines/ostrel/images/bg.png");
        bg->setAnchor(0, 0);
    }

    // Steps through four bytes per pixel and ignores alpha. The limits allow slight blending:
    // (255, 0, 255) and (245, 10, 250) count, (240, 0, 255) does not.
    static int placeholderPixels(const engine::Pixels& pixels) {
        int n = 0;
        for (size_t i = 0; i + 3 < pixels.rgba.size(); i += 4) {
            if (pixels.rgba[i] > 240 && pixels.rgba[i + 1] < 16 && pixels.rgba[i + 2] > 240) ++n;
        }
        return n;
    }

    // A failed ASSERT here leaves only this function, so the calling test carries on to its next
    // step.
    void look(const std::string& file) {
        const engine::Pixels pixels = app.capture();
        ASSERT_FALSE(pixels.empty());
        EXPECT_EQ(placeholderPixels(pixels), 0) << file;
        if (const char* dir = std::getenv("ORVANTI_SCREENSHOT_DIR")) {
            std::filesystem::create_directories(dir);
            EXPECT_TRUE(pixels.savePng(std::filesystem::path(dir) / file));
        }
    }
};

TEST_F(MinigameLook, PickACardMidPlay) {
    setLevel(7);
    only("select_card");
    ASSERT_TRUE(start());
    auto* game = overlay<SelectCardScene>();
    ASSERT_NE(game, nullptr);
    app.advance(1500);
    look("minigame-select_card-deal.png");
    // Brings the wait to 1500 + 1800 = 3300 ms, the same time the game-over test gives the deal
    // before its first tap.
    app.advance(1800);
    int turned = 0;
    for (const auto& card : game->cards()) {
        // Turns at most two cards, and stops early if the next one in the list cannot be touched.
        if (turned == 2 || !card.touchable) break;
        app.tap(*card.picture);
        app.advance(turned == 0 ? 450 : 420);
        ++turned;
    }
    look("minigame-select_card.png");
}

TEST_F(MinigameLook, PickACardGameOver) {
    only("select_card");
    ASSERT_TRUE(start());
    auto* game = overlay<SelectCardScene>();
    ASSERT_NE(game, nullptr);
    app.advance(3300);
    // The limit of 60 steps keeps a game that does not end from hanging the test; waits for a deal
    // use up steps too.
    for (int step = 0; step < 60 && !game->isGameOver(); ++step) {
        // Looked up afresh on each step, since a new deal changes which cards can be touched.
        const SelectCardScene::Card* next = nullptr;
        for (const auto& card : game->cards()) {
            if (card.touchable) {
                next = &card;
                break;
            }
        }
        if (game->isDealing() || !next) {
            app.advance(3700);
            continue;
        }
        app.tap(*next->picture);
        app.advance(260);
    }
    ASSERT_TRUE(game->isGameOver());
    app.advance(500);
    look("minigame-select_card-game-over.png");
}

TEST_F(MinigameLook, WheelMidSpinAndStopped) {
    only("vertical_wheel");
    ASSERT_TRUE(start());
    auto* wheel = overlay<VerticalWheelScene>();
    ASSERT_NE(wheel, nullptr);
    app.advance(2500);
    look("minigame-vertical_wheel.png");
    while (!wheel->strip().stopped()) app.advance(50);
    // The strip is polled every 50 ms, so this picture is taken between 300 and 350 ms after it
    // stopped.
    app.advance(300);
    look("minigame-vertical_wheel-stopped.png");
}

}  // namespace
}  // namespace minigames_test
