/*
 * Sends raw touch phases to the spin button and checks that its pressed state follows the finger,
 * while spinsStarted_ goes up only when the finger lifts on the button.
 */
#include <gtest/gtest.h>

#include "game/core/hud/hud_fixture.h"

namespace game::core::testing {
namespace {

using PushButtons = HudFixture;

TEST_F(PushButtons, PressedFrameWhileHeldAndATapOnlyWhenReleasedOnTheButton) {
    build();
    auto spin = hud_->button("spinButton");
    ASSERT_TRUE(spin);
    const engine::RectF box = spin->contentBounds();
    const float cx = box.x + box.w / 2, cy = box.y + box.h / 2;

    EXPECT_FALSE(spin->isPressed());
    app_.touch(engine::TouchPhase::began, cx, cy);
    EXPECT_TRUE(spin->isPressed());
    EXPECT_EQ(spinsStarted_, 0);  // the press alone does nothing
    // 400 up is well off the button, so the move alone clears the pressed state, before the finger
    // lifts.
    app_.touch(engine::TouchPhase::moved, cx, cy - 400);
    EXPECT_FALSE(spin->isPressed());
    app_.touch(engine::TouchPhase::ended, cx, cy - 400);
    EXPECT_EQ(spinsStarted_, 0);  // dragged off: no tap

    // A drift of 5 each way is still on the button, so the release counts as a tap.
    app_.touch(engine::TouchPhase::began, cx, cy);
    app_.touch(engine::TouchPhase::moved, cx + 5, cy + 5);
    EXPECT_TRUE(spin->isPressed());
    app_.touch(engine::TouchPhase::ended, cx + 5, cy + 5);
    EXPECT_FALSE(spin->isPressed());
    EXPECT_EQ(spinsStarted_, 1);
}

}  // namespace
}  // namespace game::core::testing
