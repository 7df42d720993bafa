/*
 * Scores the cells against the machine's paylines and leaves the lines, the five-in-a-row flag and
 * the win in the scene state.
 */
#include "game/core/evaluation.h"

namespace game::core {

double checkWinningPaylines(const MachineDefinition& def, SceneState& state,
                            std::span<const CellView> cells, double betAmount) {
    Evaluation result;
    evaluatePaylines(def, cells, false, result);
    if (result.isFiveInARow) state.boolean.isFiveInARow = true;
    auto& list = state.tables.winningPaylines;
    list.insert(list.end(), result.winningPaylines.begin(), result.winningPaylines.end());
    // The sum covers the whole table, so lines left from an earlier call count again.
    state.number.totalSpinWinnings =
        getPaylineWinnings(def, list, betAmount, state.number.bonusIcons);
    return state.number.totalSpinWinnings;
}

}  // namespace game::core
