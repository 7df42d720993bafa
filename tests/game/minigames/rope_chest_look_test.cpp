#include <gtest/gtest.h>

#include "support/rope_chest_fixture.h"
#include "support/screen_check.h"

namespace rope_chests_test {
namespace {

using game::minigames::cut_rope::CutRopeScene;
using game::minigames::pharaoh_chest::PharaohChestScene;

// Both games mid-play and at their end (the README's pictures): what the player did shows on
// screen, with every picture found.
using RopeChestLook = MinigameFixture;

TEST_F(RopeChestLook, OpenedChestsShowMidPlay) {
    setLevel(8);
    auto* game = open<PharaohChestScene>("pharaoh_chest");
    ASSERT_NE(game, nullptr);
    app.advance(500);
    const engine::Pixels closed = app.capture();
    app.tap(*game->chests()[1].picture);
    app.advance(600);
    app.tap(*game->chests()[6].picture);
    app.advance(420);
    app.tap(*game->chests()[5].picture);
    app.advance(160);  // the third still shakes, the sparkles of the second still fly
    const engine::Pixels opened = app.capture();
    screen_check::keep(opened, "minigame-pharaoh_chest");
    EXPECT_GT(screen_check::changed(closed, opened), 0.01) << "the opened chests look closed";
}

TEST_F(RopeChestLook, ChestResultShows) {
    setLevel(8);
    auto* game = open<PharaohChestScene>("pharaoh_chest");
    ASSERT_NE(game, nullptr);
    app.advance(500);
    const engine::Pixels closed = app.capture();
    for (size_t i : {1u, 6u, 5u}) {
        app.tap(*game->chests()[i].picture);
        app.advance(300);
    }
    app.advance(900);  // the last chest has opened, the total takes its bow
    const engine::Pixels result = app.capture();
    screen_check::keep(result, "pharaoh_chest-result");
    EXPECT_GT(screen_check::changed(closed, result), 0.02);
}

TEST_F(RopeChestLook, BladeStrokeShowsMidPlay) {
    setLevel(6);
    auto* game = open<CutRopeScene>("cut_rope");
    ASSERT_NE(game, nullptr);
    app.advance(700);
    const engine::Pixels before = app.capture();
    // A stroke of the blade beside the rope, still bright.
    for (int i = 0; i < 6; ++i) {
        game->swipe({560.0f + 22 * i, 420.0f - 30 * i}, {582.0f + 22 * i, 390.0f - 30 * i});
        app.advance(17);
    }
    const engine::Pixels stroke = app.capture();
    screen_check::keep(stroke, "minigame-cut_rope");
    EXPECT_GT(screen_check::changed(before, stroke, {540, 220, 180, 220}), 0.01)
        << "no trail where the blade went";
}

TEST_F(RopeChestLook, WinScreenShows) {
    setLevel(6);
    auto* game = open<CutRopeScene>("cut_rope");
    ASSERT_NE(game, nullptr);
    app.advance(2100);
    const engine::Pixels playing = app.capture();
    const engine::Vec2 p = game->rig().segments[15]->position();
    game->swipe({p.x - 80, p.y - 10}, {p.x + 80, p.y + 10});
    for (int i = 0; i < 200 && !game->isGameOver(); ++i) app.frames(1);
    app.advance(900);
    const engine::Pixels win = app.capture();
    screen_check::keep(win, "cut_rope-win");
    EXPECT_TRUE(game->isGameOver());
    EXPECT_GT(screen_check::changed(playing, win), 0.05);
}

}  // namespace
}  // namespace rope_chests_test
