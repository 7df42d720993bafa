#pragma once

#include <array>
#include <cstddef>
#include <vector>

#include "engine/physics/fixed_step.h"

namespace engine {
class Random;
}

// The wheel as a vertical strip, without drawing: thirteen wedges in one gapless loop that
// scrolls down through the window, slows down tick by tick and stops with one wedge centred
// on the pointer.
//
// The motion runs in ticks of 1000/60 ms whatever the display's frame rate: a 30 fps display
// runs two ticks a frame, a 120 fps one a tick every other frame. Speeds, the spin length and
// the slow-down are all counted in ticks, so the wedge the strip stops on depends only on the
// spin's draws (start offset, spin length, wedges wanted), never on the frame rate.
namespace game::minigames::vertical_wheel {

struct WedgeSpec {
    int value;  // credits before the level factor
    double height;
};

inline constexpr std::array<WedgeSpec, 13> kWedges{{{500, 50},
                                                    {400, 100},
                                                    {200, 150},
                                                    {100, 200},
                                                    {3000, 50},
                                                    {1000, 100},
                                                    {500, 150},
                                                    {200, 200},
                                                    {100, 250},
                                                    {1200, 50},
                                                    {900, 100},
                                                    {600, 150},
                                                    {300, 200}}};
inline constexpr double kStripLength = 1750;
inline constexpr double kTickMs = 1000.0 / 60;
inline constexpr double kStartSpeed = 18;  // units a tick
inline constexpr double kMinSpeed = 2;
inline constexpr int kSlowDownSpan = 500;
inline constexpr double kSpeedStep = kStartSpeed / kSlowDownSpan;
inline constexpr double kWindowWidth = 600;
inline constexpr double kWindowHeight = 657;

class WheelStrip {
  public:
    // Wedge 1 at the window's top, the others below it in table order.
    explicit WheelStrip(int levelFactor, double windowHeight = kWindowHeight);

    // The spin's set-up: its length in ticks and how many wedges pass the pointer before the
    // stop (1 to 3).
    void setUp(int spinTicks, int wedgesWanted);
    // The loop turned by a random part of its length, as each showing starts: from one fixed
    // start the spin's length would reach only a few neighbouring wedges.
    void randomStart(engine::Random& random);
    // setUp with the spin's draws: 350 to 450 ticks, 1 to 3 wedges.
    void randomSetUp(engine::Random& random);
    // One tick of motion; true on the tick the strip stops.
    bool step();
    // Runs the ticks that elapsedMs of display time owes, the rest carried to the next call;
    // true when the strip stopped during this call. A stall of more than half a second is not
    // caught up: the strip carries on where it was.
    bool advance(double elapsedMs);
    // Moves the loop by dy (down when positive), keeping it gapless and in table order.
    void shift(double dy);

    // The wedge the pointer line crosses (0-based), or -1 when none or two do.
    int wedgeAtPointer() const;

    bool stopped() const { return stoppedWedge_ >= 0; }
    int stoppedWedge() const { return stoppedWedge_; }
    double prize() const { return prize_; }
    double speed() const { return speed_; }
    int framesLeft() const { return framesLeft_; }
    int levelFactor() const { return levelFactor_; }
    // Tops of the wedges in window coordinates, in table order.
    const std::vector<double>& tops() const { return tops_; }
    // The tops to draw: ahead of tops() by the part of a tick that advance() has carried, so a
    // display faster than the ticks still sees the strip move every frame.
    std::vector<double> drawnTops() const;
    double height(int wedge) const { return kWedges[static_cast<std::size_t>(wedge)].height; }
    double bottom(int wedge) const {
        return tops_[static_cast<std::size_t>(wedge)] + height(wedge);
    }
    // The pointer line: 1 unit high, its centre at the middle of the window.
    double pointerTop() const { return pointerCentre_ - 0.5; }
    double pointerCentre() const { return pointerCentre_; }

  private:
    void wrapDown();
    void wrapUp();
    void stopSearch();

    int levelFactor_;
    double pointerCentre_;
    std::vector<double> tops_;
    int framesLeft_ = 0;
    double speed_ = kStartSpeed;
    int wanted_ = 1;
    int counted_ = 0;
    int lastCounted_ = -1;
    int stoppedWedge_ = -1;
    double prize_ = 0;
    engine::physics::FixedStep ticks_{kTickMs, 30};
};

// One spin's prize at levelFactor: the strip started, set up and run to its stop as the scene
// runs it, without the scene.
double playPrize(int levelFactor, engine::Random& random);

}  // namespace game::minigames::vertical_wheel
