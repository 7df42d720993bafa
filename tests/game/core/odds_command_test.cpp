// The odds command (--odds): the report and the designer figures it prints, as text and JSON.
#include "game/core/odds_command.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "support/tiny_machine.h"

namespace {

using game::core::Json;
using ::testing::HasSubstr;

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

TEST(OddsCommand, PrintsTheReportAndTheDesignerFigures) {
    core_test::MachineFolder folder;  // cleans up <temp>/<test>/, resources included
    const auto resources = folder.path().parent_path() / "resources";
    core_test::MachineFolder::writeInto(resources / "machines" / "tiny");
    // With minigames, so their prizes (played in chunks on the threads) are in the comparison.
    Json machine = core_test::tinyMachineData();
    machine["minigames"] = {"select_card", "vertical_wheel", "pharaoh_chest"};
    machine["reels"]["miniGameAfterXSpins"] = 50;
    std::ofstream(resources / "machines" / "tiny" / "machinedata.json") << machine.dump();

    game::core::OddsCommandOptions options;
    options.resources = resources;
    options.levelPath = "tiny";
    options.spins = 5000;
    options.seed = 9;
    auto run = [&](int threads) {
        options.threads = threads;
        std::ostringstream out, err;
        EXPECT_EQ(game::core::runOddsCommand(options, out, err), 0);
        EXPECT_EQ(err.str(), "");
        auto text = lines(out.str());
        EXPECT_THAT(text.back(), HasSubstr("Elapsed: "));
        text.pop_back();  // the only line that may differ
        return text;
    };
    const auto one = run(1);
    EXPECT_EQ(one.front(), "Odds simulation of machine tiny: 5000 spins, seed 9");
    EXPECT_THAT(one, ::testing::Contains("Total Spins: 5000"));
    EXPECT_THAT(one, ::testing::Contains(HasSubstr("Return per spin (RTP): ")));
    EXPECT_THAT(one, ::testing::Contains(HasSubstr("3 or more scatters: ")));
    EXPECT_THAT(one, ::testing::Contains(HasSubstr("Whole game per paid spin at level ")));
    EXPECT_THAT(one, ::testing::Contains(HasSubstr("one pays at level 1: select_card ")));
    EXPECT_EQ(run(3), one);

    // For tools: the same run as one JSON object.
    options.json = true;
    options.threads = 2;
    std::ostringstream json, jsonErr;
    ASSERT_EQ(game::core::runOddsCommand(options, json, jsonErr), 0);
    const Json report = Json::parse(json.str());
    EXPECT_EQ(report["spins"], 5000);
    for (const char* key :
         {"paylineReturn", "paylineReturnCi95", "paylineReturnExact", "hitFrequency",
          "hitFrequencyExact", "wholeGameReturn", "wholeGameReturnCi95", "spinsPerSecond"})
        EXPECT_TRUE(report.contains(key)) << key;
    EXPECT_TRUE(report["paylineReturnExact"].is_null());  // the tiny machine has a wild spread
    EXPECT_EQ(report["paylineReturnCi95"].size(), 2u);
    options.json = false;

    // More threads than the spins can use: the report says how many ran.
    {
        options.threads = 100000;
        std::ostringstream out, err;
        EXPECT_EQ(game::core::runOddsCommand(options, out, err), 0);
        EXPECT_EQ(err.str(),
                  "--threads 100000: 5 threads used (at most 256, and no more than there are "
                  "blocks of spins to share)\n");
        EXPECT_THAT(lines(out.str()).back(), HasSubstr("on 5 threads;"));
    }

    // The chart: a PNG where asked, a clear error where it cannot be written.
    {
        options.plot = folder.path() / "chart.png";
        std::ostringstream out, err;
        ASSERT_EQ(game::core::runOddsCommand(options, out, err), 0) << err.str();
        std::ifstream png(options.plot, std::ios::binary);
        char signature[8] = {};
        png.read(signature, 8);
        EXPECT_EQ(std::string(signature + 1, 3), "PNG");
        options.plot = folder.path() / "chart.png" / "under a file.png";
        std::ostringstream out2, err2;
        EXPECT_EQ(game::core::runOddsCommand(options, out2, err2), 1);
        EXPECT_THAT(err2.str(), HasSubstr("--plot: could not write"));
        options.plot.clear();
    }

    std::ostringstream out, err;
    options.levelPath = "missing";
    EXPECT_EQ(game::core::runOddsCommand(options, out, err), 1);
    EXPECT_EQ(err.str(), "machinedata.json MISSING\n");
    options.levelPath = "tiny";
    options.spins = 0;
    EXPECT_EQ(game::core::runOddsCommand(options, out, err), 2);
}

// The minigame prizes are measured once for a machine's files and this program, then read from
// the cache: the report is the same either way, and a changed machine file is measured anew.
TEST(OddsCommand, MinigamePrizesComeFromTheCacheOnceMeasured) {
    core_test::MachineFolder folder;
    const auto resources = folder.path().parent_path() / "resources";
    core_test::MachineFolder::writeInto(resources / "machines" / "tiny");
    Json machine = core_test::tinyMachineData();
    machine["minigames"] = {"select_card", "pharaoh_chest"};
    const auto machineFile = resources / "machines" / "tiny" / "machinedata.json";
    std::ofstream(machineFile) << machine.dump();

    game::core::OddsCommandOptions options;
    options.resources = resources;
    options.levelPath = "tiny";
    options.spins = 200;
    options.seed = 4;
    options.threads = 2;
    options.cacheDir = folder.path().parent_path() / "cache";
    auto run = [&](bool json) {
        options.json = json;
        std::ostringstream out, err;
        EXPECT_EQ(game::core::runOddsCommand(options, out, err), 0) << err.str();
        return out.str();
    };
    const Json measured = Json::parse(run(true));
    EXPECT_EQ(measured["minigamePrizesCached"], false);
    const Json cached = Json::parse(run(true));
    EXPECT_EQ(cached["minigamePrizesCached"], true);
    EXPECT_EQ(cached["minigamePrizes"], measured["minigamePrizes"]);
    EXPECT_EQ(cached["wholeGameReturn"], measured["wholeGameReturn"]);
    auto text = lines(run(false));
    EXPECT_THAT(text.back(), HasSubstr("minigame prizes read from the cache in"));

    // Another seed for the spins leaves the prizes as they are: they follow the machine.
    options.seed = 5;
    EXPECT_EQ(Json::parse(run(true))["minigamePrizes"], measured["minigamePrizes"]);

    // Any change to a machine file is a new measurement.
    machine["minigames"] = {"select_card", "vertical_wheel"};
    std::ofstream(machineFile) << machine.dump();
    const Json changed = Json::parse(run(true));
    EXPECT_EQ(changed["minigamePrizesCached"], false);
    EXPECT_EQ(changed["minigamePrizes"]["byEntry"][1]["name"], "vertical_wheel");

    // A damaged cache file is measured over, not believed.
    for (const auto& entry : std::filesystem::directory_iterator(options.cacheDir))
        std::ofstream(entry.path()) << R"({"allMeasured":true,"byEntry":[1]})";
    EXPECT_EQ(Json::parse(run(true))["minigamePrizesCached"], false);
}

}  // namespace
