/*
 * Works out pick-a-card outcomes from a list of six kinds that is carried and altered from deal to
 * deal. preparePrizeList reworks the list before a deal, revealedKind may override what it holds
 * for a card, and applyCard turns the resulting kind into a new amount. playPrize runs them in
 * that order until a bomb ends the game; callers own the list and the amount.
 */
#include "game/minigames/select_card/cards.h"

#include "engine/core/random.h"
#include "game/utilities/lists.h"

namespace game::minigames::select_card {

std::vector<CardKind> newPrizeList(engine::Random& random) {
    std::vector<CardKind> list{CardKind::shuffle, CardKind::multiplier, CardKind::credits,
                               CardKind::credits, CardKind::credits,    CardKind::credits};
    utility::shuffle(list, random);
    return list;
}

// The changes add up, so deals must be prepared in order and once each: after deal 5 a new list
// has become one shuffle, four bombs and one paying card, and after deal 7 five bombs.
void preparePrizeList(std::vector<CardKind>& list, int deal, engine::Random& random) {
    if (deal == 6) {
        for (CardKind& kind : list) {
            if (kind == CardKind::shuffle) kind = CardKind::credits;
        }
    } else if ((deal >= 2 && deal <= 5) || deal == 7) {
        for (CardKind& kind : list) {
            if (kind != CardKind::bomb && kind != CardKind::shuffle) {
                kind = CardKind::bomb;
                break;
            }
        }
    }
    for (int i = 0; i < 3; ++i) utility::shuffle(list, random);
}

CardKind revealedKind(CardKind dealt, int cardsLeftInDeal, double amountWon) {
    // The count excludes the card being turned, so a deal's sixth card arrives with 0 and re-deals
    // even if a bomb was dealt.
    if (cardsLeftInDeal <= 0) return CardKind::shuffle;
    // The game's first card therefore pays whatever was dealt, and a multiplier never meets an
    // amount of zero.
    if (amountWon == 0) return CardKind::credits;
    return dealt;
}

double creditsPrize(int levelFactor, engine::Random& random) {
    return static_cast<double>(levelFactor) * 25 * random.random(3, 10);
}

CardEffect applyCard(CardKind kind, double amountWon, int levelFactor, engine::Random& random) {
    CardEffect effect;
    effect.amount = amountWon;
    switch (kind) {
        case CardKind::credits:
            effect.added = creditsPrize(levelFactor, random);
            effect.amount += effect.added;
            break;
        case CardKind::multiplier:
            effect.multiplier = random.random(0, 1) == 0 ? 2 : 4;
            effect.amount *= effect.multiplier;
            break;
        case CardKind::bomb:
            effect.over = true;
            break;
        case CardKind::shuffle:
            break;
    }
    return effect;
}

double playPrize(int levelFactor, engine::Random& random) {
    std::vector<CardKind> list = newPrizeList(random);
    double amount = 0;
    // Every deal from the second on holds one more bomb, so a game ends within seven deals.
    for (int deal = 1; deal <= 64; ++deal) {
        preparePrizeList(list, deal, random);
        std::vector<int> faceDown{0, 1, 2, 3, 4, 5};
        int cardsLeft = kCards;
        bool redeal = false;
        while (!redeal && !faceDown.empty()) {
            // pick is a position among the cards still face down, not a list index: with {0, 2, 5}
            // left, pick 1 reads list[2].
            const int pick = random.random(0, static_cast<int>(faceDown.size()) - 1);
            const CardKind dealt =
                list[static_cast<std::size_t>(faceDown[static_cast<std::size_t>(pick)])];
            faceDown.erase(faceDown.begin() + pick);
            --cardsLeft;
            const CardKind kind = revealedKind(dealt, cardsLeft, amount);
            const CardEffect effect = applyCard(kind, amount, levelFactor, random);
            amount = effect.amount;
            if (effect.over) return amount;
            redeal = kind == CardKind::shuffle;
        }
    }
    return amount;
}

Slot slotOf(int card) {
    // Cards 4 to 6 reuse columns 1 to 3, giving x 145, 365 and 585 in both rows.
    const int column = card <= 3 ? card : card - 3;
    return {220.0f * column - 75, card <= 3 ? 575.0f : 900.0f};
}

std::string facePicture(CardKind kind, int multiplier) {
    switch (kind) {
        case CardKind::credits:
            return "credits.png";
        case CardKind::multiplier:
            return multiplier == 4 ? "4x.png" : "2x.png";
        case CardKind::shuffle:
            return "shuffle.png";
        case CardKind::bomb:
            return "bomb.png";
    }
    return "card.png";
}

}  // namespace game::minigames::select_card
