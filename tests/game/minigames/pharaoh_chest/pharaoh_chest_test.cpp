/*
 * Checks the chest game, in which three chests are picked and their values added up. A tap marks a
 * chest as chosen at once, the chest shakes for 375 ms and then opens, and 1500 ms after the first
 * opening that finds three chosen the overlay fades and the sum is paid. The tests step simulated
 * time between these points, so their waits depend on those durations.
 */
#include <set>

#include "support/rope_chest_fixture.h"

namespace rope_chests_test {
namespace {

using game::minigames::pharaoh_chest::PharaohChestScene;

class PharaohChest : public MinigameFixture {
  protected:
    PharaohChestScene* start() {
        game = open<PharaohChestScene>("pharaoh_chest");
        return game;
    }
    bool tapChest(size_t i) { return app.tap(*game->chests()[i].picture); }
    int openCount() const {
        int n = 0;
        for (const auto& chest : game->chests()) n += chest.open ? 1 : 0;
        return n;
    }
    // Points into the overlay that the scene manager owns: it is good only while that showing is
    // up, and start replaces it.
    PharaohChestScene* game = nullptr;
};

TEST_F(PharaohChest, AFourthTapAndARepeatedTapChangeNothing) {
    ASSERT_NE(start(), nullptr);
    app.advance(500);  // the fade in
    ASSERT_TRUE(tapChest(4));
    app.advance(100);
    tapChest(4);  // already chosen
    EXPECT_EQ(game->chestsChosen(), 1);
    tapChest(0);
    tapChest(8);
    app.advance(400);
    ASSERT_EQ(openCount(), 3);
    const double won = game->amountWon();
    tapChest(2);  // a fourth chest
    app.advance(400);
    EXPECT_EQ(game->chestsChosen(), 3);
    EXPECT_FALSE(game->chests()[2].open);
    EXPECT_EQ(game->amountWon(), won);
    EXPECT_EQ(game->amountText(), std::to_string(static_cast<int>(won)));
}

TEST_F(PharaohChest, ThreeQuickTapsAllOpenAndTheOverlayHidesOnce) {
    ASSERT_NE(start(), nullptr);
    app.advance(500);
    auto& sounds = *game::globals().sounds;
    ASSERT_TRUE(sounds.isRegistered("bg"));
    for (size_t i : {0, 1, 2}) {
        tapChest(i);
        app.advance(100);  // all three inside 375 ms
    }
    app.advance(300);
    EXPECT_EQ(openCount(), 3);
    double sum = 0;
    // The sum runs over all chests, so it matches the total only if the closed ones hold a value
    // of 0.
    for (const auto& chest : game->chests()) sum += chest.value;
    EXPECT_EQ(game->amountWon(), sum);

    // Counted from the first tap, the chests open at 375, 475 and 575 ms and the close is due at
    // 375 + 1500 = 1875, so the overlay is still up at 1700 and gone at 2100.
    app.advance(1100);  // 1500 ms after the first opening that saw three chosen
    EXPECT_TRUE(overlayShown());
    app.advance(400);  // and the fade out
    EXPECT_FALSE(overlayShown());
    app.advance(3000);
    ASSERT_EQ(prizes.size(), 1u) << "paid once";
    EXPECT_EQ(prizes[0], sum);
    EXPECT_FALSE(state.boolean.isInMinigame);
    EXPECT_FALSE(sounds.isRegistered("bg"));
    EXPECT_FALSE(sounds.isRegistered("shake"));
}

// When the last chosen chest opens the instruction leaves, the total stays, and the chests left
// closed step back; until then the instruction is there.
TEST_F(PharaohChest, TheLastOpeningShowsTheResultAndTheInstructionLeaves) {
    ASSERT_NE(start(), nullptr);
    // The text counts as shown only above half opacity, so one that has faded but is still a child
    // of the view counts as gone.
    auto instructionShown = [&] {
        for (const auto& child : game->view().children()) {
            auto text = std::dynamic_pointer_cast<engine::Text>(child);
            if (text && text->text() == "TAP 3 CHESTS TO REVEAL YOUR PRIZES" && text->alpha > 0.5f)
                return true;
        }
        return false;
    };
    app.advance(500);
    tapChest(0);
    tapChest(4);
    app.advance(400);
    EXPECT_EQ(openCount(), 2);
    EXPECT_TRUE(instructionShown()) << "two picks: the game goes on";
    tapChest(8);
    app.advance(1100);
    EXPECT_EQ(openCount(), 3);
    EXPECT_FALSE(instructionShown());
    EXPECT_EQ(game->amountText(), std::to_string(static_cast<int64_t>(game->amountWon())));
    EXPECT_LT(game->chests()[1].picture->fillColor.r, 0.6f) << "a chest left closed is dimmed";
    EXPECT_EQ(game->chests()[8].picture->fillColor.r, 1.0f);
}

TEST_F(PharaohChest, AtLevel12EachChestIsWorth900To3000InStepsOf300) {
    setLevel(12);
    std::set<double> seen;
    for (int game_ = 0; game_ < 8; ++game_) {
        ASSERT_NE(start(), nullptr);
        EXPECT_EQ(game->levelFactorL(), 12);
        app.advance(500);
        for (size_t i : {3, 5, 7}) tapChest(i);
        app.advance(400);
        for (size_t i : {3, 5, 7}) {
            // Eight values are possible, 3 to 10 times 25 * 12 = 300, which puts a game of three
            // chests between 2700 and 9000.
            const double v = game->chests()[i].value;
            EXPECT_GE(v, 900);
            EXPECT_LE(v, 3000);
            EXPECT_EQ(static_cast<int>(v) % 300, 0) << v;
            seen.insert(v);
        }
        EXPECT_GE(game->amountWon(), 2700);
        EXPECT_LE(game->amountWon(), 9000);
        app.advance(4000);
        ASSERT_FALSE(overlayShown());
    }
    EXPECT_GE(seen.size(), 6u) << "k is drawn, not fixed";
    EXPECT_EQ(prizes.size(), 8u);
}

TEST_F(PharaohChest, BackKeyWhileAChestShakesPaysOnlyTheOpenedOnes) {
    ASSERT_NE(start(), nullptr);
    app.advance(500);
    tapChest(0);
    app.advance(500);
    ASSERT_TRUE(game->chests()[0].open);
    const double first = game->chests()[0].value;
    tapChest(1);
    // The second chest is 200 ms into its 375 ms shake: it is chosen but not open, so its value
    // must stay out of the prize.
    app.advance(200);  // still shaking
    EXPECT_TRUE(app.pressKey("back"));
    EXPECT_FALSE(overlayShown()) << "hidden at once";
    app.advance(1000);
    ASSERT_EQ(prizes.size(), 1u);
    EXPECT_EQ(prizes[0], first);
}

}  // namespace
}  // namespace rope_chests_test
