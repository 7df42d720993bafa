/*
 * Checks the spinning wheel at two levels. The WheelStrip tests set up a strip and step or shift
 * it by hand, while the Wheel tests open the whole scene in virtual time and read its strip, its
 * pictures and the prize it reports. Both levels share expectLoop, which takes the wedge tops from
 * either the strip or the pictures and tests that they still form one closed loop. A strip has to
 * be set up before it is stepped, and its prize counts once it has stopped.
 */
#include "game/minigames/vertical_wheel/vertical_wheel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "engine/core/clock.h"
#include "engine/core/random.h"
#include "game/minigames/vertical_wheel/strip.h"
#include "minigame_fixture.h"

namespace minigames_test {
namespace {

namespace vw = game::minigames::vertical_wheel;
using vw::VerticalWheelScene;
using vw::WheelStrip;

// The wedges, in table order, follow each other without a gap or an overlap, once around the
// loop, and the loop covers the window.
void expectLoop(const std::vector<double>& tops, double tolerance = 1e-6) {
    const size_t n = vw::kWedges.size();
    ASSERT_EQ(tops.size(), n);
    int seams = 0;
    for (size_t i = 0; i < n; ++i) {
        const double bottom = tops[i] + vw::kWedges[i].height;
        const double next = tops[(i + 1) % n];
        if (std::abs(bottom - next) > tolerance) {
            ++seams;  // where the loop closes: the last wedge of the strip meets the first
            EXPECT_NEAR(bottom - vw::kStripLength, next, tolerance) << "wedge " << i + 1;
        }
    }
    // A wedge that wraps round moves the seam to another place in the table, but a second seam
    // would mean a gap or a wedge out of order.
    EXPECT_LE(seams, 1);
    const double top = *std::min_element(tops.begin(), tops.end());
    EXPECT_LE(top, 0);
    EXPECT_GE(top + vw::kStripLength, vw::kWindowHeight);
}

// The strip always starts with wedge 1 at the window's top and runs 350 to 450 frames, so
// where it can stop is narrow: the prizes are wedge values x 3, within the labels' 300 to 9000.
TEST(WheelStrip, LevelOnePrizesAndCentredGaplessStops) {
    const int L = game::minigames::levelFactor(1);
    ASSERT_EQ(L, 3);
    // The fixed seed gives the same 300 spins on every run, so a failure can be repeated from the
    // spin number in its message.
    engine::Random random(11);
    std::set<double> prizes;
    for (int spin = 0; spin < 300; ++spin) {
        WheelStrip strip(L);
        strip.setUp(random.random(350, 450), random.random(1, 3));
        // Counts the steps that returned false, so the stopping step is missing and is added back
        // as frames + 1. The limit of 2000 ends the loop for a strip that does not stop, and the
        // next check then fails.
        int frames = 0;
        while (!strip.step(1) && frames < 2000) ++frames;
        ASSERT_TRUE(strip.stopped()) << spin;
        EXPECT_GE(frames + 1, 349) << "the search starts when one frame is left";
        const int w = strip.stoppedWedge();
        EXPECT_EQ(strip.prize(), vw::kWedges[static_cast<size_t>(w)].value * 3.0);
        const double centre = strip.tops()[static_cast<size_t>(w)] + strip.height(w) / 2;
        EXPECT_LE(std::abs(centre - strip.pointerCentre()), 0.5) << "centred on the pointer";
        EXPECT_EQ(strip.wedgeAtPointer(), w);
        expectLoop(strip.tops());
        prizes.insert(strip.prize());
    }
    EXPECT_GE(*prizes.begin(), 300);
    EXPECT_LE(*prizes.rbegin(), 9000);
    EXPECT_GE(prizes.size(), 4u) << "the spin length and the wedges wanted vary the stop";
}

TEST(WheelStrip, SpeedFallsByFramesToTheMinimum) {
    WheelStrip strip(3);
    strip.setUp(450, 3);
    strip.step(1);
    EXPECT_NEAR(strip.speed(), 18 - 0.036, 1e-9);
    // With the first step these make 444, and the factor of 2 must not count double: 18 - 0.036 *
    // 444 = 2.016.
    for (int i = 0; i < 443; ++i) strip.step(2);  // a slow frame rate does not slow it faster
    EXPECT_NEAR(strip.speed(), 18 - 0.036 * 444, 1e-6);
    strip.step(1);
    // One more fall would give 2.016 - 0.036 = 1.98, so the speed is held at exactly 2.
    EXPECT_EQ(strip.speed(), 2);
}

TEST(WheelStrip, LongStepsAndShiftsKeepTheLoop) {
    WheelStrip strip(3);
    // The shifts add up on one strip, so each starts where the last one ended; the negative ones
    // make wedges wrap the other way.
    for (double dy : {17.0, 49.9, 250.0, 1749.0, 3600.0, -60.0, -125.0, -700.0, 0.5}) {
        strip.shift(dy);
        expectLoop(strip.tops());
    }
}

class Wheel : public MinigameFixture {
  protected:
    // Can return null: a function with a result cannot use ASSERT, so callers check the pointer
    // themselves.
    VerticalWheelScene* open() {
        only("vertical_wheel");
        EXPECT_TRUE(start());
        return overlay<VerticalWheelScene>();
    }
    static double firstTop(const VerticalWheelScene& wheel) { return wheel.strip().tops()[0]; }
};

TEST_F(Wheel, StartsOnlyAfterTheTimerAndTheSetUp) {
    only("vertical_wheel");
    engine::SceneOptions slowFade;
    slowFade.effect = engine::SceneEffect::fade;
    slowFade.timeMs = 900;  // the set-up comes after the 500 ms timer
    slowFade.isModal = true;
    ASSERT_TRUE(app->scenes().showOverlay("minigames/vertical_wheel/vertical_wheel", slowFade));
    auto* wheel = overlay<VerticalWheelScene>();
    ASSERT_NE(wheel, nullptr);
    // After 800 ms the 500 ms timer has run out but the 900 ms fade has not, so nothing may move;
    // 200 ms later both are over.
    app.advance(800);
    EXPECT_FALSE(wheel->isSpinning());
    EXPECT_EQ(firstTop(*wheel), 0);
    app.advance(200);
    EXPECT_TRUE(wheel->isSpinning());
    EXPECT_GT(firstTop(*wheel), 0);
}

TEST_F(Wheel, BackKeyPaysNothingWhileMovingAndThePrizeOnceStopped) {
    for (bool afterStop : {false, true}) {
        prizes.clear();
        VerticalWheelScene* wheel = open();
        ASSERT_NE(wheel, nullptr);
        // Even 350 frames at 60 a second take more than 5.8 s, so 3000 ms falls in the middle of
        // the spin.
        app.advance(afterStop ? 500 : 3000);
        if (afterStop) {
            while (!wheel->strip().stopped()) app.advance(100);
            EXPECT_FALSE(wheel->frameEventRunning());
        } else {
            ASSERT_TRUE(wheel->isSpinning());
        }
        // Read before the key press, because the wheel may be gone once the overlay closes.
        const double prize = wheel->strip().prize();
        app.pressKey("back");
        app.advance(100);
        ASSERT_EQ(prizes.size(), 1u) << afterStop;
        EXPECT_EQ(prizes[0].get<double>(), afterStop ? prize : 0) << afterStop;
        if (afterStop) {
            EXPECT_GE(prize, 300);
        }
        EXPECT_FALSE(state.boolean.isInMinigame);
        settle();
    }
}

TEST_F(Wheel, ThePicturesShowTheStoppedStripWithoutGaps) {
    VerticalWheelScene* wheel = open();
    ASSERT_NE(wheel, nullptr);
    while (!wheel->strip().stopped()) app.advance(100);
    std::vector<double> tops;
    // A picture's y is the middle of its wedge, so half the height is taken off to get the top
    // that expectLoop wants.
    for (size_t i = 0; i < wheel->wedgePictures().size(); ++i)
        tops.push_back(wheel->wedgePictures()[i]->y - vw::kWedges[i].height / 2);
    expectLoop(tops, 1e-3);  // pictures stand at float positions
    // The loop above notices the stop less than 100 ms late, so 1900 ms more is still short of
    // 2000.
    app.advance(1900);
    EXPECT_TRUE(app->scenes().overlayShown()) << "2000 ms after the stop";
    app.advance(600);
    EXPECT_FALSE(app->scenes().overlayShown());
}

TEST_F(Wheel, ThirtyFramesASecondMoveTwiceAsFarPerFrame) {
    VerticalWheelScene* wheel = open();
    ASSERT_NE(wheel, nullptr);
    const double frame30 = 2 * engine::kFrameMs;
    auto frame = [&] {
        app.clock().advance(frame30);
        app->step();
    };
    // The first moving frame already has its normal factor.
    double before = firstTop(*wheel);
    while (!wheel->isSpinning()) {
        before = firstTop(*wheel);
        frame();
    }
    double moved = firstTop(*wheel) - before;
    // Wedge 1 may have wrapped from one end of the loop to the other in this frame; adding the
    // strip's length gives the real distance.
    if (moved < 0) moved += vw::kStripLength;
    EXPECT_NEAR(moved, 2 * 18, 1e-6);
    // The spin length counts frames, so it lasts twice as long in seconds.
    const double started = app.now();
    // Starts at 1 because the frame that set the wheel moving has already run. The clock was read
    // after that frame, so 349 frames span only 348 intervals.
    int frames = 1;
    while (!wheel->strip().stopped() && frames < 3000) {
        frame();
        ++frames;
    }
    ASSERT_TRUE(wheel->strip().stopped());
    EXPECT_GE(frames, 349);
    EXPECT_GE(app.now() - started, 348 * frame30);
    expectLoop(wheel->strip().tops());
}

}  // namespace
}  // namespace minigames_test
