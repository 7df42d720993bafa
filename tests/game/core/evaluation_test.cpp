#include "game/core/evaluation.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/tiny_machine.h"

namespace {

using game::core::CellView;
using game::core::WinningPayline;
using ::testing::ElementsAre;

// Visible rows from the top, as plain icons of the tiny machine.
std::vector<CellView> cells(const game::core::MachineDefinition& def,
                            const std::vector<std::vector<int>>& rows) {
    std::vector<CellView> out;
    for (const auto& row : rows)
        for (int v : row) out.push_back({v, def.icon(v).special.get()});
    return out;
}

TEST(Evaluation, CheckWinningPaylinesFillsTheSceneTables) {
    const auto def = core_test::loadTiny().definition;
    game::core::SceneState state;
    state.number.bonusIcons = 1;
    const auto grid = cells(def, {{7, 8, 7, 8, 7}, {2, 2, 2, 2, 2}, {4, 1, 1, 5, 2}});
    const double win = game::core::checkWinningPaylines(def, state, grid, 10);
    // B x5 = 50, wild x2 A A wild = 20 x 2 = 40; times bet 10, times 2 for the bonus icon.
    EXPECT_DOUBLE_EQ(win, 1800);
    EXPECT_DOUBLE_EQ(state.number.totalSpinWinnings, 1800);
    EXPECT_TRUE(state.boolean.isFiveInARow);
    EXPECT_THAT(state.tables.winningPaylines,
                ElementsAre(WinningPayline{1, 5, 1, 2}, WinningPayline{3, 4, 2, 1}));
}

}  // namespace
