#include "game/app/capture_moment.h"

#include <gtest/gtest.h>

#include "game/app/command_line.h"
#include "support/machine_scene.h"

namespace game::core::testing {
namespace {

using Anchor = CaptureMoment::Anchor;

TEST(CaptureMoment, ParsesEveryAnchorAndRefusesTheRest) {
    struct Case {
        const char* text;
        Anchor anchor;
        int count;
        const char* overlay;
        double afterMs;
    };
    for (const Case& c :
         {Case{"1500", Anchor::start, 1, "", 1500}, Case{"spin+600", Anchor::spin, 1, "", 600},
          Case{"spin11+0", Anchor::spin, 11, "", 0}, Case{"stop2+150", Anchor::stop, 2, "", 150},
          Case{"over+100", Anchor::roundOver, 1, "", 100},
          Case{"cut_rope+3000", Anchor::overlay, 1, "cut_rope", 3000},
          Case{"scenes/freespins+5", Anchor::overlay, 1, "scenes/freespins", 5}}) {
        std::string error;
        const auto moment = CaptureMoment::parse(c.text, error);
        ASSERT_TRUE(moment) << c.text << ": " << error;
        EXPECT_EQ(moment->anchor, c.anchor) << c.text;
        EXPECT_EQ(moment->count, c.count) << c.text;
        EXPECT_EQ(moment->overlay, c.overlay) << c.text;
        EXPECT_EQ(moment->afterMs, c.afterMs) << c.text;
    }
    for (const char* bad : {"", "-5", "spin+", "+5", "spin+x", "a b+5", "spin0+5"}) {
        std::string error;
        EXPECT_FALSE(CaptureMoment::parse(bad, error)) << bad;
        EXPECT_FALSE(error.empty()) << bad;
    }
    const auto withoutFile = parseCommandLine(std::vector<std::string>{"--screenshot-at", "100"});
    EXPECT_FALSE(withoutFile.options);
    EXPECT_NE(withoutFile.error.find("--screenshot FILE"), std::string::npos) << withoutFile.error;
    EXPECT_TRUE(parseCommandLine(
                    std::vector<std::string>{"--screenshot-at=spin2+10", "--screenshot", "x.png"})
                    .options);
}

class QuitAtMoment : public MachineTest {};

TEST_F(QuitAtMoment, EndsTheRunThatLongAfterTheNthSpinStarted) {
    start();
    std::string error;
    const auto moment = CaptureMoment::parse("spin2+500", error);
    ASSERT_TRUE(moment) << error;
    const auto watch = quitAtMoment(app().app(), *moment);
    ASSERT_TRUE(tapSpin());
    ASSERT_TRUE(runUntilIdle());
    EXPECT_FALSE(app().app().quitting()) << "one spin is not two";
    ASSERT_TRUE(tapSpin());
    app().advance(450);
    EXPECT_FALSE(app().app().quitting());
    app().advance(100);
    EXPECT_TRUE(app().app().quitting());
}

TEST_F(QuitAtMoment, AnOverlayAnchorWaitsForThatOverlay) {
    start();
    globals().isDebug = true;
    std::string error;
    const auto moment = CaptureMoment::parse("fiveinrow+200", error);
    ASSERT_TRUE(moment) << error;
    const auto watch = quitAtMoment(app().app(), *moment);
    ASSERT_EQ(forceNextGrid("1,1,1,1,1, 2,3,4,2,3, 3,4,2,4,2"), "");
    ASSERT_TRUE(tapSpin());
    ASSERT_TRUE(runUntil([&] { return app().app().scenes().overlayName() == "scenes/fiveinrow"; }));
    EXPECT_FALSE(app().app().quitting());
    app().advance(250);
    EXPECT_TRUE(app().app().quitting());
}

}  // namespace
}  // namespace game::core::testing
