/*
 * Runs the developer panel over a live slot machine and checks what its switches, tabs and record
 * wipe do to the game. The switch tests arm a flag directly in the machine's developer state,
 * spin, and read the result grid; the other panel tests open the panel as an overlay and tap
 * through it. Panel and spin meet only in those shared flags and in the stored player record.
 * Debug mode has to be on before the panel opens, because it is then that the panel decides
 * whether to build its contents.
 */
#include "game/utilities/debugger.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "engine/input/input.h"
#include "engine/widgets/tab_bar.h"
#include "game/core/rules/selection.h"
#include "game/utilities/developer_log.h"
#include "game/utilities/loadsave.h"
#include "game/utilities/onscreenprint.h"
#include "game/utilities/records.h"
#include "support/machine_scene.h"
#include "support/screen_check.h"

namespace game::debugger {
namespace {

using core::testing::MachineOptions;

// Starts a machine with the debugger installed as its only extra feature and gives the tests short
// ways to the developer flags and the panel.
class DebuggerTest : public core::testing::MachineTest {
  protected:
    void SetUp() override {
        MachineOptions options;
        options.features = {install};
        start(options);
        // Set after start(), so a test can still turn it off again before it opens the panel.
        globals().isDebug = true;
    }
    core::DeveloperFlags& flags() { return state().developer; }
    // Returns null if the overlay is refused or if the overlay shown is not the debugger, so
    // callers assert the pointer first. The level path tells the panel which machine's files to
    // use; an unknown one gives a panel without contents.
    DebuggerScene* open(const std::string& levelPath = "ostrel") {
        engine::SceneParams params;
        params.set("levelPath", levelPath);
        if (!scene()->services().overlays.show(kName, params)) return nullptr;
        return dynamic_cast<DebuggerScene*>(app().app().scenes().overlay());
    }
};

// Each switch, armed in the panel, shapes the spin that follows and is cleared by it.
class DebuggerSwitchTest : public DebuggerTest, public ::testing::WithParamInterface<DevSwitch> {};

TEST_P(DebuggerSwitchTest, ShapesTheNextSpinAndIsClearedByIt) {
    const DevSwitch which = GetParam();
    const int cols = columns();
    // Taken before the switch is armed, so that the level-up case compares with the level before
    // anything was changed.
    const int level = store().level;
    ASSERT_TRUE(toggle(which, flags(), store()));
    ASSERT_TRUE(isArmed(which, flags()));
    ASSERT_TRUE(tapSpin());
    // The flag is already down when tapSpin() returns, with no time advanced here: starting the
    // spin uses it up, so it cannot shape a second one.
    EXPECT_FALSE(isArmed(which, flags()));
    // Rows and columns count from 1, with the row first: at(2, c) walks along the second row.
    const core::ResultGrid& grid = state().tables.reelCombos;
    // An icon without special properties has nothing to look into, so the pointer is tested before
    // the scatter flag is read.
    auto isScatter = [&](int icon) {
        return definition().icon(icon).special && definition().icon(icon).special->scatter;
    };
    switch (which) {
        case DevSwitch::minigame:
            EXPECT_EQ(grid.at(1, 1), definition().derived.minigameIcon);
            break;
        case DevSwitch::fiveRow:
            for (int c = 1; c <= cols; ++c) EXPECT_EQ(grid.at(2, c), 1) << c;
            break;
        case DevSwitch::megaWin:
            for (int c = 1; c <= cols; ++c)
                EXPECT_EQ(grid.at(2, c), core::megaWinIcon(definition())) << c;
            break;
        case DevSwitch::freeSpins:
            for (int c = 1; c < cols; ++c) EXPECT_TRUE(isScatter(grid.at(3, c))) << c;
            break;
        case DevSwitch::levelUp:
            // The level does not rise with the tap itself but later in the play that follows, so
            // the test runs on until it does, for 20000 ms at most.
            EXPECT_TRUE(runUntil([&] { return store().level > level; }, 20000));
            break;
        case DevSwitch::giftPopup:
            break;
    }
}

INSTANTIATE_TEST_SUITE_P(Switches, DebuggerSwitchTest,
                         ::testing::Values(DevSwitch::minigame, DevSwitch::fiveRow,
                                           DevSwitch::megaWin, DevSwitch::freeSpins,
                                           DevSwitch::levelUp),
                         [](const ::testing::TestParamInfo<DevSwitch>& info) -> std::string {
                             // GoogleTest would otherwise number the cases; with these names a
                             // failing switch can be told from the test's name. Such names must be
                             // unique and may hold only letters, digits and underscores.
                             switch (info.param) {
                                 case DevSwitch::minigame: return "minigame";
                                 case DevSwitch::fiveRow: return "fiveRow";
                                 case DevSwitch::giftPopup: return "giftPopup";
                                 case DevSwitch::freeSpins: return "freeSpins";
                                 case DevSwitch::megaWin: return "megaWin";
                                 case DevSwitch::levelUp: return "levelUp";
                             }
                             return "unknown";
                         });

TEST_F(DebuggerTest, TappingASwitchTwiceDisarmsItAndLevelUpFillsTheDiamondBar) {
    DebuggerScene* panel = open();
    ASSERT_TRUE(panel);
    ASSERT_TRUE(panel->built());
    // The row number is both the index into switchRows() and the argument of the panel's taps, so
    // the two must keep the same order.
    for (size_t row = 0; row < switchRows().size(); ++row) {
        const DevSwitch which = switchRows()[row].which;
        panel->tapSwitch(row);
        EXPECT_TRUE(isArmed(which, flags()));
        EXPECT_EQ(panel->status(row)->text(), "Enabled");
        panel->tapSwitch(row);
        EXPECT_FALSE(isArmed(which, flags()));
        EXPECT_EQ(panel->status(row)->text(), "Disabled");
    }
    // Arming the level-up switch fills the diamond bar at once. Disarming clears the flag but does
    // not take the diamonds back, so the filled value is still there after the loop.
    EXPECT_DOUBLE_EQ(store().diamonds.totalDiamonds, kLevelUpDiamonds);
}

TEST_F(DebuggerTest, WipeLeavesLoadableDefaultRecords) {
    // Values far from the defaults, so that a wipe without effect would be noticed.
    store().credits = Credits(123456);
    store().level = 17;
    ASSERT_TRUE(wipePlayerRecord());
    const auto stored = loadsave::loadTable("gamestore.json");
    ASSERT_TRUE(stored);
    // The file is read back through the same reader that loads a player, which shows that the
    // wiped record is a valid one and not just an empty file.
    const auto reread = records::readPlayer(*stored, 0, globals().random());
    EXPECT_EQ(reread.credits, Credits(1000));
    EXPECT_EQ(reread.level, 1);
    // The record in memory is reset too; otherwise the next save would bring the old level back.
    EXPECT_EQ(store().level, 1);
    EXPECT_FALSE(reread.username.empty());
}

TEST_F(DebuggerTest, MissingFileLeavesCloseAndTheBackKey) {
    DebuggerScene* panel = open("nosuchmachine");  // no machine files at all
    ASSERT_TRUE(panel);
    EXPECT_FALSE(panel->built());
    // The tab bar exists even though the contents could not be built. Without it the player would
    // have no button to leave the panel.
    ASSERT_TRUE(panel->tabs());
    panel->tabs()->tapTab(5);
    // Time for the overlay to finish closing before it is looked for.
    app().advance(600);
    EXPECT_FALSE(app().app().scenes().overlayShown());

    // Opened afresh, because the first half closed it with the tab and the back key has to be
    // tried on its own.
    panel = open("nosuchmachine");
    ASSERT_TRUE(panel);
    engine::KeyEvent back{"back", engine::KeyPhase::down, true};
    app().app().input().key(back);
    back.phase = engine::KeyPhase::up;
    app().app().input().key(back);
    app().advance(600);
    EXPECT_FALSE(app().app().scenes().overlayShown());
}

// Each tab of the panel over the machine (the README's pictures): every tab draws its own page,
// with no missing picture.
TEST_F(DebuggerTest, EveryTabDrawsItsOwnPage) {
    app().advance(300);
    // The machine without the panel is the first picture to compare with, so the first tab must
    // differ from the bare game.
    engine::Pixels previous = app().capture();
    DebuggerScene* panel = open();
    ASSERT_TRUE(panel);
    app().advance(600);
    const char* names[] = {"debugger-storetable", "debugger-specials", "debugger-info",
                           "debugger-ads"};
    // Only the first four tabs are pages. Tab 4 opens the on-screen log and tab 5 closes the
    // panel.
    for (int tab = 0; tab < 4; ++tab) {
        panel->tabs()->tapTab(tab);
        app().advance(300);
        const engine::Pixels page = app().capture();
        screen_check::keep(page, names[tab]);
        // The page body, below the tab bar and above the bottom row.
        EXPECT_GT(screen_check::changed(previous, page, {0, 200, 720, 800}), 0.01)
            << names[tab] << " looks like what was there before it";
        // Each page is compared with the one before it, so a tab that leaves the old page standing
        // fails.
        previous = page;
    }
}

// Debug mode switched on after start-up (the profile's user name) had no on-screen log loaded:
// the Print tab loads it and opens it.
TEST_F(DebuggerTest, PrintTabLoadsTheOnScreenLog) {
    installOnScreenLogHooks(globals().hooks);
    // Installing the hooks does not create the log; it comes into being only with the tap below.
    ASSERT_EQ(onScreenLog(), nullptr);
    DebuggerScene* panel = open();
    ASSERT_TRUE(panel);
    panel->tabs()->tapTab(4);
    ASSERT_NE(onScreenLog(), nullptr);
    EXPECT_TRUE(onScreenLog()->isOpen());
    // Printed after the tap, so it can be listed only if the print hook reaches the newly loaded
    // log.
    utility::print("a line after the log was loaded");
    app().advance(600);
    EXPECT_GT(onScreenLog()->listedLines(), 0u);
    // The loaded log goes while the app is still there.
    onScreenLog()->hide();
    // Installing the hooks anew releases the loaded log, so none is left for the tests that
    // follow.
    installOnScreenLogHooks(globals().hooks);
    EXPECT_EQ(onScreenLog(), nullptr);
}

// The sign-in overlay is reached from the panel's Specials tab: it takes the panel's place.
TEST_F(DebuggerTest, SpecialsOpenTheSignInOverlay) {
    DebuggerScene* panel = open();
    ASSERT_TRUE(panel);
    panel->tabs()->tapTab(1);
    app().advance(100);
    // The button is found by the label in its data. Children whose data is not a JSON object are
    // passed over first, because value() throws on them.
    std::shared_ptr<engine::DisplayObject> signIn;
    for (const auto& child : panel->group(1)->children())
        if (child->data.is_object() && child->data.value("label", "") == "Facebook Sign-in")
            signIn = child;
    ASSERT_TRUE(signIn);
    app().tap(*signIn);
    app().advance(800);
    ASSERT_TRUE(app().app().scenes().overlayShown());
    EXPECT_EQ(app().app().scenes().overlayName(), "scenes/facebooklogin");
}

TEST_F(DebuggerTest, BuildsNothingOutsideDebugMode) {
    globals().isDebug = false;
    // The overlay still opens but stays bare: unlike the case of missing machine files, there is
    // no tab bar either.
    DebuggerScene* panel = open();
    ASSERT_TRUE(panel);
    EXPECT_FALSE(panel->built());
    EXPECT_FALSE(panel->tabs());
}

}  // namespace
}  // namespace game::debugger
