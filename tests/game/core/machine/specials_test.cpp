/*
 * Checks what special symbols do once the reels have landed: badges and their animations, the
 * bonus multiplier, an owed minigame, the diamond chest and the spreading wild. A test places
 * specials with put(), calls drawBadges() and then steps the clock to look at pictures, counters
 * and recorded payouts. Cells live in two tables, the reel columns and a flat visible grid; tests
 * that read the flat one fill it with buildVisibleGrid() after put() and before drawBadges(). The
 * last test leaves drawing out and asks the spin rules directly which cell an orb hits.
 */
#include "game/core/machine/specials.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/display/text.h"
#include "support/payout_flow.h"
#include "game/core/rules/paylines.h"

namespace payout_test {
namespace {

using game::core::Special;
using game::core::SpecialPtr;

// Takes a plain function pointer, so the lambdas passed here cannot capture anything.
SpecialPtr special(void (*set)(Special&)) {
    Special s;
    set(s);
    // Shared and const: a test can put one special in several cells and later compare pointers to
    // see that a cell was left alone.
    return std::make_shared<const Special>(s);
}

class SpecialSymbols : public FlowFixture {
  protected:
    // Visible row 1 is the top row (reel slot 2).
    void put(int column, int row, SpecialPtr s) {
        // Columns are shifted to start at 0 but rows are not: index 0 holds the slot before the
        // top row, so row 1 is index 1.
        state.tables.reelImages[column - 1][row].special = std::move(s);
    }
    SpecialPtr at(int column, int row) const {
        return state.tables.reelImages[column - 1][row].special;
    }
    // Copies the cells row by row, so column c of row r ends up at (r - 1) * 5 + c - 1. The
    // entries are copies: a later put() does not reach them.
    void buildVisibleGrid() {
        state.tables.tmpReelIcons.clear();
        for (int row = 1; row <= 3; ++row) {
            for (int column = 1; column <= 5; ++column) {
                state.tables.tmpReelIcons.push_back(state.tables.reelImages[column - 1][row]);
            }
        }
    }
    // Counts pictures and skips other children, such as the text that shows a chest's amount.
    int imagesInBadges() const {
        int n = 0;
        for (const auto& child : state.groups.bonusesGroup->children()) {
            n += dynamic_cast<engine::Image*>(child.get()) != nullptr;
        }
        return n;
    }
};

TEST_F(SpecialSymbols, TwoBonusIconsMultiplyTheWinByFour) {
    const SpecialPtr bonus = special([](Special& s) { s.bonus = s.showIcon = true; });
    put(1, 1, bonus);
    put(4, 3, bonus);
    drawBadges();
    EXPECT_EQ(state.number.bonusIcons, 2);
    EXPECT_EQ(imagesInBadges(), 2);

    // The single pay row gives nothing for a run of one or two and 10 for three. With a bet of 10
    // that is 100, and two bonus icons raise it to 400.
    definition.winningCombos.winAmounts.assign(1, {});
    for (double pay : {0.0, 0.0, 10.0})
        definition.winningCombos.winAmounts[0].push_back({true, pay, ""});
    const game::core::WinningPayline record{1, 3, 1, 1};
    EXPECT_EQ(game::core::getPaylineWinnings(definition, {&record, 1}, 10, 0), 100);
    EXPECT_EQ(game::core::getPaylineWinnings(definition, {&record, 1}, 10, state.number.bonusIcons),
              400);
}

TEST_F(SpecialSymbols, ScatterAndWildBadgesFlip) {
    put(2, 2, special([](Special& s) { s.scatter = s.showIcon = true; }));
    put(3, 1, special([](Special& s) {
            s.wild = s.showIcon = true;
            s.multiplier = 2;
        }));
    put(5, 3, special([](Special& s) { s.wild = true; }));  // no badge without showIcon
    drawBadges();
    EXPECT_EQ(imagesInBadges(), 2);
    auto scatterIcon = pictures[1][2];
    const float top = scatterIcon->y;
    app.advance(250 + 750 + 20);  // half-way through the scatter's flip
    EXPECT_GT(scatterIcon->xScale, 1.2f);
    EXPECT_LT(scatterIcon->y, top - 8);
    // Clearing in mid-flip must put scale and position back at once; no time passes before the
    // checks below.
    winning->clearWinPresentation();  // the next spin starts
    EXPECT_EQ(scatterIcon->xScale, 1.0f);
    EXPECT_EQ(scatterIcon->y, top);
}

TEST_F(SpecialSymbols, MinigameIconWithRotateIconMarksAMinigame) {
    put(3, 2, special([](Special& s) { s.minigame = true; }));
    drawBadges();
    EXPECT_FALSE(winning->owed().minigame) << "without rotateIcon it does nothing";
    put(3, 2, special([](Special& s) { s.minigame = s.rotateIcon = true; }));
    drawBadges();
    EXPECT_TRUE(winning->owed().minigame);
    auto icon = pictures[2][2];
    const float x = icon->x, y = icon->y;
    // About half a turn after 380 ms. By 780 ms the turn is over and the angle reads 0 again, not
    // 360, with the icon exactly where it began.
    app.advance(380);
    EXPECT_NEAR(icon->rotation, 180, 15);
    app.advance(400);
    EXPECT_EQ(icon->rotation, 0);
    EXPECT_EQ(icon->x, x);
    EXPECT_EQ(icon->y, y);
}

// A bet of 50 pays 2 x 50 = 100 diamonds, or 200 while diamonds are doubled. The chest is placed
// anew for each case because drawing it uses it up.
TEST_F(SpecialSymbols, DiamondChestPaysTwiceTheBetOnce) {
    struct Case {
        bool doubled;
        double diamonds;
        const char* shown;
    };
    game::globals().storeTable.betAmount = game::Credits(50);
    for (const Case& c : {Case{false, 100, "100"}, Case{true, 200, "200"}}) {
        SCOPED_TRACE(c.doubled);
        doubleDiamonds = c.doubled;
        diamondPayouts.clear();
        put(4, 2, special([](Special& s) { s.diamondChest = true; }));
        buildVisibleGrid();
        drawBadges();
        ASSERT_EQ(diamondPayouts.size(), 1u);
        EXPECT_EQ(diamondPayouts[0].diamonds, c.diamonds);
        EXPECT_FLOAT_EQ(diamondPayouts[0].x, 490);
        // Row 2 lies one cell of 130 below the window's top at 280, and half a cell more reaches
        // its centre: 475.
        EXPECT_FLOAT_EQ(diamondPayouts[0].y, 280 + 130 + 65) << "the cell's centre on screen";
        std::string text;
        for (const auto& child : state.groups.bonusesGroup->children()) {
            if (auto t = dynamic_cast<engine::Text*>(child.get())) text = t->text();
        }
        EXPECT_EQ(text, c.shown);
        drawBadges();
        EXPECT_EQ(diamondPayouts.size(), 1u) << "a redraw neither pays nor shows it again";
        // The cell keeps a special, but its chest flag is cleared in both tables; index 5 + 3 is
        // row 2, column 4 of the flat grid.
        ASSERT_TRUE(at(4, 2));
        EXPECT_FALSE(at(4, 2)->diamondChest);
        EXPECT_FALSE(state.tables.tmpReelIcons[5 + 3].special->diamondChest);
    }
}

// The spread throws one orb after another, each turning one more cell (never a wild) into a
// wild with multiplier 0, until the 1-in-3 chance turns the spreading icon itself; only then
// are the paylines evaluated.
TEST_F(SpecialSymbols, WildSpreadDelaysEvaluationAndNeverPicksAWild) {
    const SpecialPtr spread = special([](Special& s) { s.wild = s.wildSpread = true; });
    const SpecialPtr wild = special([](Special& s) {
        s.wild = s.showIcon = true;
        s.multiplier = 3;
    });
    put(3, 2, spread);
    put(1, 1, wild);
    put(5, 3, wild);
    buildVisibleGrid();
    drawBadges();
    app.advance(1100);
    EXPECT_EQ(orbReports, 0) << "the orb lands 1150 ms after it was thrown";
    // The number of orbs is random, so this steps until the report arrives, for at most 40 seconds
    // of app time.
    for (int i = 0; i < 400 && orbReports == 0; ++i) app.advance(100);
    EXPECT_EQ(orbReports, 1) << "reported once, after the last orb";
    const long orbs = std::count(sounds.begin(), sounds.end(), "wildspread");
    EXPECT_GE(orbs, 1);
    EXPECT_EQ(at(1, 1), wild) << "an existing wild is never a target";
    EXPECT_EQ(at(5, 3), wild);
    ASSERT_TRUE(at(3, 2));
    EXPECT_TRUE(at(3, 2)->wild);
    EXPECT_FALSE(at(3, 2)->wildSpread) << "the spread ends with its source a plain wild";
    int orbWilds = 0;
    for (int column = 1; column <= 5; ++column) {
        for (int row = 1; row <= 3; ++row) {
            const SpecialPtr s = at(column, row);
            // Multiplier 0 tells the wilds made by the spread from the two placed above, which
            // have 3.
            if (s && s->wild && s->multiplier == 0.0) {
                ++orbWilds;
                // Both tables must hold the very same special, or the paylines would be judged on
                // a grid that differs from the reels.
                EXPECT_EQ(state.tables.tmpReelIcons[(row - 1) * 5 + column - 1].special, s)
                    << "the visible grid sees the new wild";
            }
        }
    }
    // Each sound stands for one converted cell and the source adds one more, so 3 sounds give 4
    // new wilds. The ceiling is 13: 15 cells less the two that were wild from the start.
    EXPECT_EQ(orbWilds, std::min<long>(orbs + 1, 13));
}

// The rules pick an orb's target: never a wild, and the spreading icon itself when every draw
// hits one.
TEST(OrbTarget, AllWildsTurnTheSourceItself) {
    using game::core::CellView;
    using game::core::GridCell;
    Special spread, wild;
    spread.wild = spread.wildSpread = true;
    wild.wild = true;
    game::core::MachineDefinition definition;
    // GridCell takes the column first, while grid.at() takes the row first, so this is column 3,
    // row 2.
    const GridCell source{3, 2};
    auto gridWith = [&](bool oneFree) {
        game::core::VisibleGrid grid(3, 5);
        for (int row = 1; row <= 3; ++row)
            for (int column = 1; column <= 5; ++column) grid.at(row, column) = CellView(1, &wild);
        grid.at(source.row, source.column) = CellView(1, &spread);
        // Row 3, column 2 is the one cell that is not wild; as a GridCell it is {2, 3}.
        if (oneFree) grid.at(3, 2) = CellView(1, nullptr);
        return grid;
    };
    // A fixed seed repeats the same draws on each run.
    engine::Random random(7);
    for (int i = 0; i < 50; ++i) {
        const auto outcome = game::core::resolveSpin(definition, gridWith(true), random);
        ASSERT_FALSE(outcome.orbs.empty());
        const GridCell target = outcome.orbs[0].target;
        // Even with a free cell the source may be chosen, by its own chance or because the draws
        // hit wilds, so both are accepted in all 50 rounds.
        EXPECT_TRUE((target == GridCell{2, 3}) || target == source);
    }
    // With no free cell left, the source is the one target the rules allow.
    const auto outcome = game::core::resolveSpin(definition, gridWith(false), random);
    ASSERT_FALSE(outcome.orbs.empty());
    EXPECT_EQ(outcome.orbs[0].target, source);
}

}  // namespace
}  // namespace payout_test
