#pragma once

#include <memory>
#include <string>
#include <vector>

#include "game/minigames/minigame.h"
#include "game/minigames/select_card/cards.h"

namespace engine {
class Group;
class Image;
class Text;
}  // namespace engine

// The pick-a-card minigame (scene "minigames/select_card/select_card"): six face-down cards are
// dealt; credits cards add to the prize, a multiplier doubles or quadruples it, a shuffle card
// re-deals with one more bomb, a bomb ends the game.
namespace game::minigames::select_card {

inline constexpr const char* kName = "select_card";

class SelectCardScene final : public MinigameScene {
  public:
    explicit SelectCardScene(const MinigameMachine& machine);

    struct Card {
        int number = 0;
        std::shared_ptr<engine::Group> group;    // moved, tilted and squeezed
        std::shared_ptr<engine::Image> picture;  // back or face
        CardKind kind = CardKind::credits;
        bool hasKind = false;  // landed in its slot
        bool touchable = false;
    };

    // For tests and tools.
    const std::vector<Card>& cards() const { return cards_; }
    const std::vector<CardKind>& prizeList() const { return prizeList_; }
    int dealNumber() const { return deal_; }
    int cardsLeftInDeal() const { return cardsLeft_; }
    bool isDealing() const { return dealing_; }
    bool flipAllowed() const { return flipAllowed_; }
    int levelFactorL() const { return levelFactor_; }
    std::string lineText() const;
    bool lineVisible() const;
    std::string amountText() const;

  protected:
    void build() override;

  private:
    void deal();
    void dealCard(int i);
    void landCard(int i);
    bool flip(int i);
    void reveal(int i, CardKind kind);
    void faceShown(int i, CardKind kind);
    void showAmount();
    void newFaceDown(int i, float x, float y);

    int levelFactor_ = 0;
    std::vector<CardKind> prizeList_;
    std::vector<Card> cards_;
    int deal_ = 0;
    int cardsLeft_ = kCards;
    bool dealing_ = false;
    bool flipAllowed_ = true;
    std::shared_ptr<engine::Group> table_;
    std::shared_ptr<engine::Image> panel_;
    std::shared_ptr<engine::Text> amount_;
    std::shared_ptr<engine::Text> line_;
};

}  // namespace game::minigames::select_card
