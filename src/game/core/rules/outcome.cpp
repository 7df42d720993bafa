#include "game/core/rules/outcome.h"

#include <utility>

#include "game/core/rules/selection.h"

namespace game::core {

const Special& orbWildSpecial() {
    static const Special special = Special::orbWild();
    return special;
}

const Special& paidDiamondSpecial() {
    static const Special special;
    return special;
}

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
    for (const ReelIcon& icon : def.reelData.reelIcons) rowsTall_.push_back(icon.rowsTall);
}

void MachineRules::restingGrid(const ResultGrid& grid, VisibleGrid& out) const {
    game::core::restingGrid(byIcon_, rowsTall_, grid, out);
}

void MachineRules::drawBadges(int drawing, const SpinStake& stake, SpinOutcome& outcome,
                              std::vector<Spreader>& thrown) const {
    VisibleGrid& grid = outcome.grid;
    for (int column = 1; column <= grid.columns(); ++column) {
        for (int row = 1; row <= grid.rows(); ++row) {
            CellView& cell = grid.at(row, column);
            switch (badgeKind(cell.special)) {
                case BadgeKind::wildSpread:
                    thrown.push_back({{column, row}, drawing});
                    break;
                case BadgeKind::bonus:
                    ++outcome.bonusIcons;
                    break;
                case BadgeKind::minigame:
                    outcome.minigame = true;
                    break;
                case BadgeKind::diamonds: {
                    const bool chest = cell.special->diamondChest;
                    const double diamonds =
                        stake.betAmount * (chest ? 2 : 1) * (stake.doubleDiamonds ? 2 : 1);
                    outcome.diamonds.push_back({{column, row}, chest, diamonds});
                    outcome.diamondsWon += diamonds;
                    // Paid once: a later drawing neither pays nor shows it again.
                    cell = CellView(cell.value, &paidDiamondSpecial());
                    break;
                }
                case BadgeKind::wild:
                case BadgeKind::scatter:
                case BadgeKind::none:
                    break;
            }
        }
    }
}

GridCell MachineRules::pickOrbTarget(const VisibleGrid& grid, GridCell source,
                                     engine::Random& random) const {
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

    // Scatters count as they land; a scatter that is also a wild lands as a wild.
    if (scatterIconsNeeded_ > 0) {
        for (const CellView& cell : grid.cells())
            outcome.scatterIcons += landingEffect(cell.special) == LandingEffect::scatter;
        if (outcome.scatterIcons >= scatterIconsNeeded_)
            outcome.freeSpinsWon = freeSpinsFromScatters_;
    }

    std::vector<Spreader> thrown, next;
    drawBadges(0, stake, outcome, thrown);
    int drawing = 0;
    auto makeWild = [&](GridCell cell) {
        CellView& view = outcome.grid.at(cell.row, cell.column);
        view = CellView(view.value, &orbWildSpecial());
    };
    while (!thrown.empty() && outcome.orbs.size() < kMaxOrbsPerSpin) {
        const std::size_t first = outcome.orbs.size();
        for (const Spreader& s : thrown) {
            if (outcome.orbs.size() >= kMaxOrbsPerSpin) break;
            const GridCell target = pickOrbTarget(outcome.grid, s.cell, random);
            makeWild(target);
            outcome.orbs.push_back({s.cell, target, s.drawing, false});
        }
        next.clear();
        for (std::size_t i = first; i < outcome.orbs.size(); ++i) {
            OrbThrow& orb = outcome.orbs[i];
            orb.spreadEnds = random.random(1, 3) == 1;
            if (orb.spreadEnds) makeWild(orb.source);
            drawBadges(++drawing, stake, outcome, next);
        }
        std::swap(thrown, next);
    }

    outcome.bonusFactor = outcome.bonusIcons > 0 ? 2.0 * outcome.bonusIcons : 1.0;
    Evaluation evaluation;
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

SpinOutcome resolveSpin(const MachineDefinition& def, const VisibleGrid& grid,
                        engine::Random& random, const SpinStake& stake) {
    SpinOutcome outcome;
    MachineRules(def).resolveSpin(grid, random, stake, outcome);
    return outcome;
}

}  // namespace game::core
