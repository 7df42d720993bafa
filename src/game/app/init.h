#pragma once

namespace engine {
class App;
}

namespace game {

// Display time of the splash overlay.
inline constexpr double kSplashDebugMs = 1000;
inline constexpr double kSplashMs = 4000;

// The `init` start-up module: server calls that need no answer, platform globals, the launch
// count, then the machine scene with the splash overlay above it, and the first save.
void init(engine::App& app);

// What start-up does once the splash overlay has gone: the machine's splash hook, analytics
// "init", then both records are saved (device first).
void onSplashComplete(engine::App& app);

}  // namespace game
