#include "game/minigames/vertical_wheel/vertical_wheel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <set>

#include "engine/core/clock.h"
#include "engine/core/random.h"
#include "game/minigames/vertical_wheel/strip.h"
#include "support/minigame_fixture.h"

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
    EXPECT_LE(seams, 1);
    const double top = *std::min_element(tops.begin(), tops.end());
    EXPECT_LE(top, 0);
    EXPECT_GE(top + vw::kStripLength, vw::kWindowHeight);
}

// A spin as the wheel draws it: a random start turn, then the spin's length and wedges wanted.
WheelStrip drawnStrip(engine::Random& random, int levelFactor = 3) {
    WheelStrip strip(levelFactor);
    strip.shift(random.randomFraction() * vw::kStripLength);
    strip.setUp(random.random(350, 450), random.random(1, 3));
    return strip;
}

TEST(WheelStrip, LevelOnePrizesAndCentredGaplessStops) {
    const int L = game::minigames::levelFactor(1);
    ASSERT_EQ(L, 3);
    engine::Random random(11);
    std::set<double> prizes;
    for (int spin = 0; spin < 300; ++spin) {
        WheelStrip strip = drawnStrip(random, L);
        int ticks = 0;
        while (!strip.step() && ticks < 2000) ++ticks;
        ASSERT_TRUE(strip.stopped()) << spin;
        EXPECT_GE(ticks + 1, 349) << "the search starts when one tick is left";
        const int w = strip.stoppedWedge();
        EXPECT_EQ(strip.prize(), vw::kWedges[static_cast<size_t>(w)].value * 3.0);
        const double centre = strip.tops()[static_cast<size_t>(w)] + strip.height(w) / 2;
        EXPECT_LE(std::abs(centre - strip.pointerCentre()), 0.5) << "centred on the pointer";
        EXPECT_EQ(strip.wedgeAtPointer(), w);
        expectLoop(strip.tops());
        EXPECT_EQ(strip.drawnTops(), strip.tops()) << "a stopped strip is drawn where it is";
        prizes.insert(strip.prize());
    }
    // Every label can be won, from 300 (wedges 4 and 9) to 9000 (wedge 5).
    EXPECT_EQ(prizes, (std::set<double>{300, 600, 900, 1200, 1500, 1800, 2700, 3000, 3600, 9000}));
}

// Each wedge's share of the stops: the strip ends its run at a uniformly random turn, the
// pointer then lies in wedge k with a chance of its height / 1750, and the strip stops on that
// wedge or, with 2 or 3 wedges wanted, on the one or two that follow it down to the pointer.
std::array<double, vw::kWedges.size()> expectedShares() {
    std::array<double, vw::kWedges.size()> share{};
    const size_t n = share.size();
    for (size_t k = 0; k < n; ++k) {
        for (size_t passed = 0; passed < 3; ++passed)
            share[k] += vw::kWedges[(k + passed) % n].height / vw::kStripLength / 3;
    }
    return share;
}

TEST(WheelStrip, EveryWedgeIsWonAlikeAt30_60And120FramesASecond) {
    constexpr int kSpins = 10000;
    const auto expected = expectedShares();
    std::vector<std::array<int, vw::kWedges.size()>> counts;
    std::vector<double> longest;
    for (const double fps : {30.0, 60.0, 120.0}) {
        engine::Random random(2024);  // the same draws at every frame rate
        std::array<int, vw::kWedges.size()> count{};
        double longestMs = 0;
        for (int spin = 0; spin < kSpins; ++spin) {
            WheelStrip strip = drawnStrip(random);
            int frames = 1;
            while (!strip.advance(1000 / fps) && frames < 3000) ++frames;
            ASSERT_TRUE(strip.stopped()) << fps << " fps, spin " << spin;
            ++count[static_cast<size_t>(strip.stoppedWedge())];
            longestMs = std::max(longestMs, frames * 1000 / fps);
        }
        longest.push_back(longestMs);
        for (size_t k = 0; k < count.size(); ++k) {
            EXPECT_GT(count[k], 0) << fps << " fps: wedge " << k + 1 << " is never won";
            EXPECT_NEAR(static_cast<double>(count[k]) / kSpins, expected[k], 0.015)
                << fps << " fps: wedge " << k + 1;
        }
        counts.push_back(count);
    }
    // The frame rate changes when the strip stops, never where: spin for spin the same wedges.
    EXPECT_EQ(counts[0], counts[1]);
    EXPECT_EQ(counts[2], counts[1]);
    // And the longest run lasts as long in seconds (at most 450 ticks, then up to two wedges
    // of 250 and 200 passing at 2 units a tick).
    EXPECT_LE(longest[1], (450 + 450 / 2 + 2) * vw::kTickMs);
    EXPECT_NEAR(longest[0], longest[1], 1000.0 / 30);
    EXPECT_NEAR(longest[2], longest[1], 1000.0 / 30);
}

