#include "game/utilities/toast.h"

#include <gtest/gtest.h>

#include "engine/display/display.h"
#include "engine/scenes/scene_manager.h"
#include "engine/testing/test_app.h"
#include "game/app/globals.h"

namespace game {
namespace {

class ToastTest : public ::testing::Test {
  protected:
    void SetUp() override {
        resetGlobals();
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
    EXPECT_FLOAT_EQ(notice->y, -h / 2);  // starts just above the top edge
    app.advance(300);
    EXPECT_FLOAT_EQ(notice->y, h / 2 - 2);
    app.advance(60000);
    EXPECT_FALSE(notice->isRemoved());
    app.tap(*notice);
    EXPECT_TRUE(notice->isRemoved());
}

TEST_F(ToastTest, LeavesAfterDurationPlusTheEntryAndIsGone250MsLater) {
    auto notice = toasts.show("Submitting Score", 1000);
    app.advance(1240);
    const float h = notice->data["boxHeight"];
    EXPECT_FLOAT_EQ(notice->y, h / 2 - 2);
    app.advance(100);  // 1340: leaving
    EXPECT_LT(notice->y, h / 2 - 2);
    EXPECT_FALSE(notice->isRemoved());
    app.advance(200);  // 1540
    EXPECT_TRUE(notice->isRemoved());
}

TEST_F(ToastTest, SideDirectionsEndFlushWithTheirEdge) {
    auto left = toasts.show("NEW RANK:\n#1,234", 2500, "left");
    auto right = toasts.show("hello", 0, "right");
    auto other = toasts.show("hello", 0, "sideways");
    const float lw = left->data["boxWidth"], rw = right->data["boxWidth"];
    EXPECT_FLOAT_EQ(left->x, 720 + lw / 2);
    EXPECT_FLOAT_EQ(right->x, -rw / 2);
    app.advance(300);
    EXPECT_FLOAT_EQ(left->x, 720 - lw / 2);
    EXPECT_FLOAT_EQ(left->y, 50);
    EXPECT_FLOAT_EQ(right->x, rw / 2);
    EXPECT_FLOAT_EQ(right->y, 75);
    EXPECT_FLOAT_EQ(other->x, 360);  // any other direction comes down
    EXPECT_EQ(toasts.made(), 3);
}

TEST_F(ToastTest, TapWhileSlidingInRemovesAtOnce) {
    auto notice = toasts.show("Error - No internet available", 2500);
    app.advance(100);
    app.tap(*notice);
    EXPECT_TRUE(notice->isRemoved());
    app.advance(3000);  // the pending leave finds nothing to do
}

TEST_F(ToastTest, RankPopupOpensLeaderboardsOnlyWhenTheMachineIsFree) {
    int opened = 0;
    toasts.openLeaderboards = [&] { ++opened; };
    auto& vars = app->scenes().variables();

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
    EXPECT_FLOAT_EQ(float(longOne->data["boxWidth"]), 400);
    EXPECT_GT(float(longOne->data["boxHeight"]), 2 * float(shortOne->data["boxHeight"]));
}

}  // namespace
}  // namespace game
