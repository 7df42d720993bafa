#pragma once

#include <string>
#include <vector>

namespace engine {
class Random;
}

// The rules of pick-a-card without any drawing: the prize list and its walk from deal to deal,
// what a turned card shows, and what a credits card adds.
namespace game::minigames::select_card {

enum class CardKind { credits, multiplier, shuffle, bomb };

inline constexpr int kCards = 6;

// One shuffle, one multiplier and four credits, in random order.
std::vector<CardKind> newPrizeList(engine::Random& random);

// Step 1 of deal number `deal` (1 for the first): from the second deal on, deal 6 turns every
// shuffle entry into credits; deals 2 to 5 and 7 turn the first entry that is neither bomb nor
// shuffle into a bomb; later deals change nothing. Then three shuffles.
void preparePrizeList(std::vector<CardKind>& list, int deal, engine::Random& random);

// What a turned card shows: the last card of a deal is always a shuffle card, and while nothing
// has been won a card always pays.
CardKind revealedKind(CardKind dealt, int cardsLeftInDeal, double amountWon);

// A credits card: L x 25 x k, k from 3 to 10.
double creditsPrize(int levelFactor, engine::Random& random);

// What a revealed card does to the amount won: a credits card adds creditsPrize, a multiplier
// doubles or quadruples it (even chance), a bomb ends the game; a shuffle changes nothing.
struct CardEffect {
    double amount = 0;   // the amount won after the card
    double added = 0;    // what a credits card added
    int multiplier = 0;  // 2 or 4 for a multiplier card
    bool over = false;   // a bomb
};
CardEffect applyCard(CardKind kind, double amountWon, int levelFactor, engine::Random& random);

// One whole game's prize at levelFactor, the player turning the face-down cards in random
// order: the deals, reveals and card effects the scene plays, without the scene.
double playPrize(int levelFactor, engine::Random& random);

// Where card i (1..6) comes to rest: two rows of three.
struct Slot {
    float x = 0, y = 0;
};
Slot slotOf(int card);

// The face picture of a kind ("credits.png", "2x.png" or "4x.png", ...).
std::string facePicture(CardKind kind, int multiplier);

}  // namespace game::minigames::select_card
