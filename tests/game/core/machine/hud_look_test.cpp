#include <gtest/gtest.h>

#include <cstdlib>

#include "support/hud_fixture.h"

namespace game::core::testing {
namespace {

using HudLook = HudFixture;

// The HUD over the machine's background, as a picture people can look at. Written to
// $ORVANTI_HUD_SCREENSHOT when set.
TEST_F(HudLook, RendersOverTheMachine) {
    store().credits = Credits(48250);
    store().betAmount = Credits(50);
    store().diamonds.totalDiamonds = 1100;
    auto background = app_->display().newImage(nullptr, "machines/ostrel/images/bg.png", 360, 640);
    app_->display().stage().sendToBack(*background);
    build();
    state_.number.amountWon = 750;
    hud_->updateTextFields();
    app_.frames(2);
    const engine::Pixels shot = app_.capture();
    ASSERT_FALSE(shot.empty());
    if (const char* path = std::getenv("ORVANTI_HUD_SCREENSHOT")) shot.savePng(path);

    // The spin button's magenta face, the diamond bar's blue fill, the white credits.
    const engine::Color spin = shot.at(490, 1060);
    EXPECT_GT(spin.r, 0.6f);
    EXPECT_GT(spin.r, spin.g + 0.2f);
    const engine::Color bar = shot.at(300, 62);
    EXPECT_GT(bar.b, 0.7f);
    EXPECT_GT(bar.b, bar.r + 0.2f);
}

}  // namespace
}  // namespace game::core::testing