TEST(WheelStrip, SpeedFallsByTicksToTheMinimum) {
    WheelStrip strip(3);
    strip.setUp(450, 3);
    strip.step();
    EXPECT_NEAR(strip.speed(), 18 - 0.036, 1e-9);
    for (int i = 0; i < 221; ++i) strip.advance(2 * vw::kTickMs);  // 30 fps: two ticks a frame
    EXPECT_EQ(strip.framesLeft(), 450 - 443);
    EXPECT_NEAR(strip.speed(), 18 - 0.036 * 443, 1e-6);
    strip.step();
    EXPECT_NEAR(strip.speed(), 18 - 0.036 * 444, 1e-6);
    strip.step();
    EXPECT_EQ(strip.speed(), 2);
}

TEST(WheelStrip, AdvanceRunsWholeTicksAndDrawsTheRestAhead) {
    struct Case {
        double frameMs;
        int frames;
        int ticks;
    };
    const Case cases[] = {{1000.0 / 120, 1, 0}, {1000.0 / 120, 2, 1}, {1000.0 / 120, 5, 2},
                          {1000.0 / 60, 3, 3},  {1000.0 / 30, 2, 4},  {1000.0 / 25, 3, 7},
                          {10000, 1, 30} /* a stall is not caught up */};
    for (const Case& c : cases) {
        WheelStrip strip(3);
        strip.setUp(450, 1);
        for (int i = 0; i < c.frames; ++i) strip.advance(c.frameMs);
        EXPECT_EQ(450 - strip.framesLeft(), c.ticks) << c.frameMs << " ms x " << c.frames;
        // The carried part of a tick is drawn ahead at the current speed, still one loop.
        const double carried = c.frames * c.frameMs - c.ticks * vw::kTickMs;
        const double ahead = c.ticks < 30 ? strip.speed() * carried / vw::kTickMs : 0;
        const std::vector<double> drawn = strip.drawnTops();
        const double moved =
            std::fmod(drawn[0] - strip.tops()[0] + vw::kStripLength, vw::kStripLength);
        EXPECT_NEAR(moved, ahead, 1e-6) << c.frameMs << " ms x " << c.frames;
        expectLoop(drawn);
    }
}

TEST(WheelStrip, LongStepsAndShiftsKeepTheLoop) {
    WheelStrip strip(3);
    for (double dy : {17.0, 49.9, 250.0, 1749.0, 3600.0, -60.0, -125.0, -700.0, 0.5}) {
        strip.shift(dy);
        expectLoop(strip.tops());
    }
}

class Wheel : public MinigameFixture {
  protected:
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
    const double shownAt = firstTop(*wheel);
    app.advance(800);
    EXPECT_FALSE(wheel->isSpinning());
    EXPECT_EQ(firstTop(*wheel), shownAt);
    app.advance(200);
    EXPECT_TRUE(wheel->isSpinning());
    EXPECT_NE(firstTop(*wheel), shownAt);
}

