/*
 * Taps the HUD's bet, sound and spin buttons and reads the outcome from the store, its saved copy
 * and the text fields. Spinning reels block bet changes but not the sound switch, and they also
 * decide which message is shown. Where a test changes the state directly, it calls
 * updateTextFields() before it reads the fields. The last test covers part of the screen and
 * checks that the layout gives way and returns.
 */
#include <gtest/gtest.h>

#include <map>

#include "support/hud_fixture.h"

namespace game::core::testing {
namespace {

using BetButtons = HudFixture;
using SoundButtons = HudFixture;
using MessageField = HudFixture;

TEST_F(BetButtons, WalkTheLadderAndShowMoreDiamondsForASecond) {
    build();
    store().betAmount = Credits(250);
    ASSERT_TRUE(tapButton("higherBetButton"));
    // The ladder wraps within the rungs open at this level: up from 250, the highest open one,
    // leads to 5, and down from 5 leads back to 250.
    EXPECT_EQ(bet(), 5);  // rung 6 is the cap at level 1
    EXPECT_EQ(savedStore()["betAmount"], 5);
    EXPECT_EQ(fieldText("betAmountText"), "5");
    EXPECT_EQ(fieldText("totalBetText"), "100");  // 20 paylines
    ASSERT_TRUE(tapButton("lowerBetButton"));
    EXPECT_EQ(bet(), 250);
    EXPECT_EQ(sounds_, (std::vector<std::string>{"tap", "tap"}));

    auto shown = hud_->moreDiamondsImage();
    ASSERT_TRUE(shown);
    app_.advance(600);
    ASSERT_TRUE(tapButton("lowerBetButton"));  // a change restarts the second
    EXPECT_TRUE(shown->isRemoved());
    auto again = hud_->moreDiamondsImage();
    ASSERT_TRUE(again);
    // The first image was due to go about 400 ms after the second tap. At 900 ms the new one still
    // stands, so the old timer did not take it away; 150 ms more completes its own second.
    app_.advance(900);
    EXPECT_FALSE(again->isRemoved());
    app_.advance(150);
    EXPECT_TRUE(again->isRemoved());
    EXPECT_FALSE(hud_->moreDiamondsImage());
}

TEST_F(BetButtons, IgnoredWhileTheReelsSpin) {
    build();
    state_.boolean.areReelsSpinning = true;
    // The tap still reaches the button, so tapButton succeeds; the bet and the sound list show
    // that it had no effect.
    ASSERT_TRUE(tapButton("higherBetButton"));
    EXPECT_EQ(bet(), 5);
    EXPECT_TRUE(sounds_.empty());
}

TEST_F(BetButtons, MaxBetThenHigherOrLower) {
    build();
    // Jumps to 5000 even at level 1, past the rungs that the higher and lower buttons can reach
    // there.
    hud_->maxBet();
    EXPECT_EQ(bet(), 5000);
    EXPECT_EQ(fieldText("betAmountText"), "5000");
    const Json saved = savedStore();  // stored with the next spin
    // Holds as well when nothing has been saved yet.
    EXPECT_FALSE(saved.is_object() && saved["betAmount"] == 5000);
    // 5000 is the top of the ladder, so higher wraps round to 5.
    hud_->updateBetAmount("higher");
    EXPECT_EQ(bet(), 5);
    hud_->maxBet();
    hud_->updateBetAmount("lower");
    EXPECT_EQ(bet(), 5);  // rung 9 is shut at level 1
    // At level 20 the rung below the top is open, so the same step down now stops at 2500.
    store().level = 20;
    hud_->maxBet();
    hud_->updateBetAmount("lower");
    EXPECT_EQ(bet(), 2500);
}

TEST_F(SoundButtons, ToggleEvenDuringASpinAndSwapWhichShows) {
    build();
    EXPECT_EQ(soundButtonOnTop(), "soundButton");
    state_.boolean.areReelsSpinning = true;
    ASSERT_TRUE(tapButton("soundButton"));
    EXPECT_FALSE(store().soundeffects);
    // The default of true makes the check fail if the setting was not saved at all.
    EXPECT_FALSE(savedStore().value("soundeffects", true));
    EXPECT_EQ(mutes_, 1);
    EXPECT_EQ(soundButtonOnTop(), "soundButtonMute");
    ASSERT_TRUE(tapButton("soundButtonMute"));
    EXPECT_TRUE(store().soundeffects);
    EXPECT_EQ(unmutes_, 1);
    EXPECT_EQ(soundButtonOnTop(), "soundButton");
}

TEST_F(SoundButtons, StartedWithSoundOffTheMuteButtonShows) {
    // Set before build(), because this is about which button is on top when the HUD is first made.
    store().soundeffects = false;
    build();
    EXPECT_EQ(soundButtonOnTop(), "soundButtonMute");
}

TEST_F(MessageField, DefaultUntilTheFirstSpinThenTheSpinsOwnLines) {
    // With no spins in the session so far, the field starts with the welcome line.
    globals().sessionStartSpins = 0;
    build();
    EXPECT_EQ(fieldText("machineDataText"), "Welcome to Orvanti! Tap SPIN to play");
    ASSERT_TRUE(tapButton("spinButton"));
    EXPECT_EQ(fieldText("machineDataText"), "Playing 20 Paylines, Good Luck!");
    state_.boolean.areReelsSpinning = false;  // the spin ended without a win
    hud_->updateTextFields();
    EXPECT_EQ(fieldText("machineDataText"), "no win spin again");

    device().freeSpins = 3;
    state_.boolean.areReelsSpinning = true;
    hud_->updateTextFields();
    // The spin under way is already counted off: 3 stored gives 2 remaining.
    EXPECT_EQ(fieldText("machineDataText"), "Free spins remaining: 2");
}

TEST_F(MessageField, WinFieldsFollowTheWinAndThePot) {
    build();
    state_.number.amountWon = 1500;
    hud_->updateTextFields();
    EXPECT_EQ(fieldText("amountWonText"), "1500");
    EXPECT_EQ(hud_->winTextField(), hud_->textField("amountWonText"));
    EXPECT_EQ(hud_->winTextFieldLocation(), (Point{570, 850}));
    // A free spin pot takes the place of the single win: amountWon is still 1500, but the field
    // shows 4200.
    state_.number.freeSpinWinnings = 4200;
    hud_->updateTextFields();
    EXPECT_EQ(fieldText("amountWonText"), "4200");
    store().credits = Credits(1234567);
    hud_->updateTextFields();
    // Credits are grouped in thousands, unlike the win and bet fields.
    EXPECT_EQ(fieldText("creditsText"), "1,234,567");
}

}  // namespace
}  // namespace game::core::testing

