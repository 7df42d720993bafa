#include <gtest/gtest.h>

#include "game/scenes/payinfo.h"
#include "game/scenes/paylines.h"
#include "game/scenes/screens_fixture.h"

namespace game::scenes::testing {
namespace {

// The first field marks the entry as a number; text() below makes entries that are not, which pay
// nothing.
core::PayEntry number(double v) {
    return {true, v, ""};
}
core::PayEntry text(const char* t) {
    return {false, 0, t};
}

TEST(PayTableRules, LinesLongestRunFirstAtTheBetAndRulesFilledIn) {
    struct Case {
        std::vector<core::PayEntry> runs;
        double bet;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {{number(0), number(0), number(5), number(20), number(100)},
         5,
         {"x5 -  500", "x4 -  100", "x3 -  25"}},
        {{number(0), number(0), number(5), number(20), number(100)},
         10,
         {"x5 -  1000", "x4 -  200", "x3 -  50"}},
        {{number(0), text("x"), number(-3), number(0)}, 5, {}},  // all 0 or not numbers
        {{number(0.5)}, 5, {"x1 -  2.5"}},
        {{}, 5, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(payinfo::payoutLines(c.runs, c.bet), c.lines);

    EXPECT_EQ(payinfo::ruleText("SCATTER_ICONS_NEEDED or more win SCATTER_FREE_SPINS spins", 3, 10),
              "3 or more win 10 spins");
    EXPECT_EQ(payinfo::ruleText("Plain words stay.", 3, 10), "Plain words stay.");
    EXPECT_EQ(payinfo::returnLine(Json::object()), "");
    EXPECT_NE(payinfo::returnLine({{"rtp", 0.95}, {"hitFrequency", 0.3}, {"spins", 1000000}})
                  .find("95.0 %"),
              std::string::npos);
    // With the report's parts, the return at the player's stake: the minigames' share grows
    // with the level and shrinks with the bet (level 1: factor 3).
    const Json parts = {{"rtp", 0.95},
                        {"rtpBet", 5000},
                        {"hitFrequency", 0.3},
                        {"spins", 1000000},
                        {"betProportional", 0.9},
                        {"minigamesPerSpin", 0.01},
                        {"minigamePerLevelFactor", 1000},
                        {"minigamePerLevel", 100}};
    EXPECT_DOUBLE_EQ(*payinfo::returnAt(parts, 5, 1), 0.9 + 0.01 * (3 * 1000 + 100) / 5);
    EXPECT_DOUBLE_EQ(*payinfo::returnAt(parts, 5000, 20), 0.9 + 0.01 * (12 * 1000 + 2000) / 5000);
    EXPECT_FALSE(payinfo::returnAt(parts, 0, 1));
    EXPECT_FALSE(payinfo::returnAt({{"rtp", 0.95}}, 5, 1));
    const std::string line = payinfo::returnLine(parts, 5, 1);
    // Players see the return at the bet it is stated for and why other bets differ; the
    // return at their own stake and the simulation's figures stay in the odds report.
    EXPECT_NE(line.find("95.0 % at a bet of 5,000"), std::string::npos) << line;
    EXPECT_NE(line.find("fixed prizes that grow with your level"), std::string::npos) << line;
    EXPECT_EQ(line.find("710.0"), std::string::npos) << line;
    EXPECT_EQ(line.find("simulated"), std::string::npos) << line;
}

TEST(PaylineChart, LayoutAndPointsDivideByNothingAndIndexNothing) {
    const auto shipped = paylines::layout(5, 3, 20);
    EXPECT_EQ(shipped.square, 28);
    EXPECT_EQ(shipped.chartHeight, 84);
    // One payline a chart: five full rows of four, none hidden under another.
    ASSERT_EQ(shipped.charts.size(), 20u);
    EXPECT_EQ(shipped.perRow, 4);
    const float pitch = 140 + paylines::kChartGapX;
    EXPECT_EQ(shipped.charts[3].left, 3 * pitch);
    EXPECT_EQ(shipped.charts[4].top, 84 + paylines::kChartGapY);
    EXPECT_EQ(shipped.charts[19].first, 20);
    EXPECT_EQ(shipped.charts[16].left, 0) << "the last row is full";
    // Seven lines: rows of four, the last row of three centred under the first.
    const auto seven = paylines::layout(5, 3, 7);
    ASSERT_EQ(seven.charts.size(), 7u);
    EXPECT_EQ(seven.perRow, 4);
    EXPECT_EQ(seven.charts[4].left, pitch / 2);
    // Fifteen: rows of five (or three), never a lone chart.
    EXPECT_EQ(paylines::layout(5, 3, 15).charts.size() % paylines::layout(5, 3, 15).perRow, 0u);
    EXPECT_TRUE(paylines::layout(0, 3, 20).charts.empty());
    EXPECT_TRUE(paylines::layout(5, 0, 20).charts.empty());

    const auto pts = paylines::points({6, 2, 0, 16, 15}, 5, 3, 28);
    ASSERT_EQ(pts.size(), 3u);  // 0 and 16 lie outside a 5 x 3 grid; 15 is the last cell
    EXPECT_EQ(pts[0].x, 14);
    EXPECT_EQ(pts[0].y, 42);
    EXPECT_TRUE(paylines::points({1, 2}, 0, 3, 28).empty());
}

using PayScreensTest = ScreensTest;

TEST_F(PayScreensTest, PayTableFollowsTheBetAndTheArrowsSwitchScreens) {
    startScreens();
    store().betAmount = game::Credits(5);
    ASSERT_TRUE(open(kPayInfoScene));
    auto* table = overlay<PayInfoScene>();
    ASSERT_TRUE(table->built());
    const auto atFive = table->shownPayouts();
    // The figures measured when the resources were built.
    EXPECT_TRUE(hasNoticeContaining("Theoretical return"));
    EXPECT_TRUE(hasNoticeContaining("grow with your level"));
    EXPECT_FALSE(hasNoticeContaining("simulated spins"));
    {  // The return line stays clear of the next button and inside the screen.
        const engine::RectF line = find("returnLine")->contentBounds();
        const engine::RectF next = find("nextButton")->contentBounds();
        EXPECT_LT(line.right() + 20, next.x);
        EXPECT_GT(line.x, 20);
        EXPECT_LT(line.bottom(), 1260);
    }
    app().pressKey("back");
    app().frames(2);
    EXPECT_FALSE(scenes().overlayShown());

    store().betAmount = game::Credits(10);
    ASSERT_TRUE(open(kPayInfoScene));
    const auto atTen = overlay<PayInfoScene>()->shownPayouts();
    ASSERT_EQ(atFive.size(), atTen.size());
    auto amount = [](const std::string& line) {
        return std::stod(line.substr(line.find('-') + 1));
    };
    for (size_t icon = 0; icon < atFive.size(); ++icon) {
        ASSERT_EQ(atFive[icon].size(), atTen[icon].size());
        for (size_t k = 0; k < atFive[icon].size(); ++k)
            EXPECT_DOUBLE_EQ(amount(atTen[icon][k]), 2 * amount(atFive[icon][k]));
    }
    EXPECT_EQ(atFive[0].size(), 3u);  // the sapphire 10 pays runs of 3, 4 and 5

    app().tap(*find("nextButton"));
    app().frames(2);
    ASSERT_EQ(scenes().overlayName(), kPaylinesScene);
    auto* chart = overlay<PaylinesScene>();
    EXPECT_EQ(chart->chartsDrawn(), 20);
    EXPECT_EQ(chart->linesDrawn(), 20);
    app().tap(*find("backButton"));
    app().frames(2);
    EXPECT_EQ(scenes().overlayName(), kPayInfoScene);
    app().tap(*find("closeButton"));
    app().frames(2);
    EXPECT_FALSE(scenes().overlayShown());
}

TEST_F(PayScreensTest, MissingOrBrokenFilesLeaveTheBackgroundAndAWayOut) {
    struct Case {
        const char* what;
        // No value means the file is absent; a string takes the place of its content.
        std::map<std::string, std::optional<std::string>> files;
    };
    const Case cases[] = {
        {"no pay table", {{"winningcombos.json", std::nullopt}}},
        {"reel data that is not JSON", {{"reeldata.json", std::string("{ nope")}}},
    };
    for (const Case& c : cases) {
        core::testing::MachineOptions options;
        options.files = c.files;
        startScreens(options);
        // A machine scene that stops at a missing file installs no features: the screens
        // are registered by hand.
        installMenuScreens(app().app());
        for (const char* name : {kPayInfoScene, kPaylinesScene}) {
            ASSERT_TRUE(open(name)) << c.what;
            // Only one of the two casts succeeds for the screen that is open, so each check runs
            // on its own screen.
            if (auto* table = overlay<PayInfoScene>()) {
                EXPECT_FALSE(table->built()) << c.what;
            }
            if (auto* chart = overlay<PaylinesScene>()) {
                EXPECT_EQ(chart->chartsDrawn(), 0) << c.what;
            }
            ASSERT_NE(find("closeButton"), nullptr) << c.what;
            app().tap(*find("closeButton"));
            app().frames(2);
            EXPECT_FALSE(scenes().overlayShown()) << c.what;
            // Opened a second time, so that the button and the back key are each tried on a fresh
            // screen.
            ASSERT_TRUE(open(name));
            app().pressKey("back");
            app().frames(2);
            EXPECT_FALSE(scenes().overlayShown()) << c.what;
        }
        // Called by hand so the next case starts from a fresh app. The test framework calls it
        // again at the end, so it must bear running twice.
        TearDown();
    }
}

TEST_F(PayScreensTest, PaylinesOutsideTheGridAreSkippedNotFollowed) {
    core::testing::MachineOptions options;
    options.winningCombos = [](Json& combos) {
        combos["paylines"] = Json::parse(R"([[6, 7, 8, 9, 10], [1, 99, -4, "x", 5], [], [11]])");
        combos["paylineColors"] = Json::parse(R"(["red", "nosuchcolour"])");
    };
    startScreens(options);
    ASSERT_TRUE(open(kPaylinesScene));
    auto* chart = overlay<PaylinesScene>();
    EXPECT_EQ(chart->chartsDrawn(), 3);  // the empty line gets no chart
    EXPECT_EQ(chart->linesDrawn(), 3);
}

}  // namespace
}  // namespace game::scenes::testing
