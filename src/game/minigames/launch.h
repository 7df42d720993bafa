#pragma once

#include <functional>
#include <string>
#include <vector>

#include "game/core/operations.h"
#include "game/minigames/level_factors.h"

namespace engine {
class App;
}

namespace game::core {
struct MachineDefinition;
struct SceneState;
}  // namespace game::core

// How a minigame is requested and chosen: `startMinigame`, the minigame scenes'
// registration and the level factors of their prizes.
namespace game::minigames {

// "minigames/<name>/<name>".
std::string sceneName(const std::string& minigame);

// The launch: registers the minigame scenes of this build with the scene manager, and opens one
// of the machine's minigames on request (`startMinigame`).
class Minigames final : public core::MinigameControl {
  public:
    // definition may be null (no machine data: no minigame can open).
    Minigames(engine::App& app, core::SceneState& state, const core::MachineDefinition* definition,
              core::PayoutControl& payout);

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
    core::SceneState& state_;
    const core::MachineDefinition* definition_;
    core::PayoutControl& payout_;
    bool up_ = false;
};

// The entries of names whose scene is registered, in list order (repeats kept: a name listed
// twice is drawn twice as often).
std::vector<std::string> availableMinigames(engine::App& app,
                                            const std::vector<std::string>& names);

// The player's `level` of `storeTable`, read once by each minigame when it loads.
double playerLevel();

}  // namespace game::minigames
