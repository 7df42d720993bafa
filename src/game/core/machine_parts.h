#pragma once

#include <memory>

#include "game/core/round/free_spins.h"
#include "game/core/machine/hud.h"
#include "game/core/machine/reel_icons.h"
#include "game/core/machine/reels.h"
#include "game/core/round/minigame_launch.h"
#include "game/core/round/payout.h"
#include "game/core/rules/selection.h"
#include "game/core/round/spin_cycle.h"

namespace engine {
class App;
class SpriteSheet;
}  // namespace engine

// The machine's parts, built together because they reach each other: the HUD starts spins and
// pays a level reached at rest, the spin cycle hands its result to the payout flow, the flow
// ends the round and refreshes the HUD. Each holds references to the others from its
// constructor; none calls another before all are built.
namespace game::core {

class Events;
class Features;

struct MachineParts {
    MachineParts(engine::App& app, Events& events, Features& features, SceneState& state,
                 const MachineDefinition& definition, MachineSurface& surface,
                 MachineEnvironment& environment, std::shared_ptr<engine::SpriteSheet> reelSheet,
                 std::weak_ptr<const void> lifetime);

    SymbolSelector selector;
    Reels reels;
    MinigameLaunch minigames;
    Hud hud;
    SpinCycle spin;
    free_spins::FreeSpins freeSpins;
    payout::Winning winning;
};

}  // namespace game::core
