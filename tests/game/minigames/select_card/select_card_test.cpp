/*
 * Checks the card game at two depths. The rule tests call the free functions for the prize list,
 * the revealed kind, the credits and the slots directly, with seeded random numbers where they
 * draw; the scene tests open the overlay and turn cards by simulated taps. A game deals six cards,
 * turns them one at a time, deals again on a shuffle and ends on a bomb, and the waits in the
 * scene tests follow the times of the deal and the flip.
 */
#include "game/minigames/select_card/select_card.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "engine/core/random.h"
#include "game/minigames/select_card/cards.h"
#include "game/utilities/number_format.h"
#include "support/minigame_fixture.h"

namespace minigames_test {
namespace {

namespace sc = game::minigames::select_card;
using sc::CardKind;
using sc::SelectCardScene;

int count(const std::vector<CardKind>& list, CardKind kind) {
    return static_cast<int>(std::count(list.begin(), list.end(), kind));
}

TEST(SelectCardRules, BombsPerDeal) {
    struct Deal {
        int bombs, shuffles;
    };
    // Deals 1 to 7 (a seventh is out of reach in play, but the walk is defined for it).
    const Deal expected[] = {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}, {4, 0}, {5, 0}};
    for (uint64_t seed = 1; seed <= 20; ++seed) {
        engine::Random random(seed);
        auto list = sc::newPrizeList(random);
        // One list is carried from deal to deal, so the calls must come in order: each of deals 2
        // to 5 adds a bomb, deal 6 removes the shuffle and deal 7 adds the fifth bomb.
        for (int deal = 1; deal <= 7; ++deal) {
            sc::preparePrizeList(list, deal, random);
            ASSERT_EQ(list.size(), 6u);
            EXPECT_EQ(count(list, CardKind::bomb), expected[deal - 1].bombs)
                << "seed " << seed << " deal " << deal;
            EXPECT_EQ(count(list, CardKind::shuffle), expected[deal - 1].shuffles)
                << "seed " << seed << " deal " << deal;
        }
        sc::preparePrizeList(list, 8, random);
        EXPECT_EQ(count(list, CardKind::bomb), 5) << "from deal 8 on nothing changes";
    }
}

TEST(SelectCardRules, RevealedKind) {
    struct Case {
        CardKind dealt;
        int cardsLeft;
        double won;
        CardKind shown;
    };
    // cardsLeft is what remains after the turn, 5 for the first card of six. At 0 the card becomes
    // a shuffle even if nothing was won, so that rule comes before the one for the first prize.
    const Case cases[] = {
        {CardKind::bomb, 5, 0, CardKind::credits},  // the first card of the game pays
        {CardKind::multiplier, 5, 0, CardKind::credits},
        {CardKind::shuffle, 5, 0, CardKind::credits},
        {CardKind::bomb, 0, 300, CardKind::shuffle},  // the sixth card of a deal re-deals
        {CardKind::credits, 0, 300, CardKind::shuffle},
        {CardKind::bomb, 0, 0, CardKind::shuffle},
        {CardKind::bomb, 3, 300, CardKind::bomb},
        {CardKind::multiplier, 1, 300, CardKind::multiplier},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sc::revealedKind(c.dealt, c.cardsLeft, c.won), c.shown)
            << static_cast<int>(c.dealt) << " " << c.cardsLeft << " " << c.won;
    }
}

TEST(SelectCardRules, LevelSevenPaysStepsOf150) {
    const int L = game::minigames::levelFactor(7);
    ASSERT_EQ(L, 6);
    engine::Random random(3);
    std::set<double> seen;
    // The step is 25 * 6 = 150 and its multiple runs from 3 to 10; with 2000 draws over eight
    // values, each one turns up.
    for (int i = 0; i < 2000; ++i) seen.insert(sc::creditsPrize(L, random));
    EXPECT_EQ(seen, (std::set<double>{450, 600, 750, 900, 1050, 1200, 1350, 1500}));
}

TEST(SelectCardRules, Slots) {
    const sc::Slot expected[] = {{145, 575}, {365, 575}, {585, 575},
                                 {145, 900}, {365, 900}, {585, 900}};
    // Slots count from 1, left to right and then down: slot 5 is the second column, 145 + 220 =
    // 365, of the lower row at 900.
    for (int i = 1; i <= 6; ++i) {
        EXPECT_EQ(sc::slotOf(i).x, expected[i - 1].x) << i;
        EXPECT_EQ(sc::slotOf(i).y, expected[i - 1].y) << i;
    }
}

