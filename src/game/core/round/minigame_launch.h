#pragma once

#include <string>
#include <vector>

#include "game/core/operations.h"

namespace engine {
class App;
}

// The launch of the machine's minigames: one of the machine data's `minigames` is drawn and its
// scene opened by name; the scenes themselves are registered from above the core (see
// minigames/launch.h).
namespace game::core {

struct MachineDefinition;
struct SceneState;
class MachineEnvironment;

// The way of a minigame's overlay in and out: its curtains close over the screen and part again
// in this time.
inline constexpr double kMinigameCurtainsMs = 760;

// "minigames/<name>/<name>": the scene a minigame of the machine data is registered as.
std::string minigameScene(const std::string& minigame);

// The entries of names whose scene is registered, in list order (repeats kept: a name listed
// twice is drawn twice as often).
std::vector<std::string> availableMinigames(engine::App& app,
                                            const std::vector<std::string>& names);

class MinigameLaunch final : public MinigameControl {
  public:
    // definition may be null (no machine data: no minigame can open). The pictures of the
    // machine's minigames are decoded on the side from now on.
    MinigameLaunch(engine::App& app, SceneState& state, const MachineDefinition* definition,
                   MachineEnvironment& environment);

    // `startMinigame`. A request while one runs is dropped (true: the running one will pay).
    // Else one entry of the machine's `minigames` is drawn, entries whose scene this build lacks
    // left out, and shown modally with a fade; true when it opened. False, with `isInMinigame`
    // left clear, when nothing could open.
    bool startMinigame() override;
    bool minigameUp() const override { return up_; }
    void minigameEnded() override;

  private:
    // The screens read `isInMinigame`; the launch alone writes it.
    void setUp(bool up);

    engine::App& app_;
    SceneState& state_;
    const MachineDefinition* definition_;
    MachineEnvironment& environment_;
    bool up_ = false;
};

}  // namespace game::core
