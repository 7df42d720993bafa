/*
 * Resolves a stopped spin into its outcome. MachineRules first tabulates the badge and scatter
 * kind of the machine's icons; resolveSpin then copies the grid, counts scatters, draws the badges
 * once and lets wild spreads throw orbs in waves. Landing orbs turn cells wild and trigger another
 * drawing, which can throw the next wave. When no orb is left or the cap is reached, the paylines
 * are evaluated on the changed grid. gridAtDrawing later rebuilds an intermediate grid from the
 * recorded diamonds and orbs, so those lists must keep their order.
 */
#include "game/core/rules/outcome.h"

#include <algorithm>
#include <bit>
#include <utility>

namespace game::core {

const Special& orbWildSpecial() {
    // Cells refer to their special by pointer, so a static object gives them an address that
    // outlives any grid.
    static const Special special = Special::orbWild();
    return special;
}

const Special& paidDiamondSpecial() {
    static const Special special;
    return special;
}

// The order of the tests decides a cell with several traits: a special with both wildSpread and
// wild is a wildSpread and throws orbs. A trait whose icon flag is off falls through, so a bonus
// without showIcon that also has diamonds counts as diamonds.
BadgeKind badgeKind(const Special* s) {
    if (!s) return BadgeKind::none;
    if (s->wildSpread) return BadgeKind::wildSpread;
    if (s->wild && s->showIcon) return BadgeKind::wild;
    if (s->bonus && s->showIcon) return BadgeKind::bonus;
    if (s->minigame && s->rotateIcon) return BadgeKind::minigame;
    if (s->diamonds || s->diamondChest) return BadgeKind::diamonds;
    if (s->scatter && s->showIcon) return BadgeKind::scatter;
    return BadgeKind::none;
}

MachineRules::MachineRules(const MachineDefinition& def)
    : definition_(&def),
      paylines_(def),
      byIcon_(iconViews(def)),
      scatterIconsNeeded_(def.machineData.reels.scatterIconsNeeded),
      freeSpinsFromScatters_(def.machineData.reels.freeSpinsFromScatters) {
    // These tables are indexed by icon value - 1 and must stay parallel to byIcon_, because
    // isIconSpecial checks the range against byIcon_ alone before the others are read.
    for (const ReelIcon& icon : def.reelData.reelIcons) {
        rowsTall_.push_back(icon.rowsTall);
        iconBadge_.push_back(badgeKind(icon.special.get()));
        iconScatter_.push_back(landingEffect(icon.special.get()) == LandingEffect::scatter);
    }
}

void MachineRules::restingGrid(const ResultGrid& grid, VisibleGrid& out) const {
    // The qualification is needed: an unqualified name would find this member instead of the
    // namespace function.
    game::core::restingGrid(byIcon_, rowsTall_, grid, out);
}

void MachineRules::drawBadges(int drawing, const SpinStake& stake, SpinOutcome& outcome,
                              std::vector<Spreader>& thrown) const {
    VisibleGrid& grid = outcome.grid;
    // Columns go outermost to match the order of the masks in resolveSpin. The order of thrown
    // decides which orb uses which random numbers, so another order would change the outcome for
    // the same random sequence.
    for (int column = 1; column <= grid.columns(); ++column) {
        for (int row = 1; row <= grid.rows(); ++row) {
            CellView& cell = grid.at(row, column);
            switch (kindOf(cell)) {
                case BadgeKind::wildSpread:
                    thrown.push_back({{column, row}, drawing});
                    break;
                case BadgeKind::bonus:
                    ++outcome.bonusIcons;
                    break;
                case BadgeKind::minigame:
                    outcome.minigame = true;
                    break;
                case BadgeKind::diamonds:
                    payDiamonds({column, row}, stake, outcome);
                    break;
                case BadgeKind::wild:
                case BadgeKind::scatter:
                case BadgeKind::none:
                    break;
            }
        }
    }
}

void MachineRules::payDiamonds(GridCell at, const SpinStake& stake, SpinOutcome& outcome) const {
    CellView& cell = outcome.grid.at(at.row, at.column);
    // Read before the cell's special is replaced below. The special cannot be null here, since a
    // null one has the kind none.
    const bool chest = cell.special->diamondChest;
    // A bet of 10 on a chest with double diamonds gives 10 x 2 x 2 = 40.
    const double diamonds = stake.betAmount * (chest ? 2 : 1) * (stake.doubleDiamonds ? 2 : 1);
    outcome.diamonds.push_back({at, chest, diamonds});
    outcome.diamondsWon += diamonds;
    // Paid once: a later drawing neither pays nor shows it again.
    cell = CellView(cell.value, &paidDiamondSpecial());
}

GridCell MachineRules::pickOrbTarget(const VisibleGrid& grid, GridCell source,
                                     engine::Random& random) const {
    // Bounds the search, at 15 tries on a 5 x 3 grid. Cells can repeat among the tries, so the
    // source may be returned while a cell that is not wild remains.
    const int draws = grid.columns() * grid.rows();
    for (int i = 0; i < draws; ++i) {
        const int column = random.random(1, grid.columns());
        const int row = random.random(1, grid.rows());
        if (!grid.at(row, column).isWild()) return {column, row};
    }
    return source;
}

void MachineRules::resolveSpin(const VisibleGrid& grid, engine::Random& random,
                               const SpinStake& stake, SpinOutcome& outcome) const {
    // Kept unchanged from here on, as the starting point from which gridAtDrawing replays the
    // spin.
    outcome.landed = grid;
    outcome.grid = grid;
    outcome.scatterIcons = 0;
    outcome.freeSpinsWon = 0;
    outcome.bonusIcons = 0;
    outcome.bonusFactor = 1;
    outcome.minigame = false;
    outcome.diamonds.clear();
    outcome.diamondsWon = 0;
    outcome.orbs.clear();
    outcome.isFiveInARow = false;
    outcome.paylinePay = 0;
    outcome.totalSpinWinnings = 0;

    const int rows = grid.rows();
    const int columns = grid.columns();
    // On a grid of up to 64 cells the cells each kind of badge acts on are kept as masks, bit
    // (column - 1) x rows + (row - 1), so a drawing visits only those cells, in the badges'
    // order (column by column, top to bottom). A larger grid is drawn cell by cell.
    const bool masked = rows * columns <= 64;
    uint64_t spread = 0, bonus = 0, minigame = 0, diamonds = 0;
    int scatters = 0;
    const CellView* cell = grid.cells().data();
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column, ++cell) {
            BadgeKind kind;
            if (isIconSpecial(*cell)) {
                const auto icon = static_cast<std::size_t>(cell->value - 1);
                kind = iconBadge_[icon];
                scatters += iconScatter_[icon];
            } else {
                kind = badgeKind(cell->special);
                scatters += landingEffect(cell->special) == LandingEffect::scatter;
            }
            // Scatters are already counted by now, so a larger grid skips just the masks, where a
            // shift of 64 or more would be undefined.
            if (!masked) continue;
            const uint64_t bit = uint64_t{1} << (column * rows + row);
            // Negating 1 as an unsigned value sets every bit and negating 0 leaves none, so the
            // bit is kept or dropped without a branch.
            spread |= bit & -static_cast<uint64_t>(kind == BadgeKind::wildSpread);
            bonus |= bit & -static_cast<uint64_t>(kind == BadgeKind::bonus);
            minigame |= bit & -static_cast<uint64_t>(kind == BadgeKind::minigame);
            diamonds |= bit & -static_cast<uint64_t>(kind == BadgeKind::diamonds);
        }
    }
    // Scatters count as they land; a scatter that is also a wild lands as a wild.
    if (scatterIconsNeeded_ > 0) {
        outcome.scatterIcons = scatters;
        if (scatters >= scatterIconsNeeded_) outcome.freeSpinsWon = freeSpinsFromScatters_;
    }

    auto drawBadgesNow = [&](int drawing, std::vector<Spreader>& thrown) {
        if (!masked) {
            drawBadges(drawing, stake, outcome, thrown);
            return;
        }
        // Added at every drawing: two bonus cells and one orb that lands on one of them give 2 + 1
        // = 3.
        outcome.bonusIcons += std::popcount(bonus);
        outcome.minigame = outcome.minigame || minigame != 0;
        for (uint64_t m = diamonds; m != 0; m &= m - 1) {
            // With 3 rows, bit 5 decodes to column 5 / 3 + 1 = 2 and row 5 % 3 + 1 = 3. Clearing
            // the lowest set bit then moves on to the next cell.
            const int b = std::countr_zero(m);
            payDiamonds({b / rows + 1, b % rows + 1}, stake, outcome);
        }
        diamonds = 0;
        for (uint64_t m = spread; m != 0; m &= m - 1) {
            const int b = std::countr_zero(m);
            thrown.push_back({{b / rows + 1, b % rows + 1}, drawing});
        }
    };
    auto makeWild = [&](GridCell at) {
        CellView& view = outcome.grid.at(at.row, at.column);
        view = CellView(view.value, &orbWildSpecial());
        if (!masked) return;
        // The cell loses its badge for later drawings, so a wild spread hit by an orb throws no
        // more. The diamonds mask needs no update because drawing 0 has emptied it before the
        // first orb.
        const uint64_t keep = ~(uint64_t{1} << ((at.column - 1) * rows + (at.row - 1)));
        spread &= keep;
        bonus &= keep;
        minigame &= keep;
    };

    std::vector<Spreader> thrown, next;
    drawBadgesNow(0, thrown);
    int drawing = 0;
    while (!thrown.empty() && outcome.orbs.size() < kMaxOrbsPerSpin) {
        const std::size_t first = outcome.orbs.size();
        for (const Spreader& s : thrown) {
            if (outcome.orbs.size() >= kMaxOrbsPerSpin) break;
            // Earlier targets of this wave are already wild, which steers later picks away from
            // them. If the source itself comes back, it turns wild and stops spreading.
            const GridCell target = pickOrbTarget(outcome.grid, s.cell, random);
            makeWild(target);
            outcome.orbs.push_back({s.cell, target, s.drawing, false});
        }
        next.clear();
        for (std::size_t i = first; i < outcome.orbs.size(); ++i) {
            // The reference stays valid because the drawing below appends to next and not to
            // outcome.orbs.
            OrbThrow& orb = outcome.orbs[i];
            orb.spreadEnds = random.random(1, 3) == 1;
            // Must precede the drawing, or a source whose spread has just ended would throw once
            // more.
            if (orb.spreadEnds) makeWild(orb.source);
            // Throws from the whole wave gather in next: two spreads that both survive two
            // landings put four orbs there.
            drawBadgesNow(++drawing, next);
        }
        std::swap(thrown, next);
    }

    // Recorded for the caller; getPaylineWinnings applies the same factor itself from bonusIcons,
    // so the two formulas must agree.
    outcome.bonusFactor = outcome.bonusIcons > 0 ? 2.0 * outcome.bonusIcons : 1.0;
    Evaluation evaluation;
    // Borrows the outcome's vector to reuse its storage. It still holds the records of an earlier
    // spin if the outcome is reused, and evaluate appends, hence the clear.
    evaluation.winningPaylines.swap(outcome.winningPaylines);
    evaluation.winningPaylines.clear();
    paylines_.evaluate(outcome.grid.cells(), false, evaluation);
    outcome.winningPaylines.swap(evaluation.winningPaylines);
    outcome.isFiveInARow = evaluation.isFiveInARow;
    for (const WinningPayline& record : outcome.winningPaylines)
        outcome.paylinePay += paylines_.pay(record);
    outcome.totalSpinWinnings = getPaylineWinnings(
        outcome.paylinePay, !outcome.winningPaylines.empty(), stake.betAmount, outcome.bonusIcons);
}

