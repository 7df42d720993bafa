/*
 * Takes pictures of the two games at set moments, for people to look at; the only check on a
 * picture is that it could be written. Each test first skips itself if no output folder is given,
 * then sets a level, opens the game and times its input so that the wanted animation is under way
 * at the capture.
 */
#include <cstdlib>
#include <filesystem>

#include "fixture.h"

namespace rope_chests_test {
namespace {

using game::minigames::cut_rope::CutRopeScene;
using game::minigames::pharaoh_chest::PharaohChestScene;

// Pictures of both games mid-play, written only when ORVANTI_SCREENSHOT_DIR names a folder.
class Screenshots : public MinigameFixture {
  protected:
    // An unset variable gives an empty path, which the tests take as the signal to skip.
    std::filesystem::path dir() {
        const char* d = std::getenv("ORVANTI_SCREENSHOT_DIR");
        return d ? std::filesystem::path(d) : std::filesystem::path();
    }
};

TEST_F(Screenshots, PharaohChestMidPlay) {
    if (dir().empty()) GTEST_SKIP() << "ORVANTI_SCREENSHOT_DIR not set";
    setLevel(8);
    auto* game = open<PharaohChestScene>("pharaoh_chest");
    ASSERT_NE(game, nullptr);
    app.advance(500);
    app.tap(*game->chests()[1].picture);
    app.advance(600);
    app.tap(*game->chests()[6].picture);
    app.advance(420);
    app.tap(*game->chests()[5].picture);
    // The second chest was tapped 420 + 160 = 580 ms ago and has opened; the third, at 160 ms, has
    // not reached its opening at 375.
    app.advance(160);  // the third still shakes, the sparkles of the second still fly
    EXPECT_TRUE(app.screenshot(dir() / "minigame-pharaoh_chest.png"));
}

TEST_F(Screenshots, PharaohChestResult) {
    if (dir().empty()) GTEST_SKIP() << "ORVANTI_SCREENSHOT_DIR not set";
    setLevel(8);
    auto* game = open<PharaohChestScene>("pharaoh_chest");
    ASSERT_NE(game, nullptr);
    app.advance(500);
    // Taps fall at 0, 300 and 600 ms, so the last chest opens at about 975. The picture at 1800 ms
    // comes before the overlay hides, 1500 ms after the opening at 675 that first saw three
    // choices.
    for (size_t i : {1u, 6u, 5u}) {
        app.tap(*game->chests()[i].picture);
        app.advance(300);
    }
    app.advance(900);  // the last chest has opened, the total takes its bow
    EXPECT_TRUE(app.screenshot(dir() / "pharaoh_chest-result.png"));
}

TEST_F(Screenshots, CutRopeMidPlay) {
    if (dir().empty()) GTEST_SKIP() << "ORVANTI_SCREENSHOT_DIR not set";
    setLevel(6);
    auto* game = open<CutRopeScene>("cut_rope");
    ASSERT_NE(game, nullptr);
    app.advance(700);
    // A stroke of the blade beside the rope, still bright.
    for (int i = 0; i < 6; ++i) {
        // Each piece begins where the last one ended: (560, 420) to (582, 390) and so on up to
        // (692, 240). The 17 ms between them is about one frame, so the blade is drawn as one
        // moving stroke.
        game->swipe({560.0f + 22 * i, 420.0f - 30 * i}, {582.0f + 22 * i, 390.0f - 30 * i});
        app.advance(17);
    }
    EXPECT_TRUE(app.screenshot(dir() / "minigame-cut_rope.png"));
}

}  // namespace
}  // namespace rope_chests_test

namespace rope_chests_test {
namespace {
TEST_F(Screenshots, CutRopeWinScreen) {
    if (dir().empty()) GTEST_SKIP() << "ORVANTI_SCREENSHOT_DIR not set";
    setLevel(6);
    auto* game = open<game::minigames::cut_rope::CutRopeScene>("cut_rope");
    ASSERT_NE(game, nullptr);
    app.advance(2100);
    // The link is looked up after the wait, so the slightly slanted swipe, 160 units wide, passes
    // through its current place.
    const engine::Vec2 p = game->rig().segments[15]->position();
    game->swipe({p.x - 80, p.y - 10}, {p.x + 80, p.y + 10});
    for (int i = 0; i < 200 && !game->isGameOver(); ++i) app.frames(1);
    // Falls between the win screen, 750 ms after the end began, and the hiding at 3000 ms.
    app.advance(900);
    EXPECT_TRUE(app.screenshot(dir() / "cut_rope-win.png"));
}
}  // namespace
}  // namespace rope_chests_test
