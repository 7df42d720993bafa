#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class App;
}

namespace game {

// A tap a run plays by itself: at a point of the 720 x 1280 content area, a moment of app time
// after the start. Written "X,Y@MS" (--tap 668,50@6000).
struct ScriptedTap {
    float x = 0, y = 0;
    double atMs = 0;

    // The tap, or nothing with the reason in error.
    static std::optional<ScriptedTap> parse(std::string_view text, std::string& error);
};

// Schedules the taps on the app's timers: each a touch down and, 80 ms later, its release at
// the same point, as a finger would. The returned handle cancels those still to come.
std::shared_ptr<void> playTaps(engine::App& app, const std::vector<ScriptedTap>& taps);

}  // namespace game