VisibleGrid gridAtDrawing(const SpinOutcome& o, int drawing) {
    VisibleGrid grid = o.landed;
    // Diamonds are paid in drawing 0, so they show as paid at any drawing. They go in before the
    // wilds because an orb may have hit a paid cell, which must end up wild.
    for (const DiamondAward& d : o.diamonds) {
        CellView& cell = grid.at(d.cell.row, d.cell.column);
        cell = CellView(cell.value, &paidDiamondSpecial());
    }
    if (drawing <= 0 || o.orbs.empty()) return grid;
    const int landed = std::min(drawing, static_cast<int>(o.orbs.size()));
    // An orb's generation: 0 when drawing 0 threw it, else one more than the orb whose landing
    // made the drawing that threw it. A generation picks all its targets before any lands.
    std::vector<int> generation(o.orbs.size(), 0);
    for (std::size_t j = 0; j < o.orbs.size(); ++j) {
        const int thrower = o.orbs[j].drawing;
        // Drawing k was made by the orb at index k - 1, which comes earlier in the list, so its
        // generation is already known.
        generation[j] = thrower == 0 ? 0 : generation[static_cast<std::size_t>(thrower - 1)] + 1;
    }
    const int picked = generation[static_cast<std::size_t>(landed - 1)];
    auto makeWild = [&](GridCell at) {
        CellView& cell = grid.at(at.row, at.column);
        cell = CellView(cell.value, &orbWildSpecial());
    };
    for (std::size_t j = 0; j < o.orbs.size(); ++j) {
        // If orbs 0 and 1 came from drawing 0, drawing 1 shows both targets wild, but only orb 0
        // has landed and can have ended its source.
        if (generation[j] <= picked) makeWild(o.orbs[j].target);
        if (static_cast<int>(j) < landed && o.orbs[j].spreadEnds) makeWild(o.orbs[j].source);
    }
    return grid;
}

SpinOutcome resolveSpin(const MachineDefinition& def, const VisibleGrid& grid,
                        engine::Random& random, const SpinStake& stake) {
    SpinOutcome outcome;
    // The tables are built for this call alone, so repeated spins are cheaper through a kept
    // MachineRules.
    MachineRules(def).resolveSpin(grid, random, stake, outcome);
    return outcome;
}

}  // namespace game::core
