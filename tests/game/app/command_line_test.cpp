/*
 * Feeds argument lists to the parser in memory and checks what comes back: either a filled set of
 * options or no options and an error text. Each test builds a list without a program name, parses
 * it and looks at the options only once they are known to exist. The tests go from a line that is
 * accepted in full, through the options with unusual value rules, to input that must be refused.
 * Refusals are checked by the text as well, since the user needs to learn which option was wrong.
 */
#include "game/app/command_line.h"

#include <gtest/gtest.h>

namespace {

using game::parseCommandLine;

TEST(CommandLine, EveryOption) {
    // Values are given both as the next argument and after an equals sign, as with --resources,
    // and switches without a value stand between them, so a parser that took one argument too many
    // or too few would upset the options that follow.
    const auto r = parseCommandLine(std::vector<std::string>{"--headless",
                                                             "--documents",
                                                             "/tmp/d",
                                                             "--resources=/tmp/r",
                                                             "--seed",
                                                             "42",
                                                             "--simulator",
                                                             "--frames",
                                                             "10",
                                                             "--autoplay",
                                                             "20",
                                                             "--screenshot",
                                                             "out.png",
                                                             "--odds",
                                                             "1000",
                                                             "--device-id",
                                                             "dev-1",
                                                             "--threads",
                                                             "4",
                                                             "--settings",
                                                             "s.json",
                                                             "--set",
                                                             "a=b",
                                                             "--set",
                                                             "c=d=e",
                                                             "--render-every-frame",
                                                             "--frame-stats",
                                                             "--virtual-time",
                                                             "--stay",
                                                             "--ledger",
                                                             "moves.csv"});
    // This has to be an ASSERT: the next line dereferences the options, which are empty after a
    // failed parse.
    ASSERT_TRUE(r.options) << r.error;
    const auto& o = *r.options;
    EXPECT_TRUE(o.headless && o.simulator && o.odds && o.renderEveryFrame && o.frameStats &&
                o.virtualTime && o.stay);
    EXPECT_EQ(o.documentsDir, "/tmp/d");
    EXPECT_EQ(o.resourcesDir, "/tmp/r");
    EXPECT_EQ(o.seed, 42u);
    EXPECT_EQ(o.frames, 10);
    EXPECT_EQ(o.autoplay, 20);
    EXPECT_EQ(o.screenshot, "out.png");
    // One option fills two fields: odds says that the mode was asked for, oddsSpins holds the
    // count behind it.
    EXPECT_EQ(o.oddsSpins, 1000);
    EXPECT_EQ(o.deviceId, "dev-1");
    EXPECT_EQ(o.threads, 4);
    EXPECT_EQ(o.settingsFile, "s.json");
    // A repeated --set adds to the list in order instead of replacing the earlier one. Each entry
    // is kept whole, so a value may itself contain an equals sign, as in c=d=e.
    EXPECT_EQ(o.settings, (std::vector<std::string>{"a=b", "c=d=e"}));
    EXPECT_EQ(o.ledger, "moves.csv");
}

TEST(CommandLine, OddsCountIsOptionalAndResourcesHaveADefault) {
    // The argument after --odds is another option, so it must not be taken as the count; it still
    // has to switch on headless itself.
    const auto r = parseCommandLine(std::vector<std::string>{"--odds", "--headless"});
    ASSERT_TRUE(r.options);
    EXPECT_TRUE(r.options->odds);
    // A missing count stays empty, which keeps it distinct from any number the user could type.
    EXPECT_FALSE(r.options->oddsSpins);
    EXPECT_TRUE(r.options->headless);
    EXPECT_FALSE(r.options->resourcesDir.empty());
}

TEST(CommandLine, ForceGridTakesOneListOrSeparateNumbers) {
    // The joined form is kept exactly as written, including the space after the comma.
    const auto joined =
        parseCommandLine(std::vector<std::string>{"--force-grid=1,2, 3", "--headless"});
    ASSERT_TRUE(joined.options) << joined.error;
    EXPECT_EQ(joined.options->forceGrid, "1,2, 3");
    EXPECT_TRUE(joined.options->headless);
    // Separate numbers are gathered until the next option and joined by single spaces. The
    // gathering must stop at --seed, or the seed would be lost.
    const auto apart =
        parseCommandLine(std::vector<std::string>{"--force-grid", "4", "5", "6", "--seed", "9"});
    ASSERT_TRUE(apart.options) << apart.error;
    EXPECT_EQ(apart.options->forceGrid, "4 5 6");
    EXPECT_EQ(apart.options->seed, 9u);
    // Three ways to fail: no value at all, a separator with no number, and a list with one entry
    // that is not a number.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"--force-grid"}, {"--force-grid", ","}, {"--force-grid", "1,x,3"}}) {
        const auto r = parseCommandLine(args);
        EXPECT_FALSE(r.options) << args.back();
        EXPECT_NE(r.error.find("--force-grid"), std::string::npos) << r.error;
    }
}

