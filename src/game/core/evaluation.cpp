#include "game/core/evaluation.h"

#include <algorithm>

namespace game::core {

namespace {

const PayEntry* payEntry(const MachineDefinition& def, int icon, int run) {
    const auto& rows = def.winningCombos.winAmounts;
    if (icon < 1 || icon > static_cast<int>(rows.size())) return nullptr;
    const auto& row = rows[icon - 1];
    if (run < 1 || run > static_cast<int>(row.size())) return nullptr;
    return &row[run - 1];
}

void walkPayline(const MachineDefinition& def, int payline, const std::vector<int>& positions,
                 std::span<const CellView> cells, bool isDebugger, Evaluation& result) {
    const int columns = def.derived.reelColumns;
    const CellView& first = cells[positions[0] - 1];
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
    for (int c = 1; c < columns; ++c) {
        const CellView& cell = cells[positions[c] - 1];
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
            if (run == columns)
                checkIfWinner(def, payline, run, value, multiplier, wilds == 5, isDebugger, result);
        } else {
            checkIfWinner(def, payline, run, value, multiplier, false, isDebugger, result);
            return;
        }
    }
}

}  // namespace

void simulationCells(const MachineDefinition& def, const ResultGrid& grid,
                     std::vector<CellView>& cells) {
    simulationCells(iconViews(def), grid, cells);
}

void simulationCells(std::span<const CellView> byIcon, const ResultGrid& grid,
                     std::vector<CellView>& cells) {
    cells.resize(static_cast<std::size_t>(grid.rows()) * grid.columns());
    const auto icons = static_cast<int>(byIcon.size());
    std::size_t j = 0;
    for (int row = 1; row <= grid.rows(); ++row)
        for (const int value : grid.row(row))
            cells[j++] = value >= 1 && value <= icons ? byIcon[static_cast<std::size_t>(value - 1)]
                                                      : CellView(value, nullptr);
}

std::vector<CellView> iconViews(const MachineDefinition& def) {
    std::vector<CellView> views;
    for (int i = 1; i <= def.iconCount(); ++i) views.emplace_back(i, def.icon(i).special.get());
    return views;
}

std::vector<ResultIcon> restingCells(const MachineDefinition& def, const ResultGrid& grid) {
    const int rows = grid.rows();
    const int columns = grid.columns();
    std::vector<ResultIcon> cells(static_cast<std::size_t>(rows) * columns);
    auto at = [&](int visibleRow, int column) -> ResultIcon& {
        return cells[static_cast<std::size_t>(visibleRow - 1) * columns + (column - 1)];
    };
    for (int column = 1; column <= columns; ++column) {
        for (int v = 1; v <= rows; ++v) {
            const int value = grid.at(rows - v + 1, column);
            ResultIcon& icon = at(v, column);
            icon.value = value;
            icon.column = column;
            icon.rows = v + 1;
            if (value >= 1 && value <= def.iconCount()) {
                icon.rowsTall = def.icon(value).rowsTall;
                icon.special = def.icon(value).special;
            }
        }
        // A tall icon covers the cells below it; covered cells no longer cover anything.
        for (int v = 1; v < rows; ++v) {
            const ResultIcon top = at(v, column);
            for (int k = 1; k < top.rowsTall && v + k <= rows; ++k) {
                ResultIcon& covered = at(v + k, column);
                covered.value = top.value;
                covered.special = top.special;
                covered.rowsTall = 1;
            }
        }
    }
    return cells;
}

std::vector<CellView> cellViews(const std::vector<ResultIcon>& icons) {
    std::vector<CellView> views;
    views.reserve(icons.size());
    for (const ResultIcon& icon : icons) views.emplace_back(icon.value, icon.special.get());
    return views;
}

