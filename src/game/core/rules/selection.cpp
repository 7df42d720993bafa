#include "game/core/rules/selection.h"

#include <algorithm>
#include <array>

#include "game/utilities/lists.h"

namespace game::core {

namespace {

constexpr long long kMaxUnitTable = 1 << 16;

}  // namespace

SymbolSelector::SymbolSelector(const MachineDefinition& def)
    : rows_(def.derived.reelRows),
      forcedCombos_(def.oddsData.forcedCombos),
      forcedResultPercentage_(def.oddsData.forcedResultPercentage),
      minigameIcon_(def.derived.minigameIcon),
      megaWinIcon_(megaWinIcon(def)),
      freeSpinsIcon_(lastScatterIcon(def)),
      iconCount_(def.iconCount()) {
    for (const ReelIcon& icon : def.reelData.reelIcons) {
        odds_.push_back(icon.odds);
        wildSpread_.push_back(icon.special && icon.special->wildSpread);
    }
    for (const ReelColumn& c : def.reelData.reelData) {
        Column column;
        column.maxReelNumber = std::clamp(c.maxReelNumber, 1, std::max(iconCount_, 1));
        for (int i = 0; i < column.maxReelNumber && i < iconCount_; ++i) {
            column.totalWeight += odds_[i];
            column.cumulative.push_back(column.totalWeight);
            if (odds_[i] > 0) column.weighted.push_back(i + 1);
        }
        // r is drawn as an int; weights beyond that range are not a slot machine.
        column.totalWeight = std::min<long long>(column.totalWeight, 2'000'000'000LL);
        if (column.totalWeight > 2)
            column.spanInverse = UINT64_MAX / static_cast<uint64_t>(column.totalWeight - 1) + 1;
        // Usual weights are small: a table from weight unit to icon makes the walk one look-up.
        if (column.totalWeight <= kMaxUnitTable && iconCount_ <= 255) {
            column.byUnit.assign(static_cast<std::size_t>(column.totalWeight) + 1, 1);
            long long unit = 1;
            for (int i = 0; i < column.maxReelNumber && i < iconCount_; ++i)
                for (int k = 0; k < odds_[i]; ++k)
                    column.byUnit[static_cast<std::size_t>(unit++)] = static_cast<uint8_t>(i + 1);
        }
        columns_.push_back(column);
    }
}

ResultGrid SymbolSelector::getReelColumns(engine::Random& random, DeveloperSwitches& flags,
                                          bool minigameOddsRunning) {
    ResultGrid grid;
    drawGrid(random, flags, minigameOddsRunning, grid);
    return grid;
}

void SymbolSelector::drawGrid(engine::Random& random, DeveloperSwitches& flags,
                              bool minigameOddsRunning, ResultGrid& grid) {
    if (grid.rows() != rows_ || grid.columns() != columns()) grid.reset(rows_, columns());
    bool gridHasWildSpread = false;
    for (int row = 1; row <= rows_; ++row) {
        if (!flags.anyOn() && random.randomFraction() < forcedResultPercentage_ &&
            drawForcedRow(random, minigameOddsRunning, grid, row))
            continue;
        if (flags.anyOn()) {
            for (int column = 1; column <= columns(); ++column)
                grid.at(row, column) = drawCell(random, flags, row, column, gridHasWildSpread);
            continue;
        }
        // No switch on: every cell by weight.
        int* cells = &grid.at(row, 1);
        for (int column = 1; column <= columns(); ++column) {
            int icon = weightedIcon(column, random);
            if (wildSpread_[static_cast<std::size_t>(icon - 1)]) {
                if (gridHasWildSpread) icon = 1;
                gridHasWildSpread = true;
            }
            cells[column - 1] = icon;
        }
    }
}

bool SymbolSelector::drawForcedRow(engine::Random& random, bool minigameOddsRunning,
                                   ResultGrid& grid, int row) {
    // The boost's row needs a minigame icon, icons 2 and 4 and exactly five columns.
    const bool boostRowPossible = minigameIcon_ > 0 && iconCount_ >= 4 && columns() == 5;
    if (minigameOddsRunning && boostRowPossible && random.random(1, 15) == 1) {
        std::array<int, 5> combo{minigameIcon_, 2, 4, 1, 4};
        utility::shuffle(combo, random);
        for (int column = 1; column <= 5; ++column) grid.at(row, column) = combo[column - 1];
        return true;
    }
    // Without a usable combination the row is drawn by weight instead (logged at load).
    if (forcedCombos_.empty()) return false;
    const int pick = random.random(1, static_cast<int>(forcedCombos_.size()));
    const std::vector<int>& combo = forcedCombos_[pick - 1];
    for (int column = 1; column <= columns(); ++column) grid.at(row, column) = combo[column - 1];
    return true;
}

int SymbolSelector::drawCell(engine::Random& random, DeveloperSwitches& flags, int row, int column,
                             bool& gridHasWildSpread) {
    if (flags.isDebugMinigame) {
        flags.isDebugMinigame = false;
        if (minigameIcon_ > 0) return minigameIcon_;
    } else if ((flags.isDebugFiveRow || flags.isDebugMegaWin) && row == 2) {
        const int icon = flags.isDebugMegaWin ? megaWinIcon_ : 1;
        if (column == columns()) flags.isDebugFiveRow = flags.isDebugMegaWin = false;
        return icon;
    } else if (flags.isDebugFreeSpins && row == 3) {
        if (column == columns() - 1) flags.isDebugFreeSpins = false;
        if (freeSpinsIcon_ > 0) return freeSpinsIcon_;
    }

    int icon = weightedIcon(column, random);
    if (wildSpread_[icon - 1]) {
        if (gridHasWildSpread) return 1;
        gridHasWildSpread = true;
    }
    return icon;
}

int SymbolSelector::weightedIcon(int column, engine::Random& random) {
    const Column& c = columns_[column - 1];
    // A column must weigh at least 2 for r to have a range; the load logged it otherwise.
    if (c.totalWeight < 2 || c.weighted.empty()) return 1;
    // The draw walks the icons in shuffled order with r from 1 to T - 1, so the one unit it can
    // never reach is the last unit of the last icon (with weight) in that order. That icon is
    // uniform over the weighted icons and the order of the others changes nothing, so drawing
    // it directly and walking in icon order gives exactly the same odds without a random
    // number per icon. Both come from one uniform number when their product fits.
    const long long span = c.totalWeight - 1;
    const auto choices = static_cast<long long>(c.weighted.size());
    long long pick = 0;
    long long r = 0;
    if (choices * span <= 2'000'000'000LL) {
        const auto u =
            static_cast<uint32_t>(random.random(0, static_cast<int>(choices * span - 1)));
        // u / span and u % span; exact for every 32-bit u (the division by an invariant).
        const auto span64 = static_cast<uint64_t>(span);
        const uint64_t quotient =
            span64 == 1
                ? u
                : static_cast<uint64_t>((static_cast<unsigned __int128>(c.spanInverse) * u) >> 64);
        pick = static_cast<long long>(quotient);
        r = static_cast<long long>(u - quotient * span64) + 1;
    } else {
        pick = random.random(0, static_cast<int>(choices - 1));
        r = random.random(1, static_cast<int>(span));
    }
    const int last = c.weighted[static_cast<std::size_t>(pick)];
    // With `last` one unit lighter, icon i >= last covers the units up to cumulative[i] - 1, so
    // the unit that ends such an icon belongs to the next one.
    if (!c.byUnit.empty()) {
        const int icon = c.byUnit[static_cast<std::size_t>(r)];
        const int next = c.byUnit[static_cast<std::size_t>(r + 1)];
        const bool bump = (icon >= last) & (r == c.cumulative[static_cast<std::size_t>(icon - 1)]);
        return bump ? next : icon;
    }
    const auto first = c.cumulative.begin();
    auto found = std::lower_bound(first, c.cumulative.end(), r);
    if (found - first + 1 >= last) found = std::lower_bound(first, c.cumulative.end(), r + 1);
    return found == c.cumulative.end() ? 1 : static_cast<int>(found - first) + 1;
}

int SymbolSelector::fillerIcon(int column, engine::Random& random) const {
    return random.random(1, columns_[column - 1].maxReelNumber);
}

ResultIcon resultIconAt(const MachineDefinition& def, const ResultGrid& grid, int row, int column) {
    ResultIcon icon;
    icon.value = grid.at(row, column);
    icon.column = column;
    const ReelIcon& data = def.icon(icon.value);
    icon.rowsTall = data.rowsTall;
    icon.special = data.special;
    return icon;
}

LandingEffect landingEffect(const Special* special) {
    if (!special) return LandingEffect::none;
    if (special->wildSpread) return LandingEffect::wildSpread;
    if (special->wild) return LandingEffect::wild;
    if (special->scatter) return LandingEffect::scatter;
    if (special->diamonds || special->diamondChest) return LandingEffect::diamonds;
    return LandingEffect::none;
}

int megaWinIcon(const MachineDefinition& def) {
    const int run = def.derived.reelColumns;
    int best = 1;
    double bestAmount = 0;
    const auto& rows = def.winningCombos.winAmounts;
    for (int i = 1; i <= def.iconCount() && i <= static_cast<int>(rows.size()); ++i) {
        const auto& row = rows[i - 1];
        if (run < 1 || run > static_cast<int>(row.size())) continue;
        const PayEntry& entry = row[run - 1];
        if (entry.isNumber && entry.amount > bestAmount) {
            bestAmount = entry.amount;
            best = i;
        }
    }
    return best;
}

int lastScatterIcon(const MachineDefinition& def) {
    int last = 0;
    for (int i = 1; i <= def.iconCount(); ++i)
        if (def.icon(i).special && def.icon(i).special->scatter) last = i;
    return last;
}

}  // namespace game::core