class SelectCard : public MinigameFixture {
  protected:
    SelectCardScene* open() {
        only("select_card");
        EXPECT_TRUE(start());
        return overlay<SelectCardScene>();
    }
    // Turns the first card that can be turned and lets its animation run.
    bool flipNext(SelectCardScene& game) {
        for (const auto& card : game.cards()) {
            // Whether a card can be turned is asked anew on each call, so turned cards are passed
            // over, and false means that no card takes a touch just now, as during a re-deal.
            if (card.touchable) {
                app.tap(*card.picture);
                app.advance(450);
                return true;
            }
        }
        return false;
    }
};

TEST_F(SelectCard, CardsLandOnTheirScheduleAndOnlyThenTakeTouches) {
    SelectCardScene* game = open();
    ASSERT_NE(game, nullptr);
    EXPECT_TRUE(game->isDealing());
    EXPECT_FALSE(game->lineVisible());
    app.advance(2530);
    EXPECT_FALSE(game->cards()[0].touchable);
    app.advance(40);  // 2570: card 1 is in (2550), card 2 not yet (2600)
    EXPECT_TRUE(game->cards()[0].touchable);
    EXPECT_FALSE(game->cards()[1].touchable);
    EXPECT_TRUE(game->lineVisible());
    EXPECT_EQ(game->lineText(), "SELECT A CARD");
    // Card 1 already takes touches, yet the deal is still running: each card lands 50 ms after the
    // one before, the sixth at 2550 + 5 * 50 = 2800 ms.
    app.tap(*game->cards()[0].picture);
    app.advance(450);
    EXPECT_EQ(game->amountWon(), 0) << "no flips while dealing";
    app.advance(300);  // 3320: all six landed
    EXPECT_FALSE(game->isDealing());
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(game->cards()[i].group->x, sc::slotOf(i + 1).x) << i;
        EXPECT_EQ(game->cards()[i].group->y, sc::slotOf(i + 1).y) << i;
    }
}

TEST_F(SelectCard, TheFirstCardPaysWhateverWasDealt) {
    setLevel(7);
    for (uint64_t round = 0; round < 6; ++round) {
        SelectCardScene* game = open();
        ASSERT_NE(game, nullptr);
        app.advance(3300);
        const int pick = static_cast<int>(round % 6);
        app.tap(*game->cards()[pick].picture);
        app.advance(450);
        const double won = game->amountWon();
        EXPECT_GE(won, 450) << round;
        EXPECT_LE(won, 1500) << round;
        EXPECT_EQ(static_cast<int>(won) % 150, 0) << round;
        EXPECT_EQ(game->amountText(), game::utility::number_format(won, 0));
        app.pressKey("back");
        settle();
    }
}

TEST_F(SelectCard, StarsOnlyWithSpecialEffects) {
    for (bool effects : {true, false}) {
        setEffects(effects);
        SelectCardScene* game = open();
        ASSERT_NE(game, nullptr);
        app.advance(3300);
        EXPECT_EQ(countEmitters(game->view()), 0);
        app.tap(*game->cards()[0].picture);
        app.advance(450);
        EXPECT_GT(game->amountWon(), 0) << "prizes do not depend on the setting";
        EXPECT_EQ(countEmitters(game->view()), effects ? 1 : 0) << effects;
        app.pressKey("back");
        settle();
    }
}

TEST_F(SelectCard, AGameAlwaysEndsAtABombByTheSixthDeal) {
    for (uint64_t round = 0; round < 2; ++round) {
        SelectCardScene* game = open();
        ASSERT_NE(game, nullptr);
        app.advance(3300);
        int flips = 0;
        // The limit of 40 keeps a game that never ends from hanging the test; waits for a re-deal
        // count towards it too.
        while (!game->isGameOver() && flips < 40) {
            if (game->isDealing() || !flipNext(*game)) app.advance(800 + 2900);  // a re-deal
            ++flips;
        }
        ASSERT_TRUE(game->isGameOver()) << round;
        // Deal 6 holds four bombs and no shuffle, so at most two cards can be turned before a bomb
        // ends the game.
        EXPECT_LE(game->dealNumber(), 6);
        EXPECT_EQ(game->lineText(), "GAME OVER");
        const double won = game->amountWon();
        EXPECT_GT(won, 0);
        // flipNext has already let 450 ms pass, so at most 2850 ms have gone since the reveal and
        // the overlay must still be up.
        app.advance(2400);
        EXPECT_TRUE(app->scenes().overlayShown()) << "the end delay is 3000 ms from the reveal";
        app.advance(600 + 500);
        EXPECT_FALSE(app->scenes().overlayShown());
        settle();
        ASSERT_FALSE(prizes.empty());
        EXPECT_EQ(prizes.back().get<double>(), won);
        EXPECT_FALSE(state.boolean.isInMinigame);
    }
}

}  // namespace
}  // namespace minigames_test
