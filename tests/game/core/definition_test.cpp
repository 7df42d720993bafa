/*
 * Loads slot machine folders made of four JSON files and checks what comes out: a stage, notices,
 * a log and a definition. Most tests start from the tiny machine, spoil or change one part of it,
 * load it, and compare the result. A file that cannot be used stops the load with one notice,
 * while a bad entry inside a usable file is logged, replaced by a harmless value and loading goes
 * on. The shipped machine is loaded as it stands, so its icon numbers and bet values are pinned
 * here too. The tests share no state: each builds or loads its own machine.
 */
#include "game/core/definition.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include "game/utilities/colors.h"
#include "support/tiny_machine.h"

namespace {

using game::core::Json;
using game::core::loadDefinition;
using game::core::LoadStage;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// One way to spoil one file of an otherwise good machine, with the stage and the single notice it
// must lead to. Missing and malformed are separate cases because the winning combos give a
// different notice for each.
struct FileCase {
    const char* file;
    const char* content;  // nullptr: the file is missing
    LoadStage stage;
    const char* notice;
};

// Holds no state: the test body makes a fresh folder for each case, so one broken file cannot leak
// into the next case.
class BrokenFile : public ::testing::TestWithParam<FileCase> {};

// The whole tiny machine is written first, so the case's own file is the one fault in the folder.
// ElementsAre with one element also fails when a second notice follows, which proves that loading
// stopped there.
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

// A file can be refused although it parses: an object whose reelData list is empty counts as
// missing reel data. The notice for the odds says oddsData.json while the file on disk is
// odds.json, so the two strings differ on purpose of the expectation and must be changed
// separately.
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
                 "oddsData.json MISSING"}),
    [](const ::testing::TestParamInfo<FileCase>& info) {
        // "reeldata_missing", "reeldata_malformed6": the file, and the case's place when it is
        // there but unusable.
        std::string name = info.param.file;
        // Test names may hold letters, digits and underscores, so the name is cut at the dot:
        // "reeldata.json" becomes "reeldata". The index keeps names unique, since reeldata.json
        // has two malformed cases, at places 5 and 6 counted from 0; with equal names googletest
        // would refuse the suite.
        name = name.substr(0, name.find('.'));
        return name + (info.param.content ? "_malformed" + std::to_string(info.index) : "_missing");
    });

// Three files are gone but one notice comes back, so the winning combos are read before the reel
// data and the odds, and nothing after the first failure is reported.
TEST(Load, StopsAtTheFirstMissingFileInLoadOrder) {
    core_test::MachineFolder folder;
    folder.writeTiny();
    folder.remove("winningcombos.json");
    folder.remove("reeldata.json");
    folder.remove("odds.json");
    EXPECT_THAT(loadDefinition(folder.path()).notices, ElementsAre("winningcombos.json MISSING"));
}

// The file is removed after the folder is written, so a second read would show up as the notice
// "machinedata.json MISSING". The already parsed data passed as second argument has to be enough
// for a ready machine.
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

// These two faults give notices, yet the load still ends ready: a notice alone does not mean that
// the machine was refused. Callers have to ask ready() as well.
TEST(Load, ShortPayTableAndTooFewColoursAreReportedAndLoadingGoesOn) {
    Json combos = core_test::tinyWinningCombos();
    combos["winAmounts"].erase(combos["winAmounts"].size() - 1);  // icon 9 has no row
    combos["paylineColors"] = {"red", "gold"};                    // 3 paylines
    const auto load = core_test::loadTiny(core_test::tinyReelData(), combos);
    EXPECT_THAT(load.notices, ElementsAre("not enough values in winningcombos.json",
                                          "Not enuogh paylineColors in winningcombos.json"));
    ASSERT_TRUE(load.ready());
    // The last icon has lost its pay row; its minimum run is 0, which stands for no paying run,
    // and the list still has an entry for it.
    EXPECT_EQ(load.definition.derived.minComboForPayout.back(), 0);
    const auto& lines = load.definition.winningCombos;
    EXPECT_TRUE(game::core::paylineColor(lines, 2).has_value());
    EXPECT_FALSE(game::core::paylineColor(lines, 3).has_value());
}

