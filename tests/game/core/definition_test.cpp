#include "game/core/definition.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "support/tiny_machine.h"

namespace {

using game::core::Json;
using game::core::loadDefinition;
using game::core::LoadStage;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

struct FileCase {
    const char* file;
    const char* content;  // nullptr: the file is missing
    LoadStage stage;
    const char* notice;
};

class BrokenFile : public ::testing::TestWithParam<FileCase> {};

TEST_P(BrokenFile, ShowsExactlyItsNoticeAndStops) {
    const FileCase& c = GetParam();
    core_test::MachineFolder folder;
    folder.writeTiny();
    if (c.content)
        folder.write(c.file, std::string(c.content));
    else
        folder.remove(c.file);

    const auto load = loadDefinition(folder.path());
    EXPECT_THAT(load.notices, ElementsAre(c.notice));
    EXPECT_EQ(load.stage, c.stage);
    EXPECT_FALSE(load.ready());
}

INSTANTIATE_TEST_SUITE_P(
    Load, BrokenFile,
    ::testing::Values(
        FileCase{"machinedata.json", nullptr, LoadStage::noMachineData, "machinedata.json MISSING"},
        FileCase{"machinedata.json", "{\"reels\": ", LoadStage::noMachineData,
                 "machinedata.json MISSING"},
        FileCase{"winningcombos.json", nullptr, LoadStage::noWinningCombos,
                 "winningcombos.json MISSING"},
        FileCase{"winningcombos.json", "{\"paylines\": [[1, 2,", LoadStage::noWinningCombos,
                 "winningcombos.json not correct syntax"},
        FileCase{"reeldata.json", nullptr, LoadStage::noReelData, "reeldata.json MISSING"},
        FileCase{"reeldata.json", "not json", LoadStage::noReelData, "reeldata.json MISSING"},
        FileCase{"reeldata.json", "{\"reelData\": []}", LoadStage::noReelData,
                 "reeldata.json MISSING"},
        FileCase{"odds.json", nullptr, LoadStage::noOddsData, "oddsData.json MISSING"},
        FileCase{"odds.json", "{\"forcedCombos\": [", LoadStage::noOddsData,
                 "oddsData.json MISSING"}));

TEST(Load, StopsAtTheFirstMissingFileInLoadOrder) {
    core_test::MachineFolder folder;
    folder.writeTiny();
    folder.remove("winningcombos.json");
    folder.remove("reeldata.json");
    folder.remove("odds.json");
    EXPECT_THAT(loadDefinition(folder.path()).notices, ElementsAre("winningcombos.json MISSING"));
}

TEST(Load, UsesStartupMachineDataWithoutReadingTheFileAgain) {
    core_test::MachineFolder folder;
    folder.writeTiny();
    folder.remove("machinedata.json");
    std::vector<std::string> log;
    auto fromStartup = game::core::parseMachineData(core_test::tinyMachineData(), log);
    const auto load = loadDefinition(folder.path(), fromStartup);
    EXPECT_THAT(load.notices, IsEmpty());
    EXPECT_TRUE(load.ready());
}

TEST(Load, ShortPayTableAndTooFewColoursAreReportedAndLoadingGoesOn) {
    Json combos = core_test::tinyWinningCombos();
    combos["winAmounts"].erase(combos["winAmounts"].size() - 1);  // icon 9 has no row
    combos["paylineColors"] = {"red", "gold"};                    // 3 paylines
    const auto load = core_test::loadTiny(core_test::tinyReelData(), combos);
    EXPECT_THAT(load.notices, ElementsAre("not enough values in winningcombos.json",
                                          "Not enuogh paylineColors in winningcombos.json"));
    ASSERT_TRUE(load.ready());
    EXPECT_EQ(load.definition.derived.minComboForPayout.back(), 0);
    const auto& lines = load.definition.winningCombos;
    EXPECT_TRUE(game::core::paylineColor(lines, 2).has_value());
    EXPECT_FALSE(game::core::paylineColor(lines, 3).has_value());
}

TEST(Load, DerivedValues) {
    const auto load = core_test::loadTiny();
    ASSERT_TRUE(load.ready());
    EXPECT_THAT(load.notices, IsEmpty());
    EXPECT_THAT(load.log, IsEmpty());
    const auto& d = load.definition.derived;
    EXPECT_EQ(d.reelColumns, 5);
    EXPECT_EQ(d.reelRows, 3);
    EXPECT_DOUBLE_EQ(d.cellHeight, 130);
    EXPECT_DOUBLE_EQ(load.definition.tallIconSpacing(4), 520);
    EXPECT_DOUBLE_EQ(d.maxWin, 500);
    EXPECT_THAT(d.minComboForPayout, ElementsAre(3, 3, 1, 5, 5, 5, 0, 0, 0));
    EXPECT_EQ(d.fiveWildsIcon, 4);  // the first wild that is not a wild spread
    EXPECT_EQ(d.minigameIcon, 9);
}

TEST(Load, BadEntriesAreLoggedAndNeutralised) {
    Json combos = core_test::tinyWinningCombos();
    combos["winAmounts"][0] = {0, 0, "five", {{"x", 1}}, 100};
    combos["winAmounts"][1] = "not a row";
    combos["paylines"][1] = {1, 2, 3, 4, 16};  // cell 16 is outside a 5 x 3 grid
    combos["paylines"][2] = {11, 12, 13};      // too short
    combos["paylineColors"][0] = "notacolour";
    Json reels = core_test::tinyReelData();
    reels["reelIcons"][2]["special"] = 7;  // neither "" nor an object
    reels["reelData"][4]["maxReelNumber"] = 40;
    const auto load = core_test::loadTiny(reels, combos);
    ASSERT_TRUE(load.ready());
    EXPECT_THAT(load.notices, IsEmpty());
    const auto& def = load.definition;

    // Text and object entries count for the minimum run but not for maxWin.
    EXPECT_EQ(def.derived.minComboForPayout[0], 3);
    EXPECT_EQ(def.derived.minComboForPayout[1], 0);
    EXPECT_DOUBLE_EQ(def.derived.maxWin, 500);
    EXPECT_FALSE(def.winningCombos.paylines[1].valid);
    EXPECT_FALSE(def.winningCombos.paylines[2].valid);
    EXPECT_TRUE(def.winningCombos.paylines[0].valid);
    EXPECT_EQ(def.icon(3).special, nullptr);
    EXPECT_EQ(def.reelData.reelData[4].maxReelNumber, 9);
    EXPECT_EQ(game::core::paylineColor(def.winningCombos, 1), game::colors::newColor("blueviolet"));

    auto logged = [&](const std::string& part) {
        return std::any_of(load.log.begin(), load.log.end(), [&](const std::string& line) {
            return line.find(part) != std::string::npos;
        });
    };
    EXPECT_TRUE(logged("\"five\", not a number"));
    EXPECT_TRUE(logged("row 2 is not a list"));
    EXPECT_TRUE(logged("names cell 16, outside the grid"));
    EXPECT_TRUE(logged("payline 3 does not name one cell per column"));
    EXPECT_TRUE(logged("\"notacolour\" is not a colour name"));
    EXPECT_TRUE(logged("icon 3 has a special that is not an object"));
    EXPECT_TRUE(logged("column 5 maxReelNumber 40 taken as 9"));
}

TEST(Load, ForcedCombosWithBadIconsAreLeftOut) {
    Json odds = core_test::tinyOdds();
    odds["forcedCombos"] = {{1, 2, 3, 4, 5}, {1, 2, 99, 4, 5}, {1, 2}, "row", {9, 9, 9, 9, 9, 1}};
    const auto load =
        core_test::loadTiny(core_test::tinyReelData(), core_test::tinyWinningCombos(), odds);
    ASSERT_TRUE(load.ready());
    EXPECT_THAT(load.definition.oddsData.forcedCombos,
                ElementsAre(ElementsAre(1, 2, 3, 4, 5), ElementsAre(9, 9, 9, 9, 9)));
    EXPECT_EQ(std::count_if(
                  load.log.begin(), load.log.end(),
                  [](const std::string& l) { return l.find("forced combo") != std::string::npos; }),
              3);
}

// The shipped machine as a designer laid it out: loads cleanly and keeps the reel sheet's
// numbering and the rules other parts rely on.
TEST(ShippedMachine, LoadsCleanlyWithTheReelSheetNumbering) {
    const auto load = loadDefinition(core_test::shippedMachine());
    ASSERT_TRUE(load.ready());
    EXPECT_THAT(load.notices, IsEmpty());
    EXPECT_THAT(load.log, IsEmpty());
    const auto& def = load.definition;
    EXPECT_EQ(def.derived.reelColumns, 5);
    EXPECT_EQ(def.derived.reelRows, 3);
    ASSERT_EQ(def.iconCount(), 13);
    EXPECT_EQ(def.winningCombos.paylines.size(), 20u);
    EXPECT_EQ(def.winningCombos.paylineColors.size(), 20u);
    EXPECT_EQ(def.winningCombos.winAmounts.size(), 13u);

    for (int plain : {1, 2, 3, 4, 5}) EXPECT_EQ(def.icon(plain).special, nullptr) << plain;
    EXPECT_TRUE(def.icon(6).special->wild);
    EXPECT_DOUBLE_EQ(def.icon(6).special->multiplier.value_or(0), 2);
    EXPECT_TRUE(def.icon(7).special->wildSpread);
    EXPECT_TRUE(def.icon(8).special->scatter);
    EXPECT_THAT(def.icon(8).special->text, HasSubstr("SCATTER_ICONS_NEEDED"));
    EXPECT_THAT(def.icon(8).special->text, HasSubstr("SCATTER_FREE_SPINS"));
    EXPECT_TRUE(def.icon(9).special->bonus);
    EXPECT_TRUE(def.icon(10).special->wild);
    EXPECT_EQ(def.icon(10).rowsTall, 4);
    EXPECT_TRUE(def.icon(11).special->minigame && def.icon(11).special->rotateIcon);
    EXPECT_TRUE(def.icon(12).special->diamonds);
    EXPECT_TRUE(def.icon(13).special->diamondChest);
    EXPECT_EQ(def.derived.fiveWildsIcon, 6);
    EXPECT_EQ(def.derived.minigameIcon, 11);

    for (const auto& column : def.reelData.reelData) {
        long long total = 0;
        for (int i = 1; i <= column.maxReelNumber; ++i) total += def.icon(i).odds;
        EXPECT_GE(total, 2);
    }
    const auto& m = def.machineData;
    EXPECT_THAT(m.betValues, ElementsAre(5, 10, 25, 50, 100, 250, 500, 1000, 2500, 5000));
    EXPECT_DOUBLE_EQ(m.levelsNeededToNextBet, 5);
    EXPECT_THAT(m.minigames,
                ElementsAre("select_card", "vertical_wheel", "pharaoh_chest", "cut_rope"));
    EXPECT_THAT(m.leaderboardButtons, ElementsAre("Daily", "Weekly", "Monthly", "All Time"));
    EXPECT_GE(m.reels.scatterIconsNeeded, 1);
    EXPECT_TRUE(m.payoutMode == "show" || m.payoutMode == "count");
}

}  // namespace
