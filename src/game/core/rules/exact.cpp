#include "game/core/rules/exact.h"

#include <algorithm>
#include <vector>

namespace game::core {

namespace {

// One row's possible contents with their probabilities.
struct RowOutcome {
    std::vector<int> icons;
    double probability = 0;
};

// The chance of each icon in a cell of column c by the weighted draw: r runs from 1 to T - 1
// and the icon shuffled last among those with a weight gives up one unit, so an icon of weight
// w comes with (w - 1/n) / (T - 1) for the n icons that have one; below T = 2 icon 1 always.
std::vector<double> cellChances(const MachineDefinition& def, int column) {
    const int icons = def.iconCount();
    std::vector<double> chance(static_cast<std::size_t>(icons), 0);
    const int allowed = std::clamp(def.reelData.reelData[column - 1].maxReelNumber, 1, icons);
    double total = 0;
    int weighted = 0;
    for (int i = 1; i <= allowed; ++i) {
        total += def.icon(i).odds;
        weighted += def.icon(i).odds > 0;
    }
    if (total < 2 || weighted == 0) {
        chance[0] = 1;
        return chance;
    }
    for (int i = 1; i <= allowed; ++i) {
        const int w = def.icon(i).odds;
        if (w > 0) chance[static_cast<std::size_t>(i - 1)] = (w - 1.0 / weighted) / (total - 1);
    }
    return chance;
}

}  // namespace

ExactResult exactPaylines(const MachineRules& rules) {
    const MachineDefinition& def = rules.definition();
    const int rows = def.derived.reelRows;
    const int columns = def.derived.reelColumns;
    if (rows < 1 || columns < 1) return {std::nullopt, "the machine has no reels"};
    const double forced = std::clamp(def.oddsData.forcedResultPercentage, 0.0, 1.0);
    const auto& combos = def.oddsData.forcedCombos;

    // Which icons can land at all.
    std::vector<bool> lands(static_cast<std::size_t>(def.iconCount()), false);
    std::vector<std::vector<double>> chances;
    for (int c = 1; c <= columns; ++c) {
        chances.push_back(cellChances(def, c));
        for (int i = 0; i < def.iconCount(); ++i)
            lands[static_cast<std::size_t>(i)] =
                lands[static_cast<std::size_t>(i)] ||
                (forced < 1 && chances.back()[static_cast<std::size_t>(i)] > 0);
    }
    if (forced > 0)
        for (const auto& combo : combos)
            for (int icon : combo) lands[static_cast<std::size_t>(icon - 1)] = true;
    for (int i = 1; i <= def.iconCount(); ++i) {
        if (!lands[static_cast<std::size_t>(i - 1)]) continue;
        if (def.icon(i).rowsTall > 1)
            return {std::nullopt, "icon " + std::to_string(i) + " is taller than a cell"};
        if (def.icon(i).special && def.icon(i).special->wildSpread)
            return {std::nullopt, "icon " + std::to_string(i) + " is a wild spread"};
    }

    // The outcomes of one row: a forced combination (or, without any, the weighted draw), or
    // every cell by weight.
    std::vector<RowOutcome> row;
    const double drawn = combos.empty() ? 1 : 1 - forced;
    double rowCount = 1;
    for (const auto& column : chances)
        rowCount *= static_cast<double>(
            std::count_if(column.begin(), column.end(), [](double p) { return p > 0; }));
    double grids = 1;
    for (int r = 0; r < rows; ++r) grids *= rowCount + static_cast<double>(combos.size());
    if (grids > kMaxExactGrids)
        return {std::nullopt, "too many grids to sum over (" + std::to_string(grids) + ")"};
    if (drawn > 0) {
        std::vector<int> icons(static_cast<std::size_t>(columns), 1);
        auto fill = [&](auto&& self, int c, double p) -> void {
            if (c == columns) {
                row.push_back({icons, p * drawn});
                return;
            }
            const auto& column = chances[static_cast<std::size_t>(c)];
            for (std::size_t i = 0; i < column.size(); ++i) {
                if (column[i] <= 0) continue;
                icons[static_cast<std::size_t>(c)] = static_cast<int>(i) + 1;
                self(self, c + 1, p * column[i]);
            }
        };
        fill(fill, 0, 1.0);
    }
    if (!combos.empty() && forced > 0)
        for (const auto& combo : combos)
            row.push_back({combo, forced / static_cast<double>(combos.size())});

    // Every grid of rows rows, each row independently one of the row outcomes.
    const std::vector<CellView> byIcon = iconViews(def);
    std::vector<CellView> cells(static_cast<std::size_t>(rows) * columns);
    std::vector<std::size_t> pick(static_cast<std::size_t>(rows), 0);
    ExactPaylines result;
    Evaluation evaluation;
    while (true) {
        double p = 1;
        for (int r = 0; r < rows; ++r) {
            const RowOutcome& o = row[pick[static_cast<std::size_t>(r)]];
            p *= o.probability;
            for (int c = 0; c < columns; ++c)
                cells[static_cast<std::size_t>(r) * columns + c] =
                    byIcon[static_cast<std::size_t>(o.icons[static_cast<std::size_t>(c)] - 1)];
        }
        evaluation.winningPaylines.clear();
        rules.paylines().evaluate(cells, true, evaluation);
        double pay = 0;
        for (const WinningPayline& record : evaluation.winningPaylines)
            pay += rules.paylines().pay(record);
        result.paylineReturn += p * pay;
        result.hitFrequency += evaluation.winningPaylines.empty() ? 0 : p;
        result.grids += 1;
        int r = rows - 1;
        while (r >= 0 && ++pick[static_cast<std::size_t>(r)] == row.size()) {
            pick[static_cast<std::size_t>(r)] = 0;
            --r;
        }
        if (r < 0) break;
    }
    return {result, {}};
}

}  // namespace game::core