// The unspoilt tiny machine must load without a notice or a log line, which lets the other tests
// put down whatever they find there to their own change.
TEST(Load, DerivedValues) {
    const auto load = core_test::loadTiny();
    ASSERT_TRUE(load.ready());
    EXPECT_THAT(load.notices, IsEmpty());
    EXPECT_THAT(load.log, IsEmpty());
    const auto& d = load.definition.derived;
    EXPECT_EQ(d.reelColumns, 5);
    EXPECT_EQ(d.reelRows, 3);
    EXPECT_DOUBLE_EQ(d.cellHeight, 130);
    // An icon four rows tall takes four cells of 130, so 520.
    EXPECT_DOUBLE_EQ(load.definition.tallIconSpacing(4), 520);
    EXPECT_DOUBLE_EQ(d.maxWin, 500);
    // One entry per icon, icon 1 at index 0: icon 3 pays from a single symbol, icons 4 to 6 need
    // five, and 0 marks icons 7 to 9 as having no paying run.
    EXPECT_THAT(d.minComboForPayout, ElementsAre(3, 3, 1, 5, 5, 5, 0, 0, 0));
    EXPECT_EQ(d.fiveWildsIcon, 4);  // the first wild that is not a wild spread
    EXPECT_EQ(d.minigameIcon, 9);
}

