/*
 * Drives the slot machine scene through whole player actions (start, tap, back key, sound intents)
 * and checks what is on screen, in the shared state and in the stored records. Most tests follow
 * one path: start the scene, optionally fix the grid with `landGrid`, tap spin, then step the app
 * until a condition holds or the machine is idle. Options must be filled in before `start`, and
 * counters in the store are set after it but before the tap that reads them. The parameterised
 * suite covers the broken machine files, one notice set per case.
 */
#include <gtest/gtest.h>

#include "engine/events/event_bus.h"
#include "game/core/rules/visible_grid.h"
#include "support/machine_scene.h"

namespace game::core::testing {
namespace {

using SceneTest = MachineTest;

TEST_F(SceneTest, BuildsTheMachineInItsLayerOrder) {
    start();
    ASSERT_NE(scene(), nullptr);
    EXPECT_EQ(levelPath(), "ostrel");
    EXPECT_EQ(mainSceneGroup(), scene()->viewPtr());
    EXPECT_EQ(state().number.reelColumns, 5);
    EXPECT_EQ(state().number.reelRows, 3);

    // Layers are compared as pointers, so the test pins both the objects and their back-to-front
    // order: the reel window lies above the background and below the buttons, and the big win
    // group covers everything. A new layer in the scene's view has to be added to the list below
    // at its own place.
    const auto& layers = scene()->view().children();
    const Groups& groups = state().groups;
    const std::vector<std::shared_ptr<engine::DisplayObject>> expected = {
        scene()->backgroundImage(), reels().window(),   groups.buttonGroup,
        groups.textFieldsGroup,     groups.topBarGroup, groups.bigWin};
    // Fatal, because the loop indexes `layers` by the length of `expected`.
    ASSERT_EQ(layers.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(layers[i], expected[i]) << i;

    EXPECT_EQ(reels().window()->x, 0);
    EXPECT_EQ(reels().window()->y, definition().reelData.data.reelLocationY);
    EXPECT_EQ(reels().window()->width, 720);
    // The badges group exists from the load on, inside the reel window above the reels.
    ASSERT_NE(groups.bonusesGroup, nullptr);
    EXPECT_EQ(groups.bonusesGroup->parent(), reels().window().get());
    EXPECT_EQ(reels().window()->children().back(), groups.bonusesGroup);
    EXPECT_NE(button("spinButton"), nullptr);
    EXPECT_TRUE(noticesOnScreen().empty());
}

// Before any spin each column holds four pictures, none with a filter. Slot 2 sits at the top of
// the window: slot 1 is at y = -s, one cell above it, and slots 2 to 4 at 0, s and 2s. The
// recorded icon value 0 marks a picture that belongs to no result.
TEST_F(SceneTest, RestsSharpWithFillersInEverySlot) {
    start();
    const double s = definition().derived.cellHeight;
    for (int column = 1; column <= columns(); ++column) {
        for (int slot = 1; slot <= 4; ++slot) {
            auto picture = reels().pictureAt(column, slot);
            ASSERT_NE(picture, nullptr);
            EXPECT_EQ(picture->filter.kind, engine::FilterKind::none);
            EXPECT_FLOAT_EQ(picture->y, static_cast<float>((slot - 2) * s));
            EXPECT_EQ(state().tables.reelImages[column - 1][slot - 1].value, 0) << "a filler";
        }
    }
}

// Each broken or missing machine file shows exactly its notice, the app keeps running, and a
// machine without reels never takes a bet.
struct BrokenFile {
    // Doubles as the test's name suffix, so it may hold only letters, digits and underscores and
    // must be unique in the suite.
    const char* name;
    MachineOptions options;
    // False where the machine data must be absent from the globals after the start. True asserts
    // nothing about it.
    bool startupHasMachineData;
    // The complete list in order, compared letter for letter with the notices on screen.
    std::vector<std::string> notices;
    // Whether the scene still builds its reels. The pay table and colour cases do, so there a tap
    // may start a real spin and cost a bet.
    bool reelsBuilt;
};

class BrokenFileTest : public MachineTest, public ::testing::WithParamInterface<BrokenFile> {};

TEST_P(BrokenFileTest, ShowsExactlyItsNotice) {
    const BrokenFile& c = GetParam();
    start(c.options);
    if (!c.startupHasMachineData) {
        ASSERT_FALSE(globals().machineData.has_value());
    }
    // Gives the notices a second to appear before the list is compared.
    app().advance(1000);
    EXPECT_EQ(noticesOnScreen(), c.notices);
    EXPECT_EQ(scene()->reels() != nullptr, c.reelsBuilt);

    // The tap is made in every case. Six seconds later the machine must be at rest, and without
    // reels the credits must be untouched.
    const double before = credits();
    tapSpin();
    app().advance(6000);
    EXPECT_FALSE(state().boolean.areReelsSpinning);
    if (!c.reelsBuilt) {
        EXPECT_EQ(credits(), before);
    }
    EXPECT_EQ(noticesOnScreen(), c.notices) << "shown once";
}

// An entry without a value stands for a file that is not there, unlike an entry with text, which
// replaces its content.
MachineOptions without(const std::string& file) {
    MachineOptions o;
    o.files[file] = std::nullopt;
    return o;
}
MachineOptions replaced(const std::string& file, const std::string& text) {
    MachineOptions o;
    o.files[file] = text;
    return o;
}
// Drops the last row of the pay table, leaving valid JSON with one row too few.
MachineOptions shortPayTable() {
    MachineOptions o;
    o.winningCombos = [](Json& combos) {
        combos["winAmounts"].erase(combos["winAmounts"].size() - 1);
    };
    return o;
}
// Leaves two colours, fewer than the machine's paylines need; the file is still well formed.
MachineOptions fewColours() {
    MachineOptions o;
    o.winningCombos = [](Json& combos) { combos["paylineColors"] = Json::array({"red", "gold"}); };
    return o;
}

// Unparsable machine data gives the same notice as a missing file, while unparsable winning combos
// have a notice of their own. The last two cases change readable files, so the machine reports the
// shortage and still builds its reels.
INSTANTIATE_TEST_SUITE_P(
    Files, BrokenFileTest,
    ::testing::Values(
        BrokenFile{"machinedataMissing",
                   without("machinedata.json"),
                   false,
                   {"machinedata.json MISSING"},
                   false},
        BrokenFile{"machinedataGarbled",
                   replaced("machinedata.json", "{\"reels\": "),
                   false,
                   {"machinedata.json MISSING"},
                   false},
        BrokenFile{"winningcombosMissing",
                   without("winningcombos.json"),
                   true,
                   {"winningcombos.json MISSING"},
                   false},
        BrokenFile{"winningcombosGarbled",
                   replaced("winningcombos.json", "{\"paylines\": [1,"),
                   true,
                   {"winningcombos.json not correct syntax"},
                   false},
        BrokenFile{
            "reeldataMissing", without("reeldata.json"), true, {"reeldata.json MISSING"}, false},
        BrokenFile{"oddsMissing", without("odds.json"), true, {"oddsData.json MISSING"}, false},
        BrokenFile{"payTableShort",
                   shortPayTable(),
                   true,
                   {"not enough values in winningcombos.json"},
                   true},
        BrokenFile{"fewColours",
                   fewColours(),
                   true,
                   {"Not enuogh paylineColors in winningcombos.json"},
                   true}),
    [](const ::testing::TestParamInfo<BrokenFile>& info) { return info.param.name; });

// Names are matched exactly: "Mute" differs from the known "mute" only by its capital and must do
// nothing, and so must the empty intent. Flags and numbers are copied before the dispatch, and the
// store is compared through its JSON form, which covers every field written there.
TEST_F(SceneTest, UnknownCoreListenerIntentChangesNothing) {
    start();
    const Boolean flags = state().boolean;
    const Number numbers = state().number;
    const std::string onTop = soundButtonOnTop();
    const float masterVolume = app()->audio().masterVolume();
    const Json storeBefore = records::toJson(store());
    for (const char* intent : {"dance", "", "Mute", "ODDS"})
        app()->events().dispatch("coreListener", intent);
    app().frames(2);
    EXPECT_EQ(state().boolean, flags);
    EXPECT_EQ(state().number, numbers);
    EXPECT_EQ(soundButtonOnTop(), onTop);
    EXPECT_EQ(app()->audio().masterVolume(), masterVolume);
    EXPECT_EQ(records::toJson(store()), storeBefore);
}

TEST_F(SceneTest, SoundOffAtStartShowsTheMuteButtonFromTheFirstFrame) {
    MachineOptions options;
    options.soundOff = true;
    start(options);
    EXPECT_EQ(soundButtonOnTop(), "soundButtonMute");
    EXPECT_EQ(app()->audio().masterVolume(), 0);
}

TEST_F(SceneTest, SoundIntentsRaiseTheMatchingButton) {
    start();
    EXPECT_EQ(soundButtonOnTop(), "soundButton");
    app()->events().dispatch("coreListener", "mute");
    EXPECT_EQ(soundButtonOnTop(), "soundButtonMute");
    app()->events().dispatch("coreListener", "unmute");
    EXPECT_EQ(soundButtonOnTop(), "soundButton");
}

TEST_F(SceneTest, SplashEndStartsTheAdWrapper) {
    start();
    std::vector<engine::AppEvent> seen;
    // Records each event and returns an empty answer. `seen` is declared first, so it outlives the
    // listener that holds a reference to it.
    auto listening = app()->events().addListener("adListener", [&](const engine::AppEvent& e) {
        seen.push_back(e);
        return engine::AppEventAnswer{};
    });
    scene()->onSplashSceneHide();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].intent, "init");
    ASSERT_TRUE(seen[0].params.contains("adType"));
    EXPECT_FALSE(seen[0].params["adType"].get<std::string>().empty());
}

// A spin from tap to release lands the drawn grid as the evaluation reads it: grid row 1 on
// the bottom row, a tall icon covering the cells below it.
TEST_F(SceneTest, ASpinLandsItsGridAndReleasesTheMachine) {
    start();
    const std::vector<std::vector<std::vector<int>>> grids = {
        {{1, 2, 3, 4, 5}, {2, 3, 4, 5, 1}, {3, 4, 5, 1, 2}},
        {{4, 4, 4, 4, 4}, {12, 1, 13, 2, 3}, {5, 10, 2, 10, 1}},  // pillars on the top row
        {{2, 10, 3, 1, 4}, {1, 5, 10, 2, 3}, {3, 3, 3, 3, 3}},    // pillars lower down
    };
    // All three grids run on one machine without a restart, so each spin also has to clear what
    // the previous one left, and the spin count is read afresh each round.
    for (const auto& rows : grids) {
        landGrid(rows);
        const int64_t spinsBefore = spins();
        ASSERT_TRUE(tapSpin());
        EXPECT_TRUE(state().boolean.areReelsSpinning);
        EXPECT_TRUE(app()->scenes().variables().get<bool>("areReelsSpinning"));
        // Stops as soon as the fifth reel has landed. Waiting for idle here would let the win
        // display run before the pictures' alpha is checked.
        ASSERT_TRUE(runUntil([&] { return state().number.stoppedReels == 5; }));
        // At rest, before the win display: under a pillar the cells are invisible stand-ins
        // carrying its value.
        for (int column = 1; column <= columns(); ++column) {
            // Slot 1 lies above the window, so only the three visible slots are checked.
            for (int slot = 2; slot <= 4; ++slot) {
                const ResultIcon& icon = state().tables.reelImages[column - 1][slot - 1];
                // A covered cell repeats the pillar's value 10 but is one row tall; the pillar's
                // own picture has the same value and must stay opaque.
                const bool covered = icon.value == 10 && icon.rowsTall == 1;
                EXPECT_EQ(reels().pictureAt(column, slot)->alpha, covered ? 0.0f : 1.0f)
                    << "column " << column << " slot " << slot;
            }
        }
        ASSERT_TRUE(runUntilIdle());
        EXPECT_EQ(spins(), spinsBefore + 1);
        // The fallback is true, so a variable that was never set fails the check instead of
        // passing for a finished spin.
        EXPECT_FALSE(app()->scenes().variables().get<bool>("areReelsSpinning", true));

        // The resting cells are worked out again from the drawn grid and compared with what the
        // scene stored. The list runs row by row, five cells to a row: index 7 is column 7 % 5 + 1
        // = 3.
        const std::vector<ResultIcon> expected =
            restingCells(definition(), state().tables.reelCombos);
        const auto& landed = state().tables.tmpReelIcons;
        ASSERT_EQ(landed.size(), expected.size());
        for (size_t j = 0; j < landed.size(); ++j) {
            EXPECT_EQ(landed[j].value, expected[j].value) << "grid position " << j + 1;
            EXPECT_EQ(landed[j].column, static_cast<int>(j % 5) + 1);
        }
    }
    // The records were saved at the end of the spin.
    auto saved = loadsave::loadTable(records::kStoreFile);
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ((*saved)["stats"]["spins"], spins());
}

// No grid is fixed here, so the scene draws its own. The result is random, and only its shape and
// that each cell holds an icon number of at least 1 are checked.
TEST_F(SceneTest, TheDrawnGridComesFromTheSelector) {
    start();
    ASSERT_TRUE(tapSpin());
    ASSERT_TRUE(runUntilIdle());
    const ResultGrid& grid = state().tables.reelCombos;
    ASSERT_EQ(grid.rows(), 3);
    ASSERT_EQ(grid.columns(), 5);
    for (int row = 1; row <= 3; ++row)
        for (int column = 1; column <= 5; ++column) EXPECT_GE(grid.at(row, column), 1);
}

// Every N-th spin opens a minigame; leaving it with the back key pays nothing and the spin
// still ends, with the spin count up by 2 (the spin and the minigame).
TEST_F(SceneTest, ThePeriodicMinigameOpensAndTheSpinStillEnds) {
    start();
    const int every = definition().machineData.reels.miniGameAfterXSpins;
    // Zero would switch the periodic minigame off and turn the counters below into -1.
    ASSERT_GT(every, 0);
    // One short of the trigger, so the next spin is the N-th. With N = 10 the count goes from 9 to
    // 10 for the spin and to 11 for the minigame, which is the `every + 1` expected at the end.
    store().stats.spins = every - 1;
    store().stats.paidSpins = every - 1;
    ASSERT_TRUE(tapSpin());
    ASSERT_TRUE(runUntil([&] { return state().boolean.isInMinigame; }));
    app().advance(1000);
    app().pressKey("back");
    ASSERT_TRUE(runUntilIdle());
    EXPECT_FALSE(state().boolean.areReelsSpinning);
    EXPECT_FALSE(state().boolean.isInMinigame);
    EXPECT_EQ(spins(), every + 1);
}

// With `miniGameAfterXSpins` 0 no spin count opens a minigame, and each spin counts once.
TEST_F(SceneTest, NoPeriodicMinigameWhenTheCountIsZero) {
    MachineOptions options;
    options.machineData = [](Json& data) { data["reels"]["miniGameAfterXSpins"] = 0; };
    start(options);
    landGrid({{1, 2, 3, 4, 5}, {2, 3, 4, 5, 1}, {4, 5, 1, 2, 3}});
    // The spins that follow are numbers 1, 10, 20 and 100. A minigame would add a second count, so
    // `before + 1` also shows that none opened.
    for (int64_t before : {0, 9, 19, 99}) {
        SCOPED_TRACE(before);
        store().stats.spins = before;
        ASSERT_TRUE(tapSpin());
        ASSERT_TRUE(runUntilIdle());
        EXPECT_FALSE(state().boolean.isInMinigame);
        EXPECT_EQ(spins(), before + 1);
    }
}

// A landed minigame icon and the every-N-th-spin trigger in the same spin: the icon's minigame
// runs inside the payout flow, then the end of the spin opens a second one. Each is left with
// the back key, any celebration of its prize is tapped away, and the machine comes back.
TEST_F(SceneTest, AMinigameIconOnThePeriodicSpinOpensTwoMinigames) {
    start();
    const int every = definition().machineData.reels.miniGameAfterXSpins;
    ASSERT_GT(every, 0);
    store().stats.spins = every - 1;
    store().stats.paidSpins = every - 1;
    // Icon 11 in the third column is the minigame icon. The other cells are those of the grid used
    // for a losing spin below.
    landGrid({{1, 2, 11, 4, 5}, {2, 3, 4, 5, 1}, {4, 5, 1, 2, 3}});
    ASSERT_TRUE(tapSpin());
    int opened = 0;
    const engine::Scene* lastMinigame = nullptr;
    // A limit of 120000 ms on the app's own clock. Running out of it does not fail by itself; the
    // expectations after the loop do.
    const double end = app().now() + 120000;
    while (app().now() < end) {
        app().frames(6);
        engine::SceneManager& scenes = app()->scenes();
        // `rfind` with position 0 matches only at the start of the name, so this tests for the
        // "minigames/" prefix.
        const bool minigameUp =
            scenes.overlayShown() && scenes.overlayName().rfind("minigames/", 0) == 0;
        // The scene's pointer tells a newly opened minigame from the one already left, so each is
        // counted once and gets one back key even if it stays up for several rounds.
        if (minigameUp && scenes.overlay() != lastMinigame) {
            lastMinigame = scenes.overlay();
            ++opened;
            app().advance(500);
            app().pressKey("back");
        } else if (scenes.overlayShown() && !minigameUp && !scenes.transitioning()) {
            app().tapAt(360, 640);  // a celebration of the prize
        }
        // Both conditions are needed: between the two minigames no overlay may be up while the
        // spin is still under way.
        if (!state().boolean.areReelsSpinning && !scenes.overlayShown()) break;
    }
    EXPECT_EQ(opened, 2);
    EXPECT_FALSE(state().boolean.areReelsSpinning);
    EXPECT_FALSE(state().boolean.isInMinigame);
    // Up by 2 from N - 1, the same as with a single minigame, although two were opened.
    EXPECT_EQ(spins(), every + 1);
}

// At rest after a losing spin the message line asks for another spin.
TEST_F(SceneTest, ALosingSpinLeavesTheInvitationToSpinAgain) {
    start();
    landGrid({{1, 2, 3, 4, 5}, {2, 3, 4, 5, 1}, {4, 5, 1, 2, 3}});
    ASSERT_TRUE(tapSpin());
    ASSERT_TRUE(runUntilIdle());
    // Stops the test if a changed pay table or payline makes this grid win, since the message
    // would then be a different one.
    ASSERT_EQ(state().number.amountWon, 0) << "the fixture grid must not win";
    auto message = scene()->hud()->textField("machineDataText");
    ASSERT_TRUE(message);
    EXPECT_EQ(message->text(), "no win spin again");
}

}  // namespace
}  // namespace game::core::testing
