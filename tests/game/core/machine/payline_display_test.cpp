#include "game/core/machine/payline_display.h"

#include <gtest/gtest.h>

#include "engine/display/shapes.h"
#include "engine/time/tweens.h"
#include "support/payout_flow.h"

namespace payout_test {
namespace {

namespace pd = game::core::payline_display;

pd::Grid grid() {
    pd::Grid g;
    g.columns = 5;
    g.rows = 3;
    g.cellHeight = 130;
    g.columnWidth = 130;
    g.columnCentres = {100, 230, 360, 490, 620};
    g.lineEnd = 685;
    return g;
}

TEST(PaylineLayout, BoxesOverTheRunLinesBeyondIt) {
    // Middle row, then up to the top row from column 4: a run of 3.
    const pd::Layout layout = pd::layoutPayline(grid(), {6, 7, 8, 4, 5}, 3);
    ASSERT_TRUE(layout.valid);
    ASSERT_EQ(layout.boxes.size(), 3u);
    EXPECT_EQ(layout.boxes[0].rect.x, 35);
    EXPECT_EQ(layout.boxes[0].rect.y, 133) << "3 below the cell's top";
    EXPECT_EQ(layout.boxes[0].rect.w, 130);
    EXPECT_EQ(layout.boxes[0].rect.h, 124);
    ASSERT_EQ(layout.lines.size(), 3u);
    // Enters column 4 from 8 left of its edge, half a cell up from column 3's centre.
    EXPECT_EQ(layout.lines[0].from.x, 490 - 65 - 8);
    EXPECT_EQ(layout.lines[0].from.y, 195 - 65);
    EXPECT_EQ(layout.lines[0].to.x, 490);
    EXPECT_EQ(layout.lines[0].to.y, 65);
    EXPECT_EQ(layout.lines[1].to.x, 620);  // centre to the next centre
    EXPECT_EQ(layout.lines[2].from.x, 620);
    EXPECT_EQ(layout.lines[2].to.x, 685) << "the last column runs to the frame";
    EXPECT_EQ(layout.lines[2].to.y, 65);

    const pd::Layout full = pd::layoutPayline(grid(), {11, 12, 13, 14, 15}, 5);
    EXPECT_EQ(full.boxes.size(), 5u);
    EXPECT_TRUE(full.lines.empty());
    EXPECT_FALSE(pd::layoutPayline(grid(), {6, 7, 8, 9, 16}, 3).valid) << "a cell off the grid";
    EXPECT_FALSE(pd::layoutPayline(grid(), {6, 7, 8}, 3).valid);
}

class PaylineCycle : public FlowFixture {
  protected:
    void SetUp() override {
        FlowFixture::SetUp();
        auto& combos = definition.winningCombos;
        combos.paylines = {
            {{6, 7, 8, 9, 10}, true}, {{1, 2, 3, 4, 5}, true}, {{11, 12, 13, 14, 15}, true}};
        combos.paylineColors = {"red", "notacolour"};
        for (int row = 1; row <= 3; ++row) {
            for (int column = 1; column <= 5; ++column) {
                state.tables.tmpReelIcons.push_back(state.tables.reelImages[column - 1][row]);
            }
        }
    }
    // The colour of the box drawn now, anywhere in the reel window (a pulsing icon's box lies
    // under the pictures, the others in the badges group); nullopt when nothing is drawn.
    std::optional<engine::Color> boxColour() { return boxColourIn(*window); }
    static std::optional<engine::Color> boxColourIn(const engine::Group& group) {
        for (const auto& child : group.children()) {
            if (auto box = dynamic_cast<engine::RoundedRectangle*>(child.get()))
                return box->strokeColor;
            if (child->isGroup())
                if (auto found = boxColourIn(static_cast<const engine::Group&>(*child)))
                    return found;
        }
        return std::nullopt;
    }
};

TEST_F(PaylineCycle, ShowsEachRecordInItsColourEveryTwoSeconds) {
    definition.machineData.reels.dimNonWinningReelIcons = true;
    state.tables.winningPaylines = {{1, 3, 1, 1}, {2, 4, 1, 1}};
    winning->drawBoxes(state.tables.tmpReelIcons, state.tables.winningPaylines);
    ASSERT_TRUE(boxColour());
    EXPECT_EQ(*boxColour(), engine::Color::rgb(1, 0, 0));
    EXPECT_EQ(pictures[0][2]->alpha, 1) << "boxed cell";
    EXPECT_FLOAT_EQ(pictures[3][2]->alpha, 0.2f) << "outside the boxes";
    app.advance(2010);
    ASSERT_TRUE(boxColour());
    EXPECT_EQ(*boxColour(), engine::Color::bytes(138, 43, 226))
        << "blue-violet for an unknown name";
    app.advance(2000);
    EXPECT_EQ(*boxColour(), engine::Color::rgb(1, 0, 0)) << "back to the first";
    winning->clearWinPresentation();
    app.advance(2000);
    EXPECT_FALSE(boxColour()) << "the next spin ends the display";
    EXPECT_EQ(pictures[3][2]->alpha, 1) << "no icon scrolls away dimmed";
}

// The payout keeps its place: a prize handed in after the spin's win was credited (a gift, the
// periodic minigame) is paid from there, and the display that the flow started once goes on
// cycling instead of starting over at the first record.
TEST_F(PaylineCycle, APrizeAfterTheWinDoesNotStartTheDisplayAgain) {
    state.tables.winningPaylines = {{1, 3, 1, 1}, {2, 4, 1, 1}};
    state.number.totalSpinWinnings = 100;
    pay();
    app.advance(2010);
    ASSERT_EQ(roundOvers, 1);
    ASSERT_TRUE(boxColour());
    EXPECT_EQ(*boxColour(), engine::Color::bytes(138, 43, 226)) << "the second record";
    pay(50);
    EXPECT_EQ(*boxColour(), engine::Color::bytes(138, 43, 226)) << "not walked again from the top";
    app.advance(1000);
    EXPECT_EQ(credits(), 1150);
    EXPECT_EQ(roundOvers, 2);
}

TEST_F(PaylineCycle, ARecordWithoutColourHoldsTheDisplay) {
    state.tables.winningPaylines = {{1, 3, 1, 1}, {2, 3, 1, 1}, {3, 3, 1, 1}};
    winning->drawBoxes(state.tables.tmpReelIcons, state.tables.winningPaylines);
    app.advance(2010 * 3);
    EXPECT_EQ(*boxColour(), engine::Color::bytes(138, 43, 226))
        << "record 3 has no colour; the second stays on screen";
}

TEST_F(PaylineCycle, WinningIconsThrobWhenTheMachineAsks) {
    definition.machineData.reels.throbWinningPayline = true;
    state.tables.winningPaylines = {{1, 2, 1, 1}};
    auto icon = pictures[0][2];
    const float top = icon->y;
    winning->drawBoxes(state.tables.tmpReelIcons, state.tables.winningPaylines);
    app.advance(500);
    EXPECT_NEAR(icon->xScale, 1.2f, 0.01f);
    EXPECT_NEAR(icon->y, top - 8, 0.1f);
    app.advance(520);
    EXPECT_NEAR(icon->xScale, 1.0f, 0.01f);
    EXPECT_NEAR(icon->y, top, 0.1f);
    EXPECT_EQ(pictures[2][2]->xScale, 1.0f) << "outside the run";
    app.advance(2000 - 1020 + 250);  // the next pulse, cut short by the next spin
    EXPECT_GT(icon->xScale, 1.05f);
    app->tweens().cancelTag("bonusTag");
    winning->clearWinPresentation();
    EXPECT_EQ(icon->xScale, 1.0f);
    EXPECT_EQ(icon->y, top);
}

}  // namespace
}  // namespace payout_test
