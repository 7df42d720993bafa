/*
 * Feeds lists of arguments to parseCommandLine and checks the result, which carries either the
 * options or an error text. One long command line shows that values land in their fields, a short
 * one shows what happens when the count of --odds is left out, and a table of malformed lines must
 * give no options and a non-empty error. The lists start with the first real argument, without a
 * program name in front.
 */
#include "game/app/command_line.h"

#include <gtest/gtest.h>

namespace {

using game::parseCommandLine;

TEST(CommandLine, EveryOption) {
    // Values are given in both spellings, as the next argument (--documents /tmp/d) and after an
    // equals sign (--resources=/tmp/r).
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
                                                             "--ledger",
                                                             "moves.csv"});
    // An ASSERT, because the next line dereferences the optional; on failure it prints the
    // parser's own error.
    ASSERT_TRUE(r.options) << r.error;
    const auto& o = *r.options;
    EXPECT_TRUE(o.headless && o.simulator && o.odds && o.renderEveryFrame && o.frameStats);
    EXPECT_EQ(o.documentsDir, "/tmp/d");
    EXPECT_EQ(o.resourcesDir, "/tmp/r");
    EXPECT_EQ(o.seed, 42u);
    EXPECT_EQ(o.frames, 10);
    EXPECT_EQ(o.autoplay, 20);
    EXPECT_EQ(o.screenshot, "out.png");
    // The switch and its count are separate fields: "--odds 1000" sets odds to true and oddsSpins
    // to 1000.
    EXPECT_EQ(o.oddsSpins, 1000);
    EXPECT_EQ(o.deviceId, "dev-1");
    EXPECT_EQ(o.threads, 4);
    EXPECT_EQ(o.settingsFile, "s.json");
    // A repeated --set adds to the list in order. Entries are kept unsplit, so "c=d=e" still has
    // its second equals sign.
    EXPECT_EQ(o.settings, (std::vector<std::string>{"a=b", "c=d=e"}));
    EXPECT_EQ(o.ledger, "moves.csv");
}

TEST(CommandLine, OddsCountIsOptionalAndResourcesHaveADefault) {
    // --headless stands where a count could be. It has to be read as the next option, leaving
    // oddsSpins empty and headless set.
    const auto r = parseCommandLine(std::vector<std::string>{"--odds", "--headless"});
    ASSERT_TRUE(r.options);
    EXPECT_TRUE(r.options->odds);
    EXPECT_FALSE(r.options->oddsSpins);
    EXPECT_TRUE(r.options->headless);
    EXPECT_FALSE(r.options->resourcesDir.empty());
}

TEST(CommandLine, BadInputIsRefused) {
    // The rows cover an unknown option, values that are absent, not a number or out of range (-1
    // frames, 0 threads), a --set without an equals sign, a value for a switch that takes none,
    // and a bare word.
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
        // "-3" starts with a dash like an option, yet it must be reported as a bad count, whereas
        // --headless after --odds is accepted.
        const auto r = parseCommandLine(std::vector<std::string>{"--odds", count});
        EXPECT_FALSE(r.options) << count;
        EXPECT_NE(r.error.find("--odds needs a whole number of spins of at least 1"),
                  std::string::npos)
            << r.error;
    }
    // The lower bound of 1 holds for the equals spelling too.
    EXPECT_FALSE(parseCommandLine(std::vector<std::string>{"--odds=0"}).options);
}

}  // namespace
