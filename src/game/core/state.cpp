/*
 * Fills the scene's reel and pay figures from a machine definition, overwriting the old ones and
 * leaving all other state as it was.
 */
#include "game/core/state.h"

namespace game::core {

void publishDefinition(const MachineDefinition& definition, SceneState& state) {
    state.number.reelColumns = definition.derived.reelColumns;
    state.number.reelRows = definition.derived.reelRows;
    state.number.maxWin = definition.derived.maxWin;
    state.tables.winningCombos = definition.winningCombos;
    state.tables.minComboForPayout = definition.derived.minComboForPayout;
}

}  // namespace game::core
