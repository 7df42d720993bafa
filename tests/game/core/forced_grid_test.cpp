#include "game/core/forced_grid.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/core/rules/selection.h"
#include "support/machine_scene.h"

// A grid a developer forces: refused when it does not fit the machine or outside debug mode;
// otherwise the next paid spin lands it cell for cell and the rules of play pay and follow it.
namespace game::core::testing {
namespace {

using ::testing::HasSubstr;

class ForcedGridTest : public MachineTest {
  protected:
    // The icon numbers at rest, by grid position.
    std::vector<int> landedIcons() {
        std::vector<int> icons;
        for (const ResultIcon& icon : state().tables.tmpReelIcons) icons.push_back(icon.value);
        return icons;
    }
};

TEST_F(ForcedGridTest, IconsThatDoNotFitTheMachineAreRefused) {
    start();
    globals().isDebug = true;
    const int cells = definition().derived.reelRows * definition().derived.reelColumns;
    const std::string beyond = std::to_string(definition().iconCount() + 1);
    const std::string ones = [&] {
        std::string text = "1";
        for (int i = 1; i < cells - 1; ++i) text += ",1";
        return text;
    }();
    struct Case {
        std::string text;
        std::string error;
    };
    for (const Case& c : std::vector<Case>{
             {ones, "not " + std::to_string(cells - 1)},
             {ones + ",1,1", "not " + std::to_string(cells + 1)},
             {ones + ",0", "icon 0 at position " + std::to_string(cells)},
             {beyond + "," + ones, "icon " + beyond + " at position 1 is not on this machine"},
             {ones + ",-2", "icon -2"},
             {ones + ",two", "\"two\" is not an icon number"},
         }) {
        EXPECT_THAT(forceNextGrid(c.text), HasSubstr(c.error)) << c.text;
        EXPECT_FALSE(state().tables.forcedGrid.armed()) << c.text;
    }
    EXPECT_EQ(forceNextGrid(ones + " 1"), "");
    EXPECT_TRUE(state().tables.forcedGrid.armed());
}

TEST_F(ForcedGridTest, OnlyInDebugMode) {
    start();
    globals().isDebug = false;
    EXPECT_THAT(forceNextGrid("1,1,1,1,1,1,1,1,1,1,1,1,1,1,1"), HasSubstr("debug mode"));
    EXPECT_FALSE(state().tables.forcedGrid.armed());
}

TEST_F(ForcedGridTest, TheNextPaidSpinLandsItAndPaysByTheRules) {
    // Only three icons 1 in a row pay: twice the bet.
    MachineOptions options;
    options.winningCombos = [](Json& combos) {
        for (Json& row : combos["winAmounts"])
            for (Json& entry : row) entry = 0;
        combos["winAmounts"][0] = Json::array({0, 0, 2, 0, 0});
    };
    start(options);
    ASSERT_EQ(definition().derived.reelColumns, 5);
    ASSERT_EQ(definition().derived.reelRows, 3);
    globals().isDebug = true;
    // The top row runs 1 1 1 from the left; nothing else runs three of icon 1.
    const std::vector<int> icons{1, 1, 1, 2, 3, 2, 3, 4, 5, 4, 3, 4, 5, 3, 2};
    ASSERT_EQ(forceNextGrid("1 1 1 2 3  2 3 4 5 4  3 4 5 3 2"), "");

    const double bet = store().betAmount.toDouble();
    const double before = credits();
    ASSERT_TRUE(tapSpin());
    ASSERT_TRUE(runUntilIdle());
    EXPECT_EQ(landedIcons(), icons);
    EXPECT_EQ(state().number.amountWon, 2 * bet);
    EXPECT_EQ(credits(), before - bet + 2 * bet);
    EXPECT_FALSE(state().tables.forcedGrid.armed()) << "used once";
}

TEST_F(ForcedGridTest, ScattersOfAForcedGridWinTheFreeSpinsWhichDrawByTheOdds) {
    MachineOptions options;
    options.machineData = [](Json& data) { data["reels"]["freeSpinsFromScatters"] = 2; };
    start(options);
    globals().isDebug = true;
    const int scatter = lastScatterIcon(definition());
    ASSERT_GT(scatter, 0);
    const int needed = definition().machineData.reels.scatterIconsNeeded;
    ASSERT_GE(needed, 1);
    // The scatters on the middle row from the left, plain icons 1 to 5 round the rest.
    const int columns = definition().derived.reelColumns;
    const int cells = columns * definition().derived.reelRows;
    ASSERT_LE(needed, columns);
    std::vector<int> icons;
    std::string text;
    for (int p = 1; p <= cells; ++p) {
        const bool middle = p > columns && p <= columns + needed;
        icons.push_back(middle ? scatter : (p % 5) + 1);
        text += std::to_string(icons.back()) + ",";
    }
    ASSERT_EQ(forceNextGrid(text), "");
    ASSERT_TRUE(tapSpin());
    ASSERT_TRUE(runUntil([&] { return app().app().scenes().overlayName() == "scenes/freespins"; }));
    EXPECT_EQ(landedIcons(), icons);
    EXPECT_EQ(static_cast<double>(device().freeSpins), 2);
    // Every spin of the series draws its own grid: the forced one is gone.
    std::vector<ResultGrid> drawn;
    auto recording = scene()->events().on<SpinStarted>(
        [&](const SpinStarted&) { drawn.push_back(state().tables.reelCombos); });
    ASSERT_TRUE(runUntilIdle(120000));
    EXPECT_GE(drawn.size(), 2u);
    EXPECT_FALSE(state().tables.forcedGrid.armed());
}

TEST(ForcedGrid, AFreeSpinLeavesItArmedForTheNextPaidSpin) {
    ForcedGrid forced;
    std::string error;
    MachineDefinition definition;
    definition.derived.reelRows = 2;
    definition.derived.reelColumns = 2;
    definition.reelData.reelIcons.resize(4);
    ASSERT_TRUE(forced.arm(definition, std::vector<int>{1, 2, 3, 4}, error)) << error;
    EXPECT_FALSE(forced.take(true));
    const auto grid = forced.take(false);
    ASSERT_TRUE(grid);
    // Grid row 1 is the bottom row at rest.
    EXPECT_EQ(grid->at(1, 1), 3);
    EXPECT_EQ(grid->at(1, 2), 4);
    EXPECT_EQ(grid->at(2, 1), 1);
    EXPECT_EQ(grid->at(2, 2), 2);
    EXPECT_FALSE(forced.take(false));
}

}  // namespace
}  // namespace game::core::testing
