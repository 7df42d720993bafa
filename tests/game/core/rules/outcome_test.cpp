#include "game/core/rules/outcome.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>

#include "game/core/rules/odds.h"
#include "game/core/rules/selection.h"
#include "support/tiny_machine.h"

namespace {

using game::core::DiamondAward;
using game::core::GridCell;
using game::core::Json;
using game::core::MachineDefinition;
using game::core::SpinOutcome;
using game::core::SpinStake;
using game::core::VisibleGrid;
using game::core::WinningPayline;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The tiny machine (1 A, 2 B, 3 C, 4 wild x2, 5 wild, 6 wild spread, 7 scatter, 8 bonus,
// 9 minigame that turns) with 10 diamonds, 11 diamond chest and 12 a minigame icon that does
// not turn.
const MachineDefinition& machine() {
    static const MachineDefinition def = [] {
        Json reels = core_test::tinyReelData();
        reels["reelIcons"].push_back({{"odds", 5}, {"special", {{"diamonds", true}}}});
        reels["reelIcons"].push_back({{"odds", 5}, {"special", {{"diamondChest", true}}}});
        reels["reelIcons"].push_back({{"odds", 5}, {"special", {{"minigame", true}}}});
        Json combos = core_test::tinyWinningCombos();
        for (int i = 0; i < 3; ++i) combos["winAmounts"].push_back({0, 0, 0, 0, 0});
        auto load = core_test::loadTiny(reels, combos);
        EXPECT_TRUE(load.ready());
        return load.definition;
    }();
    return def;
}

// Visible rows from the top.
VisibleGrid grid(const std::vector<std::vector<int>>& rows) {
    VisibleGrid out(static_cast<int>(rows.size()), static_cast<int>(rows[0].size()));
    for (int r = 1; r <= out.rows(); ++r)
        for (int c = 1; c <= out.columns(); ++c) {
            const int v = rows[r - 1][c - 1];
            out.at(r, c) = {v, machine().icon(v).special.get()};
        }
    return out;
}

struct OutcomeCase {
    const char* name;
    std::vector<std::vector<int>> rows;
    SpinStake stake;
    int scatterIcons;
    double freeSpinsWon;
    int bonusIcons;
    bool minigame;
    std::vector<DiamondAward> diamonds;
    std::vector<WinningPayline> paylines;
    double totalSpinWinnings;
};

class Outcome : public ::testing::TestWithParam<OutcomeCase> {};

TEST_P(Outcome, OfASmallGrid) {
    const OutcomeCase& c = GetParam();
    engine::Random random(1);
    const SpinOutcome o = game::core::resolveSpin(machine(), grid(c.rows), random, c.stake);
    EXPECT_EQ(o.scatterIcons, c.scatterIcons);
    EXPECT_EQ(o.freeSpinsWon, c.freeSpinsWon);
    EXPECT_EQ(o.bonusIcons, c.bonusIcons);
    EXPECT_EQ(o.bonusFactor, c.bonusIcons > 0 ? 2.0 * c.bonusIcons : 1.0);
    EXPECT_EQ(o.minigame, c.minigame);
    EXPECT_EQ(o.diamonds, c.diamonds);
    EXPECT_EQ(o.winningPaylines, c.paylines);
    EXPECT_DOUBLE_EQ(o.totalSpinWinnings, c.totalSpinWinnings);
    EXPECT_THAT(o.orbs, IsEmpty());
    // A paid diamond icon is plain afterwards; nothing else changes without orbs.
    for (const DiamondAward& d : c.diamonds) {
        const auto* special = o.grid.at(d.cell.row, d.cell.column).special;
        ASSERT_NE(special, nullptr);
        EXPECT_FALSE(special->diamonds || special->diamondChest);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rules, Outcome,
    ::testing::Values(
        // Scatters anywhere, not on a payline: three win the free spins, two do not.
        OutcomeCase{"threeScattersWinFreeSpins",
                    {{7, 1, 2, 3, 1}, {2, 3, 7, 1, 2}, {1, 2, 1, 2, 7}},
                    {10, false},
                    3,
                    10,
                    0,
                    false,
                    {},
                    {},
                    0},
        OutcomeCase{"twoScattersWinNothing",
                    {{7, 1, 2, 3, 1}, {2, 3, 1, 1, 2}, {1, 2, 1, 2, 7}},
                    {10, false},
                    2,
                    0,
                    0,
                    false,
                    {},
                    {},
                    0},
        // A x3 pays 5 bets: 100 at bet 20, times 2 x 2 for two bonus icons.
        OutcomeCase{"twoBonusIconsMultiplyTheWinByFour",
                    {{8, 2, 8, 3, 2}, {1, 1, 1, 2, 3}, {2, 3, 2, 1, 2}},
                    {20, false},
                    0,
                    0,
                    2,
                    false,
                    {},
                    {{1, 3, 1, 1}},
                    400},
        OutcomeCase{"aTurningMinigameIconOwesAMinigame",
                    {{1, 2, 3, 1, 2}, {2, 3, 9, 2, 1}, {1, 3, 1, 2, 1}},
                    {10, false},
                    0,
                    0,
                    0,
                    true,
                    {},
                    {},
                    0},
        OutcomeCase{"aMinigameIconThatDoesNotTurnOwesNothing",
                    {{1, 2, 3, 1, 2}, {2, 3, 12, 2, 1}, {1, 3, 1, 2, 1}},
                    {10, false},
                    0,
                    0,
                    0,
                    false,
                    {},
                    {},
                    0},
        OutcomeCase{"diamondsPayTheBetAChestTwice",
                    {{10, 2, 3, 1, 2}, {2, 3, 1, 2, 1}, {1, 2, 1, 2, 11}},
                    {50, false},
                    0,
                    0,
                    0,
                    false,
                    {{{1, 1}, false, 50}, {{5, 3}, true, 100}},
                    {},
                    0},
        OutcomeCase{"doubleDiamondsDoubleThem",
                    {{10, 2, 3, 1, 2}, {2, 3, 1, 2, 1}, {1, 2, 1, 2, 11}},
                    {50, true},
                    0,
                    0,
                    0,
                    false,
                    {{{1, 1}, false, 100}, {{5, 3}, true, 200}},
                    {},
                    0},
        // Five plain wilds on the top row pay the wild row with the multipliers added up.
        OutcomeCase{"fiveWildsPayTheWildRow",
                    {{4, 5, 4, 5, 5}, {2, 3, 1, 2, 1}, {1, 2, 1, 2, 1}},
                    {10, false},
                    0,
                    0,
                    0,
                    false,
                    {},
                    {{2, 5, 4, 4}},
                    20000}),
    [](const auto& info) { return std::string(info.param.name); });

// Every cell but a scatter is wild, so an orb can only land on the scatter (or give up after
// 15 draws and turn its own source): five wilds led by the wild it makes pay the wild row
// (500 bets, times the x2 wild at the end).
TEST(Orbs, FiveWildsLedByAnOrbOnAScatterPayTheWildRow) {
    const VisibleGrid g = grid({{5, 5, 5, 5, 5}, {7, 6, 5, 5, 4}, {5, 5, 5, 5, 5}});
    int hits = 0;
    for (uint64_t seed = 1; seed <= 40; ++seed) {
        engine::Random random(seed);
        const SpinOutcome o = game::core::resolveSpin(machine(), g, random, {1, false});
        ASSERT_FALSE(o.orbs.empty());
        EXPECT_EQ(o.scatterIcons, 1);  // it landed as a scatter
        EXPECT_TRUE(o.isFiveInARow);
        bool hit = false;
        for (const auto& orb : o.orbs) {
            EXPECT_EQ(orb.source, (GridCell{2, 2}));
            EXPECT_TRUE(orb.target == (GridCell{1, 2}) || orb.target == orb.source);
            hit = hit || orb.target == (GridCell{1, 2});
        }
        if (!hit) {
            // The scatter still leads the middle line; only the all-wild rows pay.
            EXPECT_THAT(o.winningPaylines,
                        ElementsAre(WinningPayline{2, 5, 1, 4}, WinningPayline{3, 5, 1, 4}));
            continue;
        }
        ++hits;
        EXPECT_THAT(o.winningPaylines,
                    ElementsAre(WinningPayline{1, 5, 2, 4}, WinningPayline{2, 5, 1, 4},
                                WinningPayline{3, 5, 1, 4}));
        EXPECT_DOUBLE_EQ(o.paylinePay, 2000);
    }
    EXPECT_GT(hits, 10);
}

// The badges count the bonus icons again at every drawing: the two bonus icons among wilds
// count at the first drawing and at each later one until an orb has taken them (an orb that
// finds no plain cell in 15 draws turns its source instead, which ends the spread).
TEST(Orbs, BonusIconsAreCountedAgainAtEveryDrawing) {
    const VisibleGrid g = grid({{5, 8, 5, 5, 5}, {5, 6, 5, 5, 5}, {5, 5, 5, 8, 5}});
    std::set<int> seen;
    for (uint64_t seed = 1; seed <= 40; ++seed) {
        engine::Random random(seed);
        const SpinOutcome o = game::core::resolveSpin(machine(), g, random, {1, false});
        int left = 2, expected = 2;
        for (const auto& orb : o.orbs) {
            if (orb.target != orb.source) --left;
            expected += left;
        }
        EXPECT_EQ(o.bonusIcons, expected) << "seed " << seed;
        EXPECT_EQ(o.bonusFactor, 2.0 * expected);
        seen.insert(expected);
    }
    EXPECT_TRUE(seen.count(3));  // both taken: 2 + 1 + 0
}

// The orbs take their draws from the random source in a fixed order: for each orb the target
// (column, then row, again while the cell is wild), then its 1-in-3 end as it lands.
TEST(Orbs, DrawInAFixedOrderUntilTheSpreadEnds) {
    const VisibleGrid g = grid({{1, 2, 3, 1, 2}, {2, 6, 1, 4, 1}, {3, 1, 2, 3, 10}});
    for (uint64_t seed = 1; seed <= 50; ++seed) {
        engine::Random random(seed);
        const SpinOutcome o = game::core::resolveSpin(machine(), g, random, {5, false});

        engine::Random replay(seed);
        VisibleGrid expected = g;
        // The diamond icon pays before the first orb flies, and is plain after.
        expected.at(3, 5) = {10, &game::core::paidDiamondSpecial()};
        ASSERT_FALSE(o.orbs.empty());
        for (std::size_t k = 0; k < o.orbs.size(); ++k) {
            const auto& orb = o.orbs[k];
            EXPECT_EQ(orb.source, (GridCell{2, 2}));
            EXPECT_EQ(orb.drawing, static_cast<int>(k));
            GridCell target = orb.source;
            for (int draw = 0; draw < 15; ++draw) {
                const int column = replay.random(1, 5);
                const int row = replay.random(1, 3);
                if (!expected.at(row, column).isWild()) {
                    target = {column, row};
                    break;
                }
            }
            EXPECT_EQ(orb.target, target) << "seed " << seed << " orb " << k;
            expected.at(target.row, target.column) = {0, &game::core::orbWildSpecial()};
            EXPECT_EQ(orb.spreadEnds, replay.random(1, 3) == 1);
            // Only the last orb ends the spread.
            EXPECT_EQ(orb.spreadEnds || orb.target == orb.source, k + 1 == o.orbs.size());
        }
        EXPECT_EQ(o.diamondsWon, 5);
        // Each target is an orb's wild now: it keeps its icon number and adds no multiplier.
        for (const auto& orb : o.orbs) {
            const auto& cell = o.grid.at(orb.target.row, orb.target.column);
            EXPECT_TRUE(cell.isWild());
            EXPECT_EQ(cell.multiplier, 0);
            EXPECT_EQ(cell.value, g.at(orb.target.row, orb.target.column).value);
        }
    }
}

// A grid of more than 64 cells is drawn cell by cell: the orbs fly there as on a small grid,
// every target turned wild, until the spread ends.
TEST(Orbs, FlyOnAGridOfMoreThan64Cells) {
    std::vector<std::vector<int>> rows(20, {1, 2, 3, 1, 2});
    rows[1][1] = 6;
    const VisibleGrid g = grid(rows);
    ASSERT_GT(g.cells().size(), 64u);
    for (uint64_t seed = 1; seed <= 20; ++seed) {
        engine::Random random(seed);
        const SpinOutcome o = game::core::resolveSpin(machine(), g, random, {1, false});
        ASSERT_FALSE(o.orbs.empty());
        for (const auto& orb : o.orbs) {
            EXPECT_EQ(orb.source, (GridCell{2, 2}));
            EXPECT_TRUE(o.grid.at(orb.target.row, orb.target.column).isWild()) << "seed " << seed;
        }
        EXPECT_TRUE(o.orbs.back().spreadEnds || o.orbs.back().target == o.orbs.back().source);
    }
}

// The odds simulation resolves every spin through the rules play uses: its tally is the sum of
// the outcomes of the grids the selector draws, the orbs' draws following each grid's.
TEST(Rules, SimulationCountsTheOutcomesOfPlay) {
    const auto load = game::core::loadDefinition(core_test::shippedMachine());
    ASSERT_TRUE(load.ready());
    const MachineDefinition& def = load.definition;
    const game::core::MachineRules rules(def);
    game::core::SymbolSelector selector(def);
    engine::Random random(11);
    double paid = 0;
    long long scatterSpins = 0, orbSpins = 0;
    game::core::DeveloperSwitches flags;
    game::core::ResultGrid drawn;
    for (int spin = 0; spin < 3000; ++spin) {
        drawn = selector.getReelColumns(random, flags, false);
        const SpinOutcome o =
            game::core::resolveSpin(def, game::core::restingGrid(def, drawn), random, {1, false});
        for (const WinningPayline& record : o.winningPaylines) paid += rules.paylines().pay(record);
        scatterSpins += o.scatterIcons >= 3;
        orbSpins += !o.orbs.empty();
    }
    game::core::SymbolSelector again(def);
    engine::Random same(11);
    game::core::OddsTally tally(def.iconCount());
    game::core::simulateSpins(rules, again, same, 3000, false, tally);
    EXPECT_DOUBLE_EQ(tally.winnings, paid);
    EXPECT_EQ(tally.scatterSpins, scatterSpins);
    EXPECT_GT(orbSpins, 0);
}

}  // namespace

namespace {

// The presentation redraws the badges from gridAtDrawing: with two wild spreads (a forced row
// can bring a second) every drawing throws an orb from each, and the bonus badges it counts over
// all drawings are the outcome's; the last drawing sees the grid that pays.
TEST(Orbs, DrawingsReplayTheOutcome) {
    const VisibleGrid g = grid({{6, 8, 1, 2, 3}, {1, 2, 3, 1, 10}, {2, 1, 8, 6, 1}});
    bool twoGenerations = false;
    for (uint64_t seed = 1; seed <= 30; ++seed) {
        engine::Random random(seed);
        const SpinOutcome o = game::core::resolveSpin(machine(), g, random, {2, false});
        ASSERT_GE(o.orbs.size(), 2u);
        EXPECT_EQ(o.orbs[0].drawing, 0);
        EXPECT_EQ(o.orbs[1].drawing, 0);
        int bonus = 0;
        for (int d = 0; d < o.badgeDrawings(); ++d) {
            const VisibleGrid at = game::core::gridAtDrawing(o, d);
            for (const auto& cell : at.cells())
                bonus += game::core::badgeKind(cell.special) == game::core::BadgeKind::bonus;
        }
        EXPECT_EQ(bonus, o.bonusIcons) << "seed " << seed;
        const VisibleGrid last = game::core::gridAtDrawing(o, o.badgeDrawings() - 1);
        for (std::size_t i = 0; i < last.cells().size(); ++i) {
            EXPECT_EQ(last.cells()[i].value, o.grid.cells()[i].value);
            EXPECT_EQ(last.cells()[i].special, o.grid.cells()[i].special) << "cell " << i + 1;
        }
        for (const auto& orb : o.orbs) twoGenerations = twoGenerations || orb.drawing > 1;
    }
    EXPECT_TRUE(twoGenerations);
}

}  // namespace
