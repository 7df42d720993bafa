#include "game/core/rules/paylines.h"

#include <algorithm>
#include <bit>

namespace game::core {

PaylineRules::PaylineRules(const MachineDefinition& def)
    : columns_(def.derived.reelColumns),
      gridCells_(def.derived.reelColumns * def.derived.reelRows),
      icons_(def.iconCount()),
      fiveWildsIcon_(def.derived.fiveWildsIcon),
      minRun_(def.derived.minComboForPayout) {
    minRun_.resize(static_cast<std::size_t>(icons_), 0);
    if (columns_ < 1) return;
    const auto& rows = def.winningCombos.winAmounts;
    payRows_ = static_cast<int>(rows.size());
    amounts_.assign(static_cast<std::size_t>(payRows_) * columns_, 0);
    paysNumber_.assign(amounts_.size(), 0);
    for (int i = 0; i < payRows_; ++i) {
        for (int n = 0; n < columns_ && n < static_cast<int>(rows[i].size()); ++n) {
            const PayEntry& e = rows[i][n];
            const std::size_t k = static_cast<std::size_t>(i) * columns_ + n;
            amounts_[k] = e.amount;
            paysNumber_[k] = e.isNumber;
        }
    }
    const auto& paylines = def.winningCombos.paylines;
    for (std::size_t k = 0; k < paylines.size(); ++k) {
        const Payline& line = paylines[k];
        if (!line.valid || static_cast<int>(line.positions.size()) != columns_) continue;
        Line l;
        l.number = static_cast<int>(k) + 1;
        l.offset = static_cast<int>(positions_.size());
        for (int p : line.positions) {
            positions_.push_back(p - 1);
            l.highest = std::max(l.highest, p);
            if (p <= 64) l.mask |= uint64_t{1} << (p - 1);
        }
        lines_.push_back(l);
    }
}

void PaylineRules::checkIfWinner(int payline, int reelsInARow, int firstIconValue,
                                 double paylineMultiplier, bool isFiveWildsInRow, bool isDebugger,
                                 Evaluation& result) const {
    if (!isDebugger && reelsInARow == 5) result.isFiveInARow = true;
    if (paylineMultiplier == 0) paylineMultiplier = 1;
    int paysAs = firstIconValue;
    if (isFiveWildsInRow && fiveWildsIcon_ > 0) paysAs = fiveWildsIcon_;
    if (paysAs < 1 || paysAs > icons_) return;
    const int minRun = minRun_[static_cast<std::size_t>(paysAs - 1)];
    if (minRun == 0 || reelsInARow < minRun) return;
    // A text or object entry counts towards the minimum run but has no amount to pay; such a
    // run is not a win at all, so nothing is shown or credited for it.
    if (!entry(paysAs, reelsInARow)) return;
    result.winningPaylines.push_back({payline, reelsInARow, paylineMultiplier, paysAs});
}

namespace {

// The run of the first cell's value along a line without wilds.
int runOf(const int* values, const int* positions, int columns) {
    const int first = values[positions[0]];
    int run = 1;
    int same = 1;
    for (int c = 1; c < columns; ++c) {
        same &= static_cast<int>(values[positions[c]] == first);
        run += same;
    }
    return run;
}

// The same for the usual five columns, unrolled.
int runOfFive(const int* values, const int* positions) {
    const int first = values[positions[0]];
    const int s1 = values[positions[1]] == first;
    const int s2 = s1 & (values[positions[2]] == first);
    const int s3 = s2 & (values[positions[3]] == first);
    const int s4 = s3 & (values[positions[4]] == first);
    return 1 + s1 + s2 + s3 + s4;
}

}  // namespace

void PaylineRules::walk(const Line& line, std::span<const CellView> cells, bool isDebugger,
                        Evaluation& result) const {
    const int* positions = positions_.data() + line.offset;
    const CellView& first = cells[static_cast<std::size_t>(positions[0])];
    // The usual payline: two different plain icons first, and the first pays no run of one.
    if (columns_ >= 2 && !first.isWild()) {
        const CellView& second = cells[static_cast<std::size_t>(positions[1])];
        if (!second.isWild() && second.value != first.value && !reaches(first.value, 1)) return;
    }
    int value = first.value;
    bool valueFixed = true;
    double multiplier = 0;
    int wilds = 0;
    if (first.isWild()) {
        multiplier = first.multiplier;
        wilds = 1;
        valueFixed = false;
    }
    int run = 1;
    for (int c = 1; c < columns_; ++c) {
        const CellView& cell = cells[static_cast<std::size_t>(positions[c])];
        const bool wild = cell.isWild();
        if (wild) {
            multiplier += cell.multiplier;
            ++wilds;
        } else if (!valueFixed) {
            value = cell.value;
            valueFixed = true;
        }
        if (!valueFixed || wild || cell.value == value) {
            ++run;
            if (run == columns_)
                checkIfWinner(line.number, run, value, multiplier, wilds == 5, isDebugger, result);
        } else {
            // Most runs end short of their icon's minimum run: nothing to judge then.
            if (run != 5 && !reaches(value, run)) return;
            checkIfWinner(line.number, run, value, multiplier, false, isDebugger, result);
            return;
        }
    }
}

void PaylineRules::walkWithWilds(const Line& line, const int* values, const int* wild,
                                 const double* multipliers, bool isDebugger,
                                 Evaluation& result) const {
    const int* positions = positions_.data() + line.offset;
    // The run's value is the first plain cell's; all wilds keep the first cell's.
    unsigned plain = 0;
    for (int c = 0; c < columns_; ++c) plain |= static_cast<unsigned>(wild[positions[c]] == 0) << c;
    const int value = values[positions[plain != 0 ? std::countr_zero(plain) : 0]];
    // A cell continues the run while every cell before it did: a wild, or the run's value. The
    // multipliers of the run's wilds add up in column order, as the walk adds them.
    int run = 0, same = 1, wildsInRun = 0;
    double multiplier = 0;
    for (int c = 0; c < columns_; ++c) {
        const int p = positions[c];
        same &= wild[p] | static_cast<int>(values[p] == value);
        run += same;
        const int counted = same & wild[p];
        wildsInRun += counted;
        multiplier += counted ? multipliers[p] : 0.0;
    }
    if (run == columns_) {
        checkIfWinner(line.number, run, value, multiplier, wildsInRun == 5, isDebugger, result);
    } else if (run == 5 || reaches(value, run)) {
        checkIfWinner(line.number, run, value, multiplier, false, isDebugger, result);
    }
}

void PaylineRules::evaluate(std::span<const CellView> cells, bool isDebugger,
                            Evaluation& result) const {
    if (columns_ < 1) return;
    const auto cellCount = static_cast<int>(cells.size());
    // Valid paylines lie inside the machine's grid; a smaller list of cells is checked per line.
    const bool fullGrid = cellCount >= gridCells_;
    if (fullGrid && cellCount <= 64 && columns_ >= 2) {
        // The walk of every line, counted without a branch per cell: a line without wilds is a
        // run of its first icon; through wilds the run takes the first plain icon's value.
        int values[64];
        int wild[64];
        double multipliers[64];
        uint64_t wilds = 0;
        for (int i = 0; i < cellCount; ++i) {
            const CellView& cell = cells[static_cast<std::size_t>(i)];
            values[i] = cell.value;
            wild[i] = cell.isWild();
            multipliers[i] = cell.multiplier;
            wilds |= static_cast<uint64_t>(wild[i]) << i;
        }
        for (const Line& line : lines_) {
            const int* positions = positions_.data() + line.offset;
            if (line.mask & wilds) {
                walkWithWilds(line, values, wild, multipliers, isDebugger, result);
                continue;
            }
            const int first = values[positions[0]];
            const int run =
                columns_ == 5 ? runOfFive(values, positions) : runOf(values, positions, columns_);
            // checkIfWinner does nothing for a run short of its minimum unless it is five long.
            const int minRun =
                first >= 1 && first <= icons_ ? minRun_[static_cast<std::size_t>(first - 1)] : 0;
            const bool judged = (run == columns_) | (run == 5) | ((minRun > 0) & (run >= minRun));
            if (judged) checkIfWinner(line.number, run, first, 0, false, isDebugger, result);
        }
        return;
    }
    for (const Line& line : lines_) {
        if (!fullGrid && line.highest > cellCount) continue;
        walk(line, cells, isDebugger, result);
    }
}

double PaylineRules::pay(const WinningPayline& record) const {
    const double* amount = entry(record.firstIconValue, record.reelsInARow);
    return amount ? *amount * record.paylineMultiplier : 0;
}

void checkIfWinner(const MachineDefinition& def, int payline, int reelsInARow, int firstIconValue,
                   double paylineMultiplier, bool isFiveWildsInRow, bool isDebugger,
                   Evaluation& result) {
    PaylineRules(def).checkIfWinner(payline, reelsInARow, firstIconValue, paylineMultiplier,
                                    isFiveWildsInRow, isDebugger, result);
}

void evaluatePaylines(const MachineDefinition& def, std::span<const CellView> cells,
                      bool isDebugger, Evaluation& result) {
    PaylineRules(def).evaluate(cells, isDebugger, result);
}

Evaluation evaluatePaylines(const MachineDefinition& def, std::span<const CellView> cells,
                            bool isDebugger) {
    Evaluation result;
    evaluatePaylines(def, cells, isDebugger, result);
    return result;
}

double paylinePay(const MachineDefinition& def, const WinningPayline& record) {
    return PaylineRules(def).pay(record);
}

double getPaylineWinnings(double paylinePay, bool anyRecord, double betAmount, int bonusIcons) {
    if (!anyRecord) return 0;
    double total = paylinePay * betAmount;
    if (bonusIcons > 0) total *= 2.0 * bonusIcons;
    return total;
}

double getPaylineWinnings(const MachineDefinition& def, std::span<const WinningPayline> records,
                          double betAmount, int bonusIcons) {
    const PaylineRules rules(def);
    double total = 0;
    for (const WinningPayline& record : records) total += rules.pay(record);
    return getPaylineWinnings(total, !records.empty(), betAmount, bonusIcons);
}

std::vector<PaylineReport> paylineReport(const MachineDefinition& def,
                                         std::span<const WinningPayline> records) {
    const PaylineRules rules(def);
    std::vector<PaylineReport> report;
    report.reserve(records.size());
    for (const WinningPayline& record : records) {
        std::string run = "x";
        run += std::to_string(record.reelsInARow);
        report.push_back({record.firstIconValue, std::move(run), record.payline,
                          record.paylineMultiplier, rules.pay(record)});
    }
    return report;
}

}  // namespace game::core
