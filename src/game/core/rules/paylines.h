#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "game/core/definition.h"
#include "game/core/types.h"

// Payline evaluation: every payline is walked left to right over the visible grid, wilds
// standing in, and each run long enough to pay becomes a winning payline record.
namespace game::core {

// The outcome of walking the paylines.
struct Evaluation {
    std::vector<WinningPayline> winningPaylines;
    bool isFiveInARow = false;  // a run of exactly 5 was judged (never in the simulation)
};

// The paylines and the pay table of one machine, laid out once for the walk. Play and the
// odds simulation both evaluate through this.
class PaylineRules {
  public:
    explicit PaylineRules(const MachineDefinition& definition);

    // Judges one payline's run (`checkIfWinner`): a run of exactly 5 sets the five-in-a-row
    // flag (not in the simulation); a run at least the icon's minimum run appends a record.
    // When all five cells were wilds the run pays as the machine's plain wild, whatever cell
    // led it (an orb may have turned a scatter, bonus or diamond cell wild, and those pay
    // nothing of their own).
    void checkIfWinner(int payline, int reelsInARow, int firstIconValue, double paylineMultiplier,
                       bool isFiveWildsInRow, bool isDebugger, Evaluation& result) const;

    // Walks every payline over cells (by grid position); appends to result. Paylines that name
    // cells outside the grid never pay (the load logged them).
    void evaluate(std::span<const CellView> cells, bool isDebugger, Evaluation& result) const;

    // One record's pay in bets: the pay-table entry times the multiplier; 0 when the entry is
    // missing or not a number.
    double pay(const WinningPayline& record) const;

    int columns() const { return columns_; }

  private:
    struct Line {
        int number = 0;     // in the pay table, from 1
        int offset = 0;     // into positions_
        int highest = 0;    // largest grid position on the line
        uint64_t mask = 0;  // its cells, when they lie in the first 64
    };
    // Pay-table entry for (icon, run); null when missing or not a number.
    const double* entry(int icon, int run) const {
        if (icon < 1 || icon > payRows_ || run < 1 || run > columns_) return nullptr;
        const std::size_t k = static_cast<std::size_t>(icon - 1) * columns_ + (run - 1);
        return paysNumber_[k] ? &amounts_[k] : nullptr;
    }
    // Whether a run of `run` icons `icon` is at least the icon's minimum run.
    bool reaches(int icon, int run) const {
        if (icon < 1 || icon > icons_) return false;
        const int minRun = minRun_[static_cast<std::size_t>(icon - 1)];
        return minRun > 0 && run >= minRun;
    }
    // The walk over gathered cells (by grid position - 1), for a line through wilds.
    void walkWithWilds(const Line& line, const int* values, const int* wild,
                       const double* multipliers, bool isDebugger, Evaluation& result) const;
    void walk(const Line& line, std::span<const CellView> cells, bool isDebugger,
              Evaluation& result) const;

    int columns_ = 0;
    int gridCells_ = 0;
    int icons_ = 0;    // reel icons
    int payRows_ = 0;  // rows of the pay table
    int fiveWildsIcon_ = 0;
    std::vector<Line> lines_;
    std::vector<int> positions_;       // 0-based grid positions, columns_ per line
    std::vector<int> minRun_;          // by icon number - 1; 0: never pays
    std::vector<double> amounts_;      // by (icon - 1) x columns + run - 1
    std::vector<uint8_t> paysNumber_;  // the entry is a number
};

// `checkIfWinner` and the walk on a definition, for a single use.
void checkIfWinner(const MachineDefinition& definition, int payline, int reelsInARow,
                   int firstIconValue, double paylineMultiplier, bool isFiveWildsInRow,
                   bool isDebugger, Evaluation& result);
void evaluatePaylines(const MachineDefinition& definition, std::span<const CellView> cells,
                      bool isDebugger, Evaluation& result);
Evaluation evaluatePaylines(const MachineDefinition& definition, std::span<const CellView> cells,
                            bool isDebugger);

// One record's pay in bets (see PaylineRules::pay).
double paylinePay(const MachineDefinition& definition, const WinningPayline& record);

// `getPaylineWinnings` for play: the records' pay times the bet, times 2 x bonusIcons when
// bonus icons are on screen; 0 without records.
double getPaylineWinnings(const MachineDefinition& definition,
                          std::span<const WinningPayline> records, double betAmount,
                          int bonusIcons);
// The same from the records' summed pay in bets.
double getPaylineWinnings(double paylinePay, bool anyRecord, double betAmount, int bonusIcons);
// `getPaylineWinnings` for the simulation: one report record per winning payline.
std::vector<PaylineReport> paylineReport(const MachineDefinition& definition,
                                         std::span<const WinningPayline> records);

}  // namespace game::core