TEST(CommandLine, TapsArePointsOfTheScreenAtMoments) {
    // The form is x,y@milliseconds, in both ways of passing a value. The second tap sits on the
    // limits: a fractional x, y at 1280 and time 0 are all accepted.
    const auto ok = parseCommandLine(
        std::vector<std::string>{"--tap", "668,50@6000", "--tap=0.5,1280@0"});
    ASSERT_TRUE(ok.options) << ok.error;
    ASSERT_EQ(ok.options->taps.size(), 2u);
    EXPECT_EQ(ok.options->taps[0].x, 668);
    EXPECT_EQ(ok.options->taps[0].y, 50);
    EXPECT_EQ(ok.options->taps[0].atMs, 6000);
    EXPECT_EQ(ok.options->taps[1].x, 0.5f);
    // In turn: no time, the parts in the wrong order, x not a number, x below 0, x and then y
    // beyond the screen, a negative time, an empty time and an empty x. 1281 is refused where 1280
    // passed above, so the lower edge itself still counts as on the screen.
    for (const char* bad : {"668,50", "668@50,6000", "x,50@1", "-1,50@1", "721,50@1",
                            "10,1281@1", "10,10@-5", "10,10@", ",10@5"}) {
        const auto r = parseCommandLine(std::vector<std::string>{"--tap", bad});
        EXPECT_FALSE(r.options) << bad;
        EXPECT_NE(r.error.find("--tap"), std::string::npos) << r.error;
    }
}

TEST(CommandLine, BadInputIsRefused) {
    // The list covers an unknown option, missing values, values that are not numbers or are out of
    // range, a --set without an equals sign, a switch that is given a value, and a word that
    // belongs to no option.
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"--bogus"},
                                               {"--seed"},
                                               {"--seed", "x"},
                                               {"--frames", "-1"},
                                               {"--threads", "0"},
                                               {"--documents"},
                                               {"--set", "novalue"},
                                               {"--headless=1"},
                                               {"--ledger"},
                                               {"stray"}}) {
        const auto r = parseCommandLine(args);
        EXPECT_FALSE(r.options) << args.front();
        EXPECT_FALSE(r.error.empty());
    }
    EXPECT_NE(game::usage().find("--screenshot FILE"), std::string::npos);
    // A count that follows --odds is its count, and a wrong one says what is wrong with it.
    for (const char* count : {"0", "-3"}) {
        // -3 starts with a dash but is still read as the count, unlike --headless after --odds;
        // otherwise the user would be told of an unknown option instead of a bad number.
        const auto r = parseCommandLine(std::vector<std::string>{"--odds", count});
        EXPECT_FALSE(r.options) << count;
        EXPECT_NE(r.error.find("--odds needs a whole number of spins of at least 1"),
                  std::string::npos)
            << r.error;
    }
    // The form with an equals sign keeps the same lower limit of 1.
    EXPECT_FALSE(parseCommandLine(std::vector<std::string>{"--odds=0"}).options);
}

}  // namespace
