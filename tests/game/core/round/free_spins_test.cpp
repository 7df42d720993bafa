#include <gtest/gtest.h>

#include "engine/display/text.h"
#include "support/machine_scene.h"

// A whole free-spin series on the shipped machine: three scatters, the popup, the respins
// without a bet, the darkened background while they run, and the machine released at the end.
namespace game::core::testing {
namespace {

class FreeSpinSeries : public MachineTest {
  protected:
    std::string messageLine() {
        for (const auto& child : state().groups.textFieldsGroup->children()) {
            auto text = std::dynamic_pointer_cast<engine::Text>(child);
            if (text && text->text().rfind("Free spins remaining: ", 0) == 0) return text->text();
        }
        return "";
    }
};

TEST_F(FreeSpinSeries, ThreeScattersPlayTheFreeSpinsAndReleaseTheMachine) {
    MachineOptions options;
    options.machineData = [](Json& data) { data["reels"]["freeSpinsFromScatters"] = 3; };
    start(options);
    int draws = 0;
    auto counting = scene()->events().on<SpinStarted>([&draws](const SpinStarted&) { ++draws; });
    // Grid row 1 lands on the bottom row; no two neighbouring columns share an icon, so no
    // payline pays. Three scatters on the first spin only.
    scene()->spinCycle()->landGrids(
        {gridOf({{8, 4, 8, 4, 8}, {2, 5, 2, 5, 2}, {3, 12, 3, 12, 3}}),
         gridOf({{1, 4, 1, 4, 1}, {2, 5, 2, 5, 2}, {3, 12, 3, 12, 3}})});
    const double bet = store().betAmount.toDouble();
    const double creditsBefore = credits();
    const int64_t spinsBefore = spins();
    const size_t layers = scene()->view().numChildren();

    ASSERT_TRUE(tapSpin());
    ASSERT_TRUE(runUntil([&] { return app().app().scenes().overlayName() == "scenes/freespins"; }));
    EXPECT_EQ(static_cast<double>(device().freeSpins), 3);
    ASSERT_TRUE(runUntil([&] { return !messageLine().empty(); }));
    EXPECT_EQ(scene()->view().numChildren(), layers + 1) << "the series background is in";
    EXPECT_EQ(messageLine(), "Free spins remaining: 2");

    ASSERT_TRUE(runUntilIdle(120000));
    EXPECT_EQ(draws, 4);
    EXPECT_EQ(spins(), spinsBefore + 4);
    EXPECT_EQ(static_cast<double>(device().freeSpins), 0);
    EXPECT_EQ(credits(), creditsBefore - bet) << "only the paid spin was charged";
    app().advance(600);
    EXPECT_EQ(scene()->view().numChildren(), layers) << "faded out and removed";
}

}  // namespace
}  // namespace game::core::testing

namespace game::core::testing {
namespace {

// Five red sevens along the bottom row: the five-of-a-kind overlay, then the boxed payline and
// the counted win, credited once.
TEST_F(FreeSpinSeries, FiveInARowCelebratesThenPaysTheBoxedLine) {
    start();
    landGrid({{5, 5, 5, 5, 5}, {2, 4, 1, 4, 2}, {3, 12, 3, 12, 3}});
    const double bet = store().betAmount.toDouble();
    const double creditsBefore = credits();
    ASSERT_TRUE(tapSpin());
    ASSERT_TRUE(runUntil([&] { return app().app().scenes().overlayName() == "scenes/fiveinrow"; }));
    const double win = state().number.totalSpinWinnings;
    EXPECT_GE(win, 15 * bet);
    ASSERT_TRUE(runUntil([&] { return scene()->winning()->payoutRunning(); }));
    app().advance(120);
    if (const char* dir = std::getenv("ORVANTI_SCREENSHOT_DIR")) {
        app().screenshot(std::filesystem::path(dir) / "machine_payline.png");
    }
    ASSERT_TRUE(runUntilIdle());
    EXPECT_EQ(credits(), creditsBefore - bet + win);
    EXPECT_EQ(state().number.amountWon, win);
}

}  // namespace
}  // namespace game::core::testing
