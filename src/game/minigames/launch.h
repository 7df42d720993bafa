#pragma once

#include <string>

#include "game/minigames/level_factors.h"

namespace engine {
class App;
class SceneManager;
}  // namespace engine

namespace game::core {
struct Services;
}

// The minigame scenes of this build and what they read when they load. The machine's launch
// (core/round/minigame_launch.h) opens them by name.
namespace game::minigames {

struct MinigameMachine;

// "minigames/<name>/<name>".
std::string sceneName(const std::string& minigame);

// Registers the minigame scenes of this build with the scene manager; each hands its prize to
// machine's payout.
void registerMinigames(engine::SceneManager& scenes, const MinigameMachine& machine);

// The feature's installation: the minigame scenes, paying through the machine scene's payout.
void install(engine::App& app, core::Services& services);

// The player's `level` of `storeTable`, read once by each minigame when it loads.
double playerLevel();

}  // namespace game::minigames
