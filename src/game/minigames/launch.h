#pragma once

#include <functional>
#include <string>
#include <vector>

namespace engine {
class App;
}

namespace game::core {
struct MachineDefinition;
struct SceneState;
}  // namespace game::core

// How a minigame is requested and chosen: `startMinigame` of `functions`, the minigame scenes'
// registration and the level factors of their prizes.
namespace game::minigames {

// What the launch needs from the machine scene.
struct MinigameLink {
    engine::App* app = nullptr;
    core::SceneState* state = nullptr;
    // The machine's `minigames` and its icons; may be null (no minigame can open).
    const core::MachineDefinition* definition = nullptr;
};

// "minigames/<name>/<name>".
std::string sceneName(const std::string& minigame);

// Registers the minigame scenes of this build with the scene manager and installs
// `startMinigame` (and `getMinigameIcon`, when the scene has not) into the link's `functions`.
void installMinigames(const MinigameLink& link);

// `startMinigame`. A request while one runs is dropped (true: the running one will pay). Else
// one entry of the machine's `minigames` is drawn, entries whose scene this build lacks left out,
// and shown modally with a fade; true when it opened. False, with `isInMinigame` left clear, when
// nothing could open.
bool startMinigame(const MinigameLink& link);

// The entries of names whose scene is registered, in list order (repeats kept: a name listed
// twice is drawn twice as often).
std::vector<std::string> availableMinigames(engine::App& app,
                                            const std::vector<std::string>& names);

// Level factors: pick-a-card, wheel and rope scale by 3 x ceil(level / 5), the chests by the
// level itself.
int levelFactor(double level);
int chestLevelFactor(double level);
// The player's `level` of `storeTable`, read once by each minigame when it loads.
double playerLevel();

}  // namespace game::minigames
