#include <gtest/gtest.h>

#include "engine/widgets/text_field.h"
#include "game/scenes/menu.h"
#include "game/scenes/myprofile.h"
#include "game/scenes/screens_fixture.h"

namespace game::scenes::testing {
namespace {

using ScreensLook = ScreensTest;

// Every screen over the machine, as people see it. With $ORVANTI_SCREENS_DIR set, the frames
// are written there (the README's screenshots).
TEST_F(ScreensLook, EveryScreenOverTheMachine) {
    startScreens();
    store().username = "Nova Starling";
    store().avatar = 23;
    store().betAmount = game::Credits(25);

    ASSERT_TRUE(open(kMenuScene));
    app().advance(600);  // slid in
    snapshot("menu");
    const engine::Pixels menu = app().capture();
    // The panel's gold left edge at the open position, the machine still seen at the left.
    const engine::Color edge = menu.at(296, 700);
    EXPECT_GT(edge.r, 0.6f);
    EXPECT_GT(edge.r, edge.b + 0.2f);

    ASSERT_TRUE(open(kSettingsScene));
    snapshot("settings");
    ASSERT_TRUE(open(kPayInfoScene));
    snapshot("payinfo");
    ASSERT_TRUE(open(kPaylinesScene));
    snapshot("paylines");
    ASSERT_TRUE(open(kProfileScene));
    auto* profile = overlay<ProfileScene>();
    ASSERT_NE(profile, nullptr);
    profile->field()->focus();
    app().frames(1);
    snapshot("myprofile");
}

}  // namespace
}  // namespace game::scenes::testing
