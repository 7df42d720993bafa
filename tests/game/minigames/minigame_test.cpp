/*
 * Checks the rules that select_card and vertical_wheel share when they are launched from the
 * machine: the isInMinigame flag, a single prize and round end for a launch, the back key, and the
 * release of sounds, timers and touches. A test narrows the choice with only, launches with start,
 * drives the overlay by simulated time and taps, and then reads prizes, credits and roundOvers
 * from the fixture. Values of a scene are read before the back key is pressed, because the key
 * takes the overlay away.
 */
#include <gtest/gtest.h>

#include "game/minigames/select_card/select_card.h"
#include "game/minigames/vertical_wheel/vertical_wheel.h"
#include "support/minigame_fixture.h"

namespace minigames_test {
namespace {

using game::minigames::select_card::SelectCardScene;
using game::minigames::vertical_wheel::VerticalWheelScene;

class MinigameContract : public MinigameFixture {};

// In these cases the factor goes up by 3 on reaching levels 6 and 11, so level 10 still gives 6
// and level 11 gives 9, while the chest factor is the level itself.
TEST_F(MinigameContract, LevelFactors) {
    struct Case {
        double level;
        int factor, chest;
    };
    const Case cases[] = {{1, 3, 1}, {5, 3, 5}, {6, 6, 6}, {7, 6, 7}, {10, 6, 10}, {11, 9, 11}};
    for (const Case& c : cases) {
        EXPECT_EQ(game::minigames::levelFactor(c.level), c.factor) << c.level;
        EXPECT_EQ(game::minigames::chestLevelFactor(c.level), c.chest) << c.level;
    }
}

TEST_F(MinigameContract, ASecondRequestOpensNothingAndOnePrizeIsPaid) {
    only("vertical_wheel");
    EXPECT_TRUE(start());
    EXPECT_TRUE(state.boolean.isInMinigame);
    engine::Scene* first = app->scenes().overlay();
    ASSERT_NE(overlay<VerticalWheelScene>(), nullptr);
    app.advance(1000);
    EXPECT_TRUE(start()) << "dropped, the running one will pay";
    EXPECT_EQ(app->scenes().overlay(), first) << "the running minigame is not disturbed";

    app.advance(20000);  // the strip stops, 2000 ms, the fade
    EXPECT_FALSE(app->scenes().overlayShown());
    settle();
    ASSERT_EQ(prizes.size(), 1u);
    EXPECT_GE(prizes[0].get<double>(), 300);
    EXPECT_EQ(credits(), 1000 + prizes[0].get<double>());
    EXPECT_FALSE(state.boolean.isInMinigame);
    EXPECT_EQ(roundOvers, 1);
}

TEST_F(MinigameContract, BackKeyAtOncePaysNothingAndTheSpinEnds) {
    for (const char* name : {"select_card", "vertical_wheel"}) {
        only(name);
        // Both games run on one fixture, so the records of the first must go before the second is
        // counted; the credits need no reset because each game pays 0.
        prizes.clear();
        roundOvers = 0;
        ASSERT_TRUE(start());
        EXPECT_TRUE(app.keyDown("back")) << name << ": the press is handled";
        EXPECT_TRUE(app->scenes().overlayShown()) << name << ": acts on the release";
        EXPECT_TRUE(app.keyUp("back")) << name;
        EXPECT_FALSE(app->scenes().overlayShown()) << name << ": hidden at once";
        app.advance(100);
        ASSERT_EQ(prizes.size(), 1u) << name;
        EXPECT_EQ(prizes[0].get<double>(), 0) << name;
        EXPECT_FALSE(state.boolean.isInMinigame) << name;
        EXPECT_EQ(roundOvers, 1) << name;
        EXPECT_EQ(credits(), 1000) << name;
        EXPECT_FALSE(app.pressKey("back")) << name << ": the handler is gone with the overlay";
    }
}

TEST_F(MinigameContract, BackKeyMidGamePaysWhatWasWon) {
    only("select_card");
    ASSERT_TRUE(start());
    auto* game = overlay<SelectCardScene>();
    ASSERT_NE(game, nullptr);
    app.advance(3300);  // the deal has landed
    ASSERT_TRUE(app.tap(*game->cards()[2].picture));
    app.advance(500);
    const double won = game->amountWon();
    // The first card of a game turns into credits even when a bomb was dealt, so any of the six
    // cards gives an amount above zero.
    EXPECT_GT(won, 0);
    app.pressKey("back");
    settle();
    ASSERT_EQ(prizes.size(), 1u);
    EXPECT_EQ(prizes[0].get<double>(), won);
    EXPECT_EQ(credits(), 1000 + won);
    EXPECT_FALSE(state.boolean.isInMinigame);
}

TEST_F(MinigameContract, SoundsAreHeldOnlyWhileTheMinigameIsUp) {
    only("select_card");
    auto& sounds = *game::globals().sounds;
    ASSERT_TRUE(start());
    for (const char* name : {"flip", "swipe", "winner", "multiplier", "bomb"})
        EXPECT_EQ(sounds.users(name), 1) << name;
    app.pressKey("back");
    for (const char* name : {"flip", "swipe", "winner", "multiplier", "bomb"})
        EXPECT_FALSE(sounds.isRegistered(name)) << name;
}

TEST_F(MinigameContract, HidingCancelsTimersAndEveryTween) {
    only("select_card");
    // This tween belongs to the machine's scene, not to the minigame, so a running count of zero
    // after the key shows that the cancel reaches beyond the cards.
    auto machineTweenTarget = app->display().newRect(scene.get(), 0, 0, 10, 10);
    app->tweens().to(machineTweenTarget, engine::TweenProps{.x = 500.0f}, {.timeMs = 10000});
    ASSERT_TRUE(start());
    app.advance(1000);  // cards in flight, their landing steps pending
    const size_t timersBefore = app->timers().pendingCount();
    app.pressKey("back");
    EXPECT_EQ(app->tweens().runningCount(), 0u) << "an app-wide cancel";
    EXPECT_LT(app->timers().pendingCount(), timersBefore);
    app.advance(5000);
    EXPECT_LT(machineTweenTarget->x, 500.0f);
    EXPECT_EQ(prizes.size(), 1u);
}

TEST_F(MinigameContract, FreshStateForEveryShowing) {
    only("select_card");
    ASSERT_TRUE(start());
    app.advance(3300);
    auto* first = overlay<SelectCardScene>();
    ASSERT_TRUE(app.tap(*first->cards()[0].picture));
    app.advance(500);
    ASSERT_GT(first->amountWon(), 0);
    app.pressKey("back");
    settle();
    setLevel(12);
    ASSERT_TRUE(start());
    auto* second = overlay<SelectCardScene>();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->amountWon(), 0);
    EXPECT_EQ(second->dealNumber(), 1);
    EXPECT_EQ(second->levelFactorL(), 9) << "the level is read at every load";
}

TEST_F(MinigameContract, TouchesNeverReachTheMachine) {
    int machineTouches = 0;
    // At 720 by 1280 the button lies under every point tapped below, so a count of zero means the
    // overlay held the touches back.
    auto button = app->display().newRect(scene.get(), 360, 640, 720, 1280);
    button->onTouch([&](const engine::TouchEvent&) {
        ++machineTouches;
        return true;
    });
    for (const char* name : {"select_card", "vertical_wheel"}) {
        only(name);
        ASSERT_TRUE(start());
        app.advance(3300);
        // x 700 is to the right of the last card column at 585, and the three heights sample the
        // top, middle and bottom, so the background must hold touches as well as the pictures.
        for (float y : {20.0f, 640.0f, 1260.0f}) app.tapAt(700, y);
        EXPECT_EQ(machineTouches, 0) << name;
        app.pressKey("back");
        settle();
    }
    app.tapAt(700, 640);
    EXPECT_GT(machineTouches, 0) << "the machine takes touches again once the minigame is gone";
}

TEST_F(MinigameContract, NothingToOpenLeavesTheFlagClear) {
    // A name with no minigame behind it must make the launch fail as a whole; a flag left set
    // would tell the machine that a game is still running.
    definition.machineData.minigames = {"no_such_game"};
    EXPECT_FALSE(start());
    EXPECT_FALSE(state.boolean.isInMinigame);
    EXPECT_FALSE(app->scenes().overlayShown());
}

TEST_F(MinigameContract, APendingMinigameIconOpensThroughTheFlowAndPaysWithTheSpin) {
    only("select_card");
    state.number.totalSpinWinnings = 40;
    // The debt is noted before the payout runs, so the payout opens the minigame first and holds
    // back the 40; with a prize of 300 the player ends at 1340.
    winning->minigameOwed();
    winning->runPayout(Json());
    app.advance(300);
    auto* game = overlay<SelectCardScene>();
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(credits(), 1000) << "the spin's win waits for the minigame";
    app.advance(3300);
    ASSERT_TRUE(app.tap(*game->cards()[4].picture));
    app.advance(500);
    const double won = game->amountWon();
    app.pressKey("back");
    settle();
    EXPECT_EQ(credits(), 1000 + 40 + won);
    EXPECT_EQ(roundOvers, 1);
    EXPECT_FALSE(state.boolean.isInMinigame);
}

TEST_F(MinigameContract, APrizeDuringFreeSpinsGoesIntoThePot) {
    only("select_card");
    game::globals().deviceTable.freeSpins = 3;
    int respins = 0;
    // Closing the minigame has to start the next respin exactly once, so the calls are counted
    // rather than noted as a flag.
    recorders.onRunRespins = [&] { ++respins; };
    ASSERT_TRUE(start());
    auto* game = overlay<SelectCardScene>();
    ASSERT_NE(game, nullptr);
    app.advance(3300);
    ASSERT_TRUE(app.tap(*game->cards()[1].picture));
    app.advance(500);
    const double won = game->amountWon();
    app.pressKey("back");
    settle();
    EXPECT_EQ(state.number.freeSpinWinnings, won);
    EXPECT_EQ(credits(), 1000) << "paid when the series ends";
    EXPECT_EQ(respins, 1);
    EXPECT_FALSE(state.boolean.isInMinigame);
}

}  // namespace
}  // namespace minigames_test
