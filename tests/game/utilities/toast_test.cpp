/*
 * Drives toast notices through an app whose clock the tests move by hand, checking where a notice
 * stands, when it leaves and what a tap on it does. The usual path is to show a notice, advance
 * past its entry and read its position against the box size kept in its data. Positions are those
 * of the box's centre, so an edge lies half a box away. The globals are reset around every test,
 * so nothing set in them carries over to the next.
 */
#include "game/utilities/toast.h"

#include <gtest/gtest.h>

#include "engine/display/display.h"
#include "engine/scenes/scene_manager.h"
#include "engine/testing/test_app.h"
#include "game/app/globals.h"
#include "support/screen_check.h"

namespace game {
namespace {

// The toasts are built from the app, so the app has to be declared first; it is then also
// destroyed last.
class ToastTest : public ::testing::Test {
  protected:
    void SetUp() override {
        resetGlobals();
        // Log lines are dropped. This comes after the reset so that the reset cannot replace it.
        globals().logOutput = [](std::string_view) {};
    }
    void TearDown() override { resetGlobals(); }
    engine::TestApp app;
    Toasts toasts{app.app()};
};

TEST_F(ToastTest, SlidesDownAndStaysUntilTappedWithoutDuration) {
    auto notice = toasts.show("reeldata.json MISSING");
    ASSERT_TRUE(notice);
    const float h = notice->data["boxHeight"];
    EXPECT_FLOAT_EQ(notice->x, 360);
    // Here y counts from kTopLine, not from the screen's top: a centre at -h / 2 puts the box's
    // lower edge exactly on that line.
    EXPECT_FLOAT_EQ(notice->y, -h / 2);  // starts hidden behind the top bar
    app.advance(300);
    EXPECT_FLOAT_EQ(notice->y, Toasts::kGap + h / 2);
    // A minute passes with no duration given, so only the tap below can be what removes it.
    app.advance(60000);
    EXPECT_FALSE(notice->isRemoved());
    app.tap(*notice);
    EXPECT_TRUE(notice->isRemoved());
}

TEST_F(ToastTest, LeavesAfterDurationPlusTheEntryAndIsGone250MsLater) {
    auto notice = toasts.show("Submitting Score", 1000);
    // The 1000 ms count from the end of the entry, not from the call, so at 1240 the notice is
    // still at rest.
    app.advance(1240);
    const float h = notice->data["boxHeight"];
    EXPECT_FLOAT_EQ(notice->y, Toasts::kGap + h / 2);
    app.advance(100);  // 1340: leaving
    EXPECT_LT(notice->y, Toasts::kGap + h / 2);
    EXPECT_FALSE(notice->isRemoved());
    app.advance(200);  // 1540
    EXPECT_TRUE(notice->isRemoved());
}

// The direction names the way the notice travels, not its edge: "left" starts wholly beyond the
// right edge at 720, "right" wholly beyond the left edge at 0.
TEST_F(ToastTest, SideDirectionsEndJustInsideTheirEdge) {
    auto left = toasts.show("NEW RANK:\n#1,234", 2500, "left");
    auto right = toasts.show("hello", 0, "right");
    auto other = toasts.show("hello", 0, "sideways");
    const float lw = left->data["boxWidth"], rw = right->data["boxWidth"];
    const float lh = left->data["boxHeight"], rh = right->data["boxHeight"];
    EXPECT_FLOAT_EQ(left->x, 720 + lw / 2);
    EXPECT_FLOAT_EQ(right->x, -rw / 2);
    app.advance(300);
    EXPECT_FLOAT_EQ(left->x, 720 - lw / 2 - Toasts::kSideInset);
    EXPECT_FLOAT_EQ(left->y, Toasts::kGap + lh / 2);
    EXPECT_FLOAT_EQ(right->x, rw / 2 + Toasts::kSideInset);
    EXPECT_FLOAT_EQ(right->y, Toasts::kRightGap + rh / 2);
    EXPECT_FLOAT_EQ(other->x, 360);  // any other direction comes down
    EXPECT_EQ(toasts.made(), 3);
}

// The top bar (the player's name plate, credits and level bar) stays in view whatever notice
// is up: sliding in, at rest and sliding out, every direction, a long text too.
TEST_F(ToastTest, NoNoticeEverDrawsOverTheTopBar) {
    app.frames(1);
    // The reference picture has to be taken before any notice is up, as every later frame is
    // compared with it.
    const engine::Pixels empty = app.capture();
    const screen_check::Area bar{0, 0, 720, Toasts::kTopLine};
    const screen_check::Area below{0, Toasts::kTopLine, 720, 200};
    for (const char* direction : {"down", "left", "right"}) {
        SCOPED_TRACE(direction);
        auto notice = toasts.show("Something went wrong! Check your connection.", 500, direction);
        bool shown = false;
        double at = 0;
        // With a duration of 500, the samples at 60 and 150 fall in the entry, 300 and 700 at rest
        // and 850 in the exit.
        for (double t : {60.0, 150.0, 300.0, 700.0, 850.0}) {  // ms since it was made
            app.advance(t - at);
            at = t;
            const engine::Pixels frame = app.capture();
            EXPECT_EQ(screen_check::changed(empty, frame, bar), 0) << "at " << t;
            // Without this the test would also pass if nothing were drawn at all.
            shown = shown || screen_check::changed(empty, frame, below) > 0.05;
        }
        EXPECT_TRUE(shown);  // it was seen below the bar
        // The notice must be gone before the next direction starts, or it would show up in that
        // one's frames.
        app.advance(1000);
        EXPECT_TRUE(notice->isRemoved());
    }
}

TEST_F(ToastTest, TapWhileSlidingInRemovesAtOnce) {
    auto notice = toasts.show("Error - No internet available", 2500);
    app.advance(100);
    // Half out from under the top bar: the finger lands on the part already seen.
    const float seenBottom = Toasts::kTopLine + notice->y + float(notice->data["boxHeight"]) / 2;
    // The tap lands 4 above the lower edge, so more than 8 must be showing to keep it clear of the
    // bar.
    ASSERT_GT(seenBottom, Toasts::kTopLine + 8);
    EXPECT_TRUE(app.tapAt(360, seenBottom - 4));
    EXPECT_TRUE(notice->isRemoved());
    app.advance(3000);  // the pending leave finds nothing to do
}

TEST_F(ToastTest, RankPopupOpensLeaderboardsOnlyWhenTheMachineIsFree) {
    int opened = 0;
    toasts.openLeaderboards = [&] { ++opened; };
    auto& vars = app->scenes().variables();

    // A tap during a spin still removes the notice but must not call openLeaderboards.
    vars.set("areReelsSpinning", true);
    auto busy = toasts.show("NEW RANK:\n#5", 2500, "left", true);
    app.advance(300);
    app.tap(*busy);
    EXPECT_TRUE(busy->isRemoved());
    EXPECT_EQ(opened, 0);

    vars.set("areReelsSpinning", false);
    auto free = toasts.show("NEW RANK:\n#5", 2500, "left", true);
    app.advance(300);
    app.tap(*free);
    EXPECT_EQ(opened, 1);

    // The machine is still free here, so the count staying at 1 is due to the fourth argument
    // being left out.
    auto plain = toasts.show("User deleted", 1500);
    app.advance(300);
    app.tap(*plain);
    EXPECT_EQ(opened, 1);
}

TEST_F(ToastTest, LongTextWrapsAndTheBoxGrows) {
    auto shortOne = toasts.show("Hi");
    auto longOne = toasts.show(
        "Something went wrong while we were talking to the game server. Check your "
        "connection, then try again in a little while, please.");
    // A text too long for one line gets a box exactly 400 wide and grows in height instead.
    EXPECT_FLOAT_EQ(float(longOne->data["boxWidth"]), 400);
    EXPECT_GT(float(longOne->data["boxHeight"]), 2 * float(shortOne->data["boxHeight"]));
}

}  // namespace
}  // namespace game
