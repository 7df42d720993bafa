#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "engine/core/connection.h"
#include "engine/display/geometry.h"

namespace engine {
class App;
class Group;
struct FrameEvent;
}  // namespace engine

// `--autoplay N`: plays the machine by itself. Whenever the machine is idle (no spin under way,
// no overlay up) it taps the spin button the way a finger would; an overlay that waits for a
// finger (a minigame) gets taps and swipes; once N spins have started and the machine is idle
// again, it ends the app. So a whole game can be played headless.
namespace game::core {

class Autoplay {
  public:
    // Without a spin starting for this long (app time), autoplay gives up and ends the app
    // rather than run forever, whatever screen holds the machine.
    static constexpr double kStallMs = 300'000;
    // An overlay that has not ended by itself after this long gets a player's taps and swipes.
    static constexpr double kOverlayPatienceMs = 2500;
    static constexpr double kPokeEveryMs = 700;

    Autoplay(engine::App& app, int64_t spins);
    ~Autoplay();
    Autoplay(const Autoplay&) = delete;
    Autoplay& operator=(const Autoplay&) = delete;

    int64_t spinsStarted() const { return started_; }
    int64_t taps() const { return taps_; }
    bool finished() const { return finished_; }

    // Called instead of quitting the app when set (tests).
    std::function<void()> onFinished;

  private:
    void frame(const engine::FrameEvent& event);
    bool machineIdle() const;
    void playOverlay(double nowMs);
    bool answerPlatformScreen(double nowMs);
    void tapAt(const engine::RectF& box, double nowMs);
    bool tapSpinButton();
    void finish(const char* why);

    engine::App& app_;
    int64_t wanted_;
    int64_t started_ = 0;
    int64_t taps_ = 0;
    bool finished_ = false;
    bool waitingForSpin_ = false;  // a tap was made; did it start a spin?
    double lastProgressMs_ = -1;   // the spin count last moved
    int64_t lastSpinCount_ = 0;
    double overlaySinceMs_ = -1;
    double lastPokeMs_ = -1;
    std::weak_ptr<engine::Group> screen_;  // the ad or alert being answered
    double screenSinceMs_ = -1;
    engine::Connection frameListener_;
};

// Starts autoplay on the app; keep the result for as long as it should play.
std::unique_ptr<Autoplay> startAutoplay(engine::App& app, int64_t spins);

}  // namespace game::core
