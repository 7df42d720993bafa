#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/app/capture_moment.h"
#include "game/app/scripted_taps.h"

namespace engine {
class App;
class WallClock;
}  // namespace engine

namespace game {

struct CommandLine;

// Everything the command line decides for a run of the game.
struct AppOptions {
    bool headless = false;
    // Headless runs draw no frame nobody sees: only the screenshot, when one is asked for. This
    // draws and presents every frame as a window would (render tests, frame benchmarks).
    bool renderEveryFrame = false;
    // Headless, draws as a window does: only turns whose picture changed (idle-cost tests).
    bool drawChangedFrames = false;
    // Every 5 s of app time, print to stderr the turns run, the frames drawn and their batches,
    // the spins played so far and the resident memory.
    bool frameStats = false;
    // A window whose clock advances one frame per turn, with no waiting between frames: the
    // game plays as in real time, only as fast as the machine draws (long soak runs).
    bool virtualTime = false;
    // An autoplay leaves the machine at rest when its spins are played, and the app runs on
    // (the cost of a machine at rest with what its last spin left on screen).
    bool stayAfterAutoplay = false;
    std::filesystem::path documentsDir;  // empty: the engine's default (XDG data home)
    std::filesystem::path resourcesDir;  // empty: the built resource directory
    std::optional<uint64_t> seed;        // empty: the current time
    bool simulator = false;              // debug mode as the desktop simulator
    bool offline = false;                // the device reports no internet
    std::optional<std::string> deviceId;
    std::optional<std::string> launchNotification;  // launched by a tapped notification
    std::filesystem::path settingsFile;         // empty: settings.json in the documents directory
    std::vector<std::string> settings;          // NAME=VALUE overrides
    int64_t maxFrames = -1;                     // < 0: until the window closes
    std::filesystem::path screenshot;           // the last frame as PNG, when given
    std::optional<CaptureMoment> screenshotAt;  // the run ends then (the screenshot's moment)
    std::shared_ptr<engine::WallClock> wallClock;  // null: the system's
    std::filesystem::path ledgerFile;              // every credit move as CSV, when given
    std::optional<std::string> forceGrid;  // icons the next paid spin lands (debug mode only)
    std::vector<ScriptedTap> taps;         // taps the run plays by itself (debug mode only)
    // Runs once start-up has entered the machine scene, before the loop (autoplay starts here).
    // What it returns is kept until the loop has ended and is released while the app still
    // exists, so it may hold the app's timers and listeners.
    std::function<std::shared_ptr<void>(engine::App&)> afterStartup;
};

// Runs the game: settings, the app, start-up, the loop. Returns the process exit code.
// Modules that are not part of the app shell install their start-up hooks in
// globals().hooks before this is called (see hooks.h).
int runApp(const AppOptions& options);

// The same from the parsed command line (--odds and --autoplay are left to their modules).
AppOptions appOptions(const CommandLine& commandLine);
int runApp(const CommandLine& commandLine);

}  // namespace game