// Spoils many entries at once and expects a ready machine without notices: each fault is
// neutralised on its own and leaves a log line, and none of them hides another.
TEST(Load, BadEntriesAreLoggedAndNeutralised) {
    Json combos = core_test::tinyWinningCombos();
    // The double braces make the fourth entry a JSON object, {"x": 1}, and not a nested list. The
    // first entry that is not zero is the text in third place, hence the minimum run of 3 expected
    // below.
    combos["winAmounts"][0] = {0, 0, "five", {{"x", 1}}, 100};
    combos["winAmounts"][1] = "not a row";
    combos["paylines"][1] = {1, 2, 3, 4, 16};  // cell 16 is outside a 5 x 3 grid
    combos["paylines"][2] = {11, 12, 13};      // too short
    combos["paylineColors"][0] = "notacolour";
    Json reels = core_test::tinyReelData();
    reels["reelIcons"][2]["special"] = 7;  // neither "" nor an object
    // The tiny machine has 9 icons, so a column that claims to draw from 40 is cut to 9; otherwise
    // a draw could name an icon that does not exist.
    reels["reelData"][4]["maxReelNumber"] = 40;
    const auto load = core_test::loadTiny(reels, combos);
    ASSERT_TRUE(load.ready());
    EXPECT_THAT(load.notices, IsEmpty());
    const auto& def = load.definition;

    // Text and object entries count for the minimum run but not for maxWin.
    EXPECT_EQ(def.derived.minComboForPayout[0], 3);
    // A row that is not a list is treated like a row that pays nothing.
    EXPECT_EQ(def.derived.minComboForPayout[1], 0);
    // The first two pay rows have just been replaced and hold no number above 100, so the 500
    // comes from a later row.
    EXPECT_DOUBLE_EQ(def.derived.maxWin, 500);
    // Refused paylines stay in the list, marked invalid, so later lines keep their numbers. Code
    // that walks the paylines has to look at the flag.
    EXPECT_FALSE(def.winningCombos.paylines[1].valid);
    EXPECT_FALSE(def.winningCombos.paylines[2].valid);
    EXPECT_TRUE(def.winningCombos.paylines[0].valid);
    EXPECT_EQ(def.icon(3).special, nullptr);
    EXPECT_EQ(def.reelData.reelData[4].maxReelNumber, 9);
    // An unknown colour name falls back to blueviolet; the line still has a colour, unlike a line
    // past the end of the colour list.
    EXPECT_EQ(game::core::paylineColor(def.winningCombos, 1), game::colors::newColor("blueviolet"));

    // Looks for a piece of text in the log lines, so the tests do not depend on the full wording.
    // The messages count from 1 while the JSON indices above count from 0: winAmounts[1] is row 2
    // and reelData[4] is column 5.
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

// Of the five entries two survive. Icon 99 does not exist, {1, 2} is too short for five columns
// and "row" is not a list, while the six-icon entry is kept and cut to its first five.
TEST(Load, ForcedCombosWithBadIconsAreLeftOut) {
    Json odds = core_test::tinyOdds();
    odds["forcedCombos"] = {{1, 2, 3, 4, 5}, {1, 2, 99, 4, 5}, {1, 2}, "row", {9, 9, 9, 9, 9, 1}};
    const auto load =
        core_test::loadTiny(core_test::tinyReelData(), core_test::tinyWinningCombos(), odds);
    ASSERT_TRUE(load.ready());
    EXPECT_THAT(load.definition.oddsData.forcedCombos,
                ElementsAre(ElementsAre(1, 2, 3, 4, 5), ElementsAre(9, 9, 9, 9, 9)));
    // Three lines for the three entries that were left out.
    EXPECT_EQ(std::count_if(
                  load.log.begin(), load.log.end(),
                  [](const std::string& l) { return l.find("forced combo") != std::string::npos; }),
              3);
}

// The shipped machine as a designer laid it out: loads cleanly and keeps the reel sheet's
// numbering and the rules other parts rely on.
TEST(ShippedMachine, LoadsCleanlyWithTheReelSheetNumbering) {
    // Reads the machine the game ships with, so an edit to its JSON files that renumbers icons or
    // breaks an entry fails here.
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

    // Icons without a special have a null pointer, so code must test it before reading a member.
    for (int plain : {1, 2, 3, 4, 5}) EXPECT_EQ(def.icon(plain).special, nullptr) << plain;
    EXPECT_TRUE(def.icon(6).special->wild);
    // An absent multiplier becomes 0, which fails the comparison instead of throwing.
    EXPECT_DOUBLE_EQ(def.icon(6).special->multiplier.value_or(0), 2);
    EXPECT_TRUE(def.icon(7).special->wildSpread);
    EXPECT_TRUE(def.icon(8).special->scatter);
    // The text still holds its placeholders after loading; whoever shows it has to put the numbers
    // in.
    EXPECT_THAT(def.icon(8).special->text, HasSubstr("SCATTER_ICONS_NEEDED"));
    EXPECT_THAT(def.icon(8).special->text, HasSubstr("SCATTER_FREE_SPINS"));
    EXPECT_TRUE(def.icon(9).special->bonus);
    EXPECT_TRUE(def.icon(10).special->wild);
    // This icon is taller than the three visible rows, so it can never be seen whole at rest.
    EXPECT_EQ(def.icon(10).rowsTall, 4);
    EXPECT_TRUE(def.icon(11).special->minigame && def.icon(11).special->rotateIcon);
    EXPECT_TRUE(def.icon(12).special->diamonds);
    EXPECT_TRUE(def.icon(13).special->diamondChest);
    // Icons 6 and 10 are both wild; the first one counts.
    EXPECT_EQ(def.derived.fiveWildsIcon, 6);
    EXPECT_EQ(def.derived.minigameIcon, 11);

    // A column draws from icons 1 up to its own maxReelNumber, so the weights of icons beyond that
    // do not count for it. The sum is therefore taken column by column.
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

// A number outside its sane range is taken as the nearest bound, with a log line, so no typo
// stalls the reels, charges for a win or gives a free-spin series that never ends.
struct RangeCase {
    // Puts one value at one place in one file and names the number the loaded definition must then
    // hold. The reader returns double, so whole and fractional settings go through the same
    // comparison.
    const char* file;
    // A JSON pointer counts list places from 0, while icon() counts from 1: /reelIcons/3 is read
    // back as icon 4.
    const char* pointer;
    Json value;
    double (*read)(const game::core::MachineDefinition&);
    double expected;
};

// Stateless like BrokenFile; the folder is made anew for each case.
class OutOfRange : public ::testing::TestWithParam<RangeCase> {};

// Rewrites just the file that the case names, so the others stay as the tiny machine has them. The
// load must stay ready: an odd number is corrected, not refused.
TEST_P(OutOfRange, IsTakenAsTheNearestBoundAndLogged) {
    const RangeCase& c = GetParam();
    core_test::MachineFolder folder;
    folder.writeTiny();
    // The two arrays run in parallel, so their order must match. A case with a file name that is
    // not listed would change nothing.
    Json files[] = {core_test::tinyMachineData(), core_test::tinyReelData(),
                    core_test::tinyWinningCombos(), core_test::tinyOdds()};
    const char* names[] = {"machinedata.json", "reeldata.json", "winningcombos.json", "odds.json"};
    for (int i = 0; i < 4; ++i) {
        if (std::string(names[i]) != c.file) continue;
        // This lookup creates a member that is not there, so a misspelt pointer adds a new value
        // instead of failing at this line.
        files[i][Json::json_pointer(c.pointer)] = c.value;
        folder.write(names[i], files[i]);
    }
    const auto load = loadDefinition(folder.path());
    ASSERT_TRUE(load.ready());
    EXPECT_DOUBLE_EQ(c.read(load.definition), c.expected);
    // The log line has to begin with the file name, so a designer can see which file to correct.
    EXPECT_TRUE(std::any_of(load.log.begin(), load.log.end(), [&](const std::string& line) {
        return line.find(c.file) == 0;
    })) << ::testing::PrintToString(load.log);
}

// Plain functions that each read back one setting. The cases store them as function pointers, so
// they cannot capture anything.
double freeSpinsAward(const game::core::MachineDefinition& d) {
    return d.machineData.reels.freeSpinsFromScatters;
}
double spinLength(const game::core::MachineDefinition& d) {
    return d.machineData.reels.spinLength;
}
double stopGap(const game::core::MachineDefinition& d) {
    return d.machineData.reels.lengthBetweenReelsStop;
}
double periodicMinigame(const game::core::MachineDefinition& d) {
    return d.machineData.reels.miniGameAfterXSpins;
}
double forced(const game::core::MachineDefinition& d) {
    return d.oddsData.forcedResultPercentage;
}
double speed(const game::core::MachineDefinition& d) {
    return d.reelData.data.speed;
}
double bounce(const game::core::MachineDefinition& d) {
    return d.reelData.data.bounceTime;
}
double firstWeight(const game::core::MachineDefinition& d) {
    return d.icon(1).odds;
}
// The first index is the icon and the second the run length, both from 0: this is the pay for five
// of icon 1.
double firstRowFive(const game::core::MachineDefinition& d) {
    return d.winningCombos.winAmounts[0][4].amount;
}
// The fallback of -1 tells a lost multiplier from one that was raised to 0, which is what the case
// expects.
double wildMultiplier(const game::core::MachineDefinition& d) {
    return d.icon(4).special->multiplier.value_or(-1);
}
// Reads the front of the list after loading, where the -100 put in first place must not turn up.
double lowestBet(const game::core::MachineDefinition& d) {
    return d.machineData.betValues.front();
}

// The value 2.5 lies inside the allowed range, but free spins are whole, so it is taken as 2 and
// logged like the others.
INSTANTIATE_TEST_SUITE_P(
    Load, OutOfRange,
    ::testing::Values(
        RangeCase{"machinedata.json", "/reels/freeSpinsFromScatters", 1e9, freeSpinsAward, 100},
        RangeCase{"machinedata.json", "/reels/freeSpinsFromScatters", -3, freeSpinsAward, 0},
        RangeCase{"machinedata.json", "/reels/freeSpinsFromScatters", 2.5, freeSpinsAward, 2},
        RangeCase{"machinedata.json", "/reels/spinLength", 1e12, spinLength, 20000},
        RangeCase{"machinedata.json", "/reels/spinLength", -5, spinLength, 0},
        RangeCase{"machinedata.json", "/reels/lengthBetweenReelsStop", 1e9, stopGap, 5000},
        RangeCase{"machinedata.json", "/reels/miniGameAfterXSpins", -1, periodicMinigame, 0},
        RangeCase{"machinedata.json", "/betAmounts/values/0", -100, lowestBet, 10},
        RangeCase{"odds.json", "/forcedResultPercentage", 3, forced, 1},
        RangeCase{"odds.json", "/forcedResultPercentage", -0.5, forced, 0},
        RangeCase{"reeldata.json", "/data/speed", 0, speed, 1},
        RangeCase{"reeldata.json", "/data/speed", 1e6, speed, 85},
        RangeCase{"reeldata.json", "/data/bounceTime", 1e9, bounce, 2000},
        RangeCase{"reeldata.json", "/reelIcons/0/odds", 1e9, firstWeight, 1e6},
        RangeCase{"reeldata.json", "/reelIcons/3/special/multiplier", -2, wildMultiplier, 0},
        RangeCase{"winningcombos.json", "/winAmounts/0/4", -100, firstRowFive, 0}),
    [](const ::testing::TestParamInfo<RangeCase>& info) {
        // "reels_spinLength_1e12", "betAmounts_values_0_minus100": the member and the value.
        std::string name;
        // Builds the name from the pointer and the value: /forcedResultPercentage with -0.5 gives
        // "forcedResultPercentage_minus0point5". The minus and the point are spelt out because
        // test names cannot hold them.
        std::string value = info.param.value.dump();
        // A whole number stored as double is written with ".0", which would end in "point0";
        // cutting it turns "1000000.0" into "1000000".
        if (value.ends_with(".0")) value.resize(value.size() - 2);
        for (const char c : std::string(info.param.pointer).substr(1) + "/" + value) {
            // The cast matters because isalnum is undefined for a negative char.
            if (std::isalnum(static_cast<unsigned char>(c)))
                name += c;
            else if (c == '/')
                name += '_';
            else if (c == '-')
                name += "minus";
            else if (c == '.')
                name += "point";
        }
        return name;
    });

// A column whose weights leave no whole number to draw (a total below 2) cannot be played: the
// reel data is refused with its notice instead of playing icon 1 for ever.
TEST(Load, AColumnThatCannotBeDrawnRefusesTheReelData) {
    // A named change to a fresh copy of the tiny reel data.
    struct Case {
        const char* name;
        void (*change)(Json&);
    };
    const Case cases[] = {
        {"every weight zero",
         [](Json& reels) {
             for (Json& icon : reels["reelIcons"]) icon["odds"] = 0;
         }},
        {"every weight negative",
         [](Json& reels) {
             for (Json& icon : reels["reelIcons"]) icon["odds"] = -4;
         }},
        {"one column of total weight 1",
         [](Json& reels) {
             // Column 3 can then draw icon 1 alone, with weight 1, so its total is 1. The other
             // columns draw from more icons, which shows that a single bad column refuses the
             // whole file.
             reels["reelIcons"][0]["odds"] = 1;
             reels["reelData"][2]["maxReelNumber"] = 1;
         }},
    };
    for (const Case& c : cases) {
        // Adds the name of the case to a failure message, since the three cases share one loop.
        SCOPED_TRACE(c.name);
        // Taken anew in each round, so the changes of one case do not carry over to the next.
        Json reels = core_test::tinyReelData();
        c.change(reels);
        const auto load = core_test::loadTiny(reels);
        EXPECT_EQ(load.stage, LoadStage::noReelData);
        // The notice is the same as for an absent file; the log line checked below is what tells
        // the real cause.
        EXPECT_THAT(load.notices, ElementsAre("reeldata.json MISSING"));
        EXPECT_TRUE(std::any_of(load.log.begin(), load.log.end(), [](const std::string& line) {
            return line.find("at least 2 is needed") != std::string::npos;
        }));
    }
}
