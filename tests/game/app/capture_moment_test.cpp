/*
 * Tests the text form of a screenshot moment, an anchor plus a delay in milliseconds, and how a
 * run ends at one. The table test feeds texts to CaptureMoment::parse and to the command line
 * parser. The QuitAtMoment tests hand a parsed moment to quitAtMoment on a running machine scene,
 * then play spins and watch the app's quitting flag. The last test puts a moment into the options
 * of a headless autoplay run and reads the outcome from stderr and from the image on disk.
 */
#include "game/app/capture_moment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "game/app/autoplay_run.h"
#include "game/app/command_line.h"
#include "support/machine_scene.h"

namespace game::core::testing {
namespace {

using Anchor = CaptureMoment::Anchor;

// A bare number counts from the start of the run. A name without a number of its own means the
// first time, so spin+600 has count 1 and spin11+0 has count 11. Names other than spin, stop and
// over are taken as overlay names, which may hold an underscore or a slash.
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
    // Among the refused texts, spin+ lacks the delay, +5 lacks the anchor, spin0+5 breaks the rule
    // that counts begin at 1, and end:+5 names no overlay. The error text is new for each case, so
    // a message left by an earlier one cannot pass the check.
    for (const char* bad : {"", "-5", "spin+", "+5", "spin+x", "a b+5", "spin0+5", "end:+5"}) {
        std::string error;
        EXPECT_FALSE(CaptureMoment::parse(bad, error)) << bad;
        EXPECT_FALSE(error.empty()) << bad;
    }
    // A moment needs a file to write the picture to, and the message names the absent option. The
    // second call gives the moment before the file, so the pair can be judged only after the later
    // arguments are read.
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
    // The watch is set up before the first tap, so both spins happen while it is in place.
    const auto watch = quitAtMoment(app().app(), *moment);
    ASSERT_TRUE(tapSpin());
    ASSERT_TRUE(runUntilIdle());
    EXPECT_FALSE(app().app().quitting()) << "one spin is not two";
    ASSERT_TRUE(tapSpin());
    // The delay is 500 ms from the start of the second spin: at 450 ms the app must still run, at
    // 550 ms it must be quitting.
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
    // The moment says fiveinrow while the overlay is called scenes/fiveinrow, so the anchor has to
    // match without the folder part.
    ASSERT_TRUE(runUntil([&] { return app().app().scenes().overlayName() == "scenes/fiveinrow"; }));
    EXPECT_FALSE(app().app().quitting());
    app().advance(250);
    EXPECT_TRUE(app().app().quitting());
}

TEST_F(QuitAtMoment, AnEndAnchorWaitsForTheOverlayToBeginHiding) {
    start();
    globals().isDebug = true;
    std::string error;
    // The end: prefix moves the anchor from the overlay's appearance to the start of its hiding,
    // and the delay of 0 asks for the quit right there.
    const auto moment = CaptureMoment::parse("end:fiveinrow+0", error);
    ASSERT_TRUE(moment) << error;
    const auto watch = quitAtMoment(app().app(), *moment);
    ASSERT_EQ(forceNextGrid("1,1,1,1,1, 2,3,4,2,3, 3,4,2,4,2"), "");
    ASSERT_TRUE(tapSpin());
    ASSERT_TRUE(runUntil([&] { return app().app().scenes().overlayName() == "scenes/fiveinrow"; }));
    const double shownAt = app().now();
    ASSERT_TRUE(runUntil([&] { return app().app().quitting(); }, 10000));
    // The overlay shows for 3000 ms before it hides.
    EXPECT_NEAR(app().now() - shownAt, 3000, 100);
    // A transition still under way shows that the quit came as the hiding began, not after the
    // overlay had gone.
    EXPECT_TRUE(app().app().scenes().transitioning()) << "still fading out";
}

// The whole game headless, autoplayed, ending at a moment after its spin's round is over (when
// autoplay alone would have ended it) or, when the moment never comes, a while after.
TEST(AutoplayToAMoment, WaitsForTheMomentOrGivesUp) {
    // One spin is played, so over+1500 comes 1500 ms after its round, while over2+0 waits for a
    // second round that is never played.
    for (const char* when : {"over+1500", "over2+0"}) {
        resetGlobals();
        installStartupHooks(globals().hooks);
        globals().logOutput = [](std::string_view) {};
        const auto dir = std::filesystem::temp_directory_path() /
                         ("orvanti-moment-" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(dir);
        AppOptions options;
        options.headless = true;
        options.simulator = true;
        options.documentsDir = dir;
        if (const char* res = std::getenv("ORVANTI_RESOURCES")) options.resourcesDir = res;
        options.seed = 3;
        options.forceGrid = "1,1,1,1,1, 2,3,4,2,3, 3,4,2,4,2";
        std::string error;
        options.screenshotAt = CaptureMoment::parse(when, error);
        ASSERT_TRUE(options.screenshotAt) << error;
        options.screenshot = dir / "moment.png";
        ::testing::internal::CaptureStderr();
        // The exit code is 0 in both cases: a moment that never comes is reported on stderr, and
        // the picture is written all the same.
        EXPECT_EQ(runAutoplay(options, 1), 0) << when;
        const std::string said = ::testing::internal::GetCapturedStderr();
        const bool comes = std::string(when) == "over+1500";
        EXPECT_EQ(said.find("--screenshot-at reached at") != std::string::npos, comes) << said;
        EXPECT_EQ(said.find("--screenshot-at never came") != std::string::npos, !comes) << said;
        EXPECT_TRUE(std::filesystem::exists(options.screenshot)) << when;
        resetGlobals();
        std::filesystem::remove_all(dir);
    }
}

}  // namespace
}  // namespace game::core::testing