namespace game::core::testing {
namespace {

using BannerStrip = HudFixture;

// While the platform covers a strip at the bottom (a banner ad), nothing of the HUD stands in
// it, and everything is back in its place once the strip is free again.
TEST_F(BannerStrip, ButtonsAndFieldsStayClearOfItAndComeBack) {
    build();
    // Resting heights by name, for both layers together, so a name used twice would keep only the
    // later height.
    std::map<std::string, float> rest;
    for (const auto* layer : {state_.groups.buttonGroup.get(), state_.groups.textFieldsGroup.get()})
        for (const auto& child : layer->children()) rest[child->name] = child->y;
    ASSERT_FALSE(rest.empty());
    ASSERT_GT(hud_->button("paylineButton")->contentBounds().bottom(), 1200)
        << "the shipped row reaches into the strip, or this test shows nothing";

    // The strip is 80 high and begins at y 1200, the limit for every child's lower edge.
    app_->display().setBottomInset(80);
    app_.advance(300);
    for (const auto* layer : {state_.groups.buttonGroup.get(), state_.groups.textFieldsGroup.get()})
        for (const auto& child : layer->children()) {
            SCOPED_TRACE(child->name);
            EXPECT_LE(child->contentBounds().bottom(), 1200);
            EXPECT_LE(child->y, rest[child->name]) << "only ever moved up";
        }
    EXPECT_EQ(hud_->button("spinButton")->y, rest["spinButton"]) << "clear already: stays";
    EXPECT_TRUE(tapButton("paylineButton")) << "still tappable where it now stands";

    app_->display().setBottomInset(0);
    app_.advance(300);
    // Compared exactly, so moving out of the way and back may not leave even a small shift.
    for (const auto* layer : {state_.groups.buttonGroup.get(), state_.groups.textFieldsGroup.get()})
        for (const auto& child : layer->children()) EXPECT_EQ(child->y, rest[child->name]);
}

}  // namespace
}  // namespace game::core::testing