void checkIfWinner(const MachineDefinition& def, int payline, int reelsInARow, int firstIconValue,
                   double paylineMultiplier, bool isFiveWildsInRow, bool isDebugger,
                   Evaluation& result) {
    if (!isDebugger && reelsInARow == 5) result.isFiveInARow = true;
    if (paylineMultiplier == 0) paylineMultiplier = 1;
    const auto& minimum = def.derived.minComboForPayout;
    if (firstIconValue < 1 || firstIconValue > static_cast<int>(minimum.size())) return;
    const int minRun = minimum[firstIconValue - 1];
    if (minRun == 0 || reelsInARow < minRun) return;
    int paysAs = firstIconValue;
    if (isFiveWildsInRow && def.derived.fiveWildsIcon > 0) paysAs = def.derived.fiveWildsIcon;
    // A text or object entry counts towards the minimum run but has no amount to pay; such a
    // run is not a win at all, so nothing is shown or credited for it.
    const PayEntry* entry = payEntry(def, paysAs, reelsInARow);
    if (!entry || !entry->isNumber) return;
    result.winningPaylines.push_back({payline, reelsInARow, paylineMultiplier, paysAs});
}

void evaluatePaylines(const MachineDefinition& def, std::span<const CellView> cells,
                      bool isDebugger, Evaluation& result) {
    const auto& paylines = def.winningCombos.paylines;
    const auto cellCount = static_cast<int>(cells.size());
    if (def.derived.reelColumns < 1) return;
    // Valid paylines lie inside the machine's grid; a smaller list of cells is checked per line.
    const bool fullGrid = cellCount >= def.derived.reelColumns * def.derived.reelRows;
    for (std::size_t k = 0; k < paylines.size(); ++k) {
        const Payline& line = paylines[k];
        if (!line.valid) continue;
        const bool inside =
            fullGrid || std::all_of(line.positions.begin(), line.positions.end(),
                                    [&](int p) { return p >= 1 && p <= cellCount; });
        if (!inside) continue;
        walkPayline(def, static_cast<int>(k) + 1, line.positions, cells, isDebugger, result);
    }
}

Evaluation evaluatePaylines(const MachineDefinition& def, std::span<const CellView> cells,
                            bool isDebugger) {
    Evaluation result;
    evaluatePaylines(def, cells, isDebugger, result);
    return result;
}

double paylinePay(const MachineDefinition& def, const WinningPayline& record) {
    const PayEntry* entry = payEntry(def, record.firstIconValue, record.reelsInARow);
    if (!entry || !entry->isNumber) return 0;
    return entry->amount * record.paylineMultiplier;
}

double getPaylineWinnings(const MachineDefinition& def, std::span<const WinningPayline> records,
                          double betAmount, int bonusIcons) {
    if (records.empty()) return 0;
    double total = 0;
    for (const WinningPayline& record : records) total += paylinePay(def, record);
    total *= betAmount;
    if (bonusIcons > 0) total *= 2.0 * bonusIcons;
    return total;
}

std::vector<PaylineReport> paylineReport(const MachineDefinition& def,
                                         std::span<const WinningPayline> records) {
    std::vector<PaylineReport> report;
    report.reserve(records.size());
    for (const WinningPayline& record : records) {
        std::string run = "x";
        run += std::to_string(record.reelsInARow);
        report.push_back({record.firstIconValue, std::move(run), record.payline,
                          record.paylineMultiplier, paylinePay(def, record)});
    }
    return report;
}

double checkWinningPaylines(const MachineDefinition& def, SceneState& state,
                            std::span<const CellView> cells, double betAmount) {
    Evaluation result;
    evaluatePaylines(def, cells, false, result);
    if (result.isFiveInARow) state.boolean.isFiveInARow = true;
    auto& list = state.tables.winningPaylines;
    list.insert(list.end(), result.winningPaylines.begin(), result.winningPaylines.end());
    state.number.totalSpinWinnings =
        getPaylineWinnings(def, list, betAmount, state.number.bonusIcons);
    return state.number.totalSpinWinnings;
}

}  // namespace game::core
