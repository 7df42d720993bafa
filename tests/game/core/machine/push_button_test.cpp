/*
 * Exercises touch handling and face swapping on the HUD's spin button. Touches are aimed from the
 * button's content bounds, so the test does not depend on where the layout puts it. The pressed
 * state follows the finger, a spin starts on release over the button, and the face shown depends
 * on both the pressed state and the alternate switch.
 */
#include <gtest/gtest.h>

#include "support/hud_fixture.h"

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
    // Sliding 400 away leaves the button, which drops its pressed look at once, before the finger
    // lifts.
    app_.touch(engine::TouchPhase::moved, cx, cy - 400);
    EXPECT_FALSE(spin->isPressed());
    app_.touch(engine::TouchPhase::ended, cx, cy - 400);
    EXPECT_EQ(spinsStarted_, 0);  // dragged off: no tap

    app_.touch(engine::TouchPhase::began, cx, cy);
    // A drift of 5 stays on the button, so the release still counts as a tap.
    app_.touch(engine::TouchPhase::moved, cx + 5, cy + 5);
    EXPECT_TRUE(spin->isPressed());
    app_.touch(engine::TouchPhase::ended, cx + 5, cy + 5);
    EXPECT_FALSE(spin->isPressed());
    EXPECT_EQ(spinsStarted_, 1);
}

// The alternate faces stand in for the button's own, pressed and released alike.
TEST_F(PushButtons, AlternateFacesReplaceTheOwnWhileShown) {
    build();
    auto spin = hud_->button("spinButton");
    ASSERT_TRUE(spin);
    auto up = app_->display().newImage(nullptr, "images/spin-stop.png");
    auto down = app_->display().newImage(nullptr, "images/spin-stop-pushed.png");
    spin->setAlternateFaces(up, down);
    // Order: own normal, own pressed, alternate normal, alternate pressed. Exactly one is expected
    // to be visible at each step.
    auto shown = [&] {
        return std::vector<bool>{spin->normalImage()->isVisible, spin->pressedImage()->isVisible,
                                 up->isVisible, down->isVisible};
    };
    EXPECT_EQ(shown(), (std::vector<bool>{true, false, false, false}));
    spin->showAlternate(true);
    EXPECT_EQ(shown(), (std::vector<bool>{false, false, true, false}));
    const engine::RectF box = spin->contentBounds();
    app_.touch(engine::TouchPhase::began, box.x + box.w / 2, box.y + box.h / 2);
    EXPECT_EQ(shown(), (std::vector<bool>{false, false, false, true}));
    // Switching back in mid-press must keep the pressed state, so the own pressed face appears,
    // not the normal one.
    spin->showAlternate(false);
    EXPECT_EQ(shown(), (std::vector<bool>{false, true, false, false}));
    // A cancelled touch also lets go of the button and brings back its normal face.
    app_.touch(engine::TouchPhase::cancelled, box.x + box.w / 2, box.y + box.h / 2);
    EXPECT_EQ(shown(), (std::vector<bool>{true, false, false, false}));
}

}  // namespace
}  // namespace game::core::testing
