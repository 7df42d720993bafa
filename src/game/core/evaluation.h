#pragma once

#include <span>
#include <vector>

#include "game/core/definition.h"
#include "game/core/state.h"
#include "game/core/types.h"

// Payline evaluation: every payline is walked left to right over the visible grid, wilds
// standing in, and each run long enough to pay becomes a winning payline record.
namespace game::core {

// The visible grid as the odds simulation builds it: grid row r is visible row r, no tall-icon
// covering. Cells are listed by grid position: row by row from the top left.
void simulationCells(const MachineDefinition& definition, const ResultGrid& grid,
                     std::vector<CellView>& cells);
// The same from views made once per icon (index icon number - 1), for many spins.
void simulationCells(std::span<const CellView> byIcon, const ResultGrid& grid,
                     std::vector<CellView>& cells);
std::vector<CellView> iconViews(const MachineDefinition& definition);

// The visible grid as the reels come to rest in play: grid row 1 on the bottom row, the last
// grid row on the top row, and an icon k cells tall covering the k - 1 cells below it with its
// value and special. By grid position; `rows` is the reel slot (2 .. rows + 1).
std::vector<ResultIcon> restingCells(const MachineDefinition& definition, const ResultGrid& grid);

// What the evaluation reads of result icons (pointers stay valid while icons lives).
std::vector<CellView> cellViews(const std::vector<ResultIcon>& icons);

// The outcome of walking the paylines.
struct Evaluation {
    std::vector<WinningPayline> winningPaylines;
    bool isFiveInARow = false;  // a run of exactly 5 was judged (never in the simulation)
};

// Judges one payline's run (`checkIfWinner`): a run of exactly 5 sets the five-in-a-row flag
// (not in the simulation); a run at least the icon's minimum run appends a record, paying as
// the machine's plain wild when all five cells were wilds.
void checkIfWinner(const MachineDefinition& definition, int payline, int reelsInARow,
                   int firstIconValue, double paylineMultiplier, bool isFiveWildsInRow,
                   bool isDebugger, Evaluation& result);

// Walks every payline over cells (by grid position). Paylines that name cells outside the
// grid never pay (the load logged them).
void evaluatePaylines(const MachineDefinition& definition, std::span<const CellView> cells,
                      bool isDebugger, Evaluation& result);
Evaluation evaluatePaylines(const MachineDefinition& definition, std::span<const CellView> cells,
                            bool isDebugger);

// One record's pay in bets: the pay-table entry times the multiplier; 0 when the entry is
// missing or not a number.
double paylinePay(const MachineDefinition& definition, const WinningPayline& record);

// `getPaylineWinnings` for play: the records' pay times the bet, times 2 x bonusIcons when
// bonus icons are on screen; 0 without records.
double getPaylineWinnings(const MachineDefinition& definition,
                          std::span<const WinningPayline> records, double betAmount,
                          int bonusIcons);
// `getPaylineWinnings` for the simulation: one report record per winning payline.
std::vector<PaylineReport> paylineReport(const MachineDefinition& definition,
                                         std::span<const WinningPayline> records);

// `checkWinningPaylines` on the scene: evaluates cells, appends to `winningPaylines`, sets
// `isFiveInARow` when a run of 5 was found, and stores the spin's win in `totalSpinWinnings`.
// Returns the win. Starting the payout flow 250 ms later is the caller's timer.
double checkWinningPaylines(const MachineDefinition& definition, SceneState& state,
                            std::span<const CellView> cells, double betAmount);

}  // namespace game::core