TEST_F(Wheel, BackKeyPaysNothingWhileMovingAndThePrizeOnceStopped) {
    for (bool afterStop : {false, true}) {
        prizes.clear();
        VerticalWheelScene* wheel = open();
        ASSERT_NE(wheel, nullptr);
        app.advance(afterStop ? 500 : 3000);
        if (afterStop) {
            while (!wheel->strip().stopped()) app.advance(100);
            EXPECT_FALSE(wheel->frameEventRunning());
        } else {
            ASSERT_TRUE(wheel->isSpinning());
        }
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
    for (size_t i = 0; i < wheel->wedgePictures().size(); ++i)
        tops.push_back(wheel->wedgePictures()[i]->y - vw::kWedges[i].height / 2);
    expectLoop(tops, 1e-3);  // pictures stand at float positions
    app.advance(1900);
    EXPECT_TRUE(app->scenes().overlayShown()) << "2000 ms after the stop";
    app.advance(600);
    EXPECT_FALSE(app->scenes().overlayShown());
}

// The played wheel at three display rates, from the same draws: the same wedge, the same run
// in seconds; each frame moves the strip by the time it brings, and every frame of a fast
// display shows it moving.
TEST_F(Wheel, TheFrameRateChangesNeitherThePrizeNorHowLongItRuns) {
    struct Run {
        double fps;
        int wedge = -1;
        double prize = 0;
        double runMs = 0;
    };
    std::vector<Run> runs;
    std::set<double> startTurns;
    for (uint64_t seed : {5u, 6u, 7u}) {
        for (const double fps : {60.0, 30.0, 120.0}) {
            Run run{fps};
            prizes.clear();
            app->random().seed(seed);
            VerticalWheelScene* wheel = open();
            ASSERT_NE(wheel, nullptr);
            startTurns.insert(firstTop(*wheel));
            const double frameMs = 1000 / fps;
            auto frame = [&] {
                app.clock().advance(frameMs);
                app->step();
            };
            double before = firstTop(*wheel);
            while (!wheel->isSpinning()) {
                before = wheel->wedgePictures()[0]->y;
                frame();
            }
            // The first moving frame already brings a whole frame's time.
            double moved = wheel->wedgePictures()[0]->y - before;
            if (moved < 0) moved += vw::kStripLength;
            EXPECT_NEAR(moved, 18 * 60 / fps, 0.1) << fps << " fps";
            const double started = app.now();
            int stillFrames = 0;
            while (!wheel->strip().stopped() && app.now() - started < 20000) {
                before = wheel->wedgePictures()[0]->y;
                frame();
                if (wheel->wedgePictures()[0]->y == before) ++stillFrames;
            }
            ASSERT_TRUE(wheel->strip().stopped()) << fps << " fps";
            EXPECT_EQ(stillFrames, 0) << fps << " fps";
            run.wedge = wheel->strip().stoppedWedge();
            run.prize = wheel->strip().prize();
            run.runMs = app.now() - started;
            expectLoop(wheel->strip().tops());
            settle();
            ASSERT_EQ(prizes.size(), 1u) << fps << " fps";
            EXPECT_EQ(prizes[0].get<double>(), run.prize) << fps << " fps";
            runs.push_back(run);
        }
    }
    for (size_t i = 0; i < runs.size(); ++i) {
        const Run& at60 = runs[i - i % 3];
        EXPECT_EQ(runs[i].wedge, at60.wedge) << runs[i].fps << " fps, run " << i;
        EXPECT_EQ(runs[i].prize, at60.prize) << runs[i].fps << " fps, run " << i;
        // Within a frame of 30 fps of the same run at 60.
        EXPECT_NEAR(runs[i].runMs, at60.runMs, 1000.0 / 30 + 1e-6) << runs[i].fps << " fps";
        EXPECT_GE(runs[i].runMs, 348 * vw::kTickMs) << runs[i].fps << " fps";
    }
    EXPECT_EQ(startTurns.size(), 3u) << "each game starts the strip at its own turn";
}

}  // namespace
}  // namespace minigames_test
