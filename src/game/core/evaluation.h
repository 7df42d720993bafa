#pragma once

#include <span>

#include "game/core/definition.h"
#include "game/core/rules/paylines.h"
#include "game/core/rules/visible_grid.h"
#include "game/core/state.h"
#include "game/core/types.h"

// The payline evaluation as the machine scene runs it, on its tables.
namespace game::core {

// `checkWinningPaylines` on the scene: evaluates cells, appends to `winningPaylines`, sets
// `isFiveInARow` when a run of 5 was found, and stores the spin's win in `totalSpinWinnings`.
// Returns the win. Starting the payout flow 250 ms later is the caller's timer.
double checkWinningPaylines(const MachineDefinition& definition, SceneState& state,
                            std::span<const CellView> cells, double betAmount);

}  // namespace game::core
