#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace engine {
class App;
}

namespace game {

// What the launch decides beyond the engine's own configuration.
struct StartOptions {
    bool simulator = false;               // --simulator: the desktop simulator, debug mode
    std::optional<std::string> deviceId;  // --device-id: overrides the stored identifier
    std::optional<uint64_t> seed;         // --seed: else the current time in seconds
    nlohmann::ordered_json launchArgs = nlohmann::ordered_json::object();
};

// The `main` start-up module: seeds the generator, reads or creates both records, detects a
// first run or an account switch, decides debug mode, loads the shared modules, then runs
// `init`. Settings must already be in globals().settings.
void runMain(engine::App& app, const StartOptions& options);

// Keeps the modules start-up loaded (key handler, sounds, toasts) alive for the run; ends them
// when the app goes (and in tests).
void shutdownGame();

}  // namespace game
