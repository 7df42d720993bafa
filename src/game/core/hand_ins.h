#pragma once

#include <nlohmann/json.hpp>
#include <string>

// What the overlays, gifts and boosts bring back to the machine's round, each a typed call.
// The machine implements them; an overlay is handed the one it needs by reference when it is
// built, so a screen without its collaborator does not compile, and nothing waits on a slot
// that nobody filled.
namespace game::core {

// A prize in credits (a number or its text; anything else counts as 0), handed in once the
// overlay that won it has gone; the round's payout then carries on (`runPayout`).
class PrizeHandIn {
  public:
    virtual ~PrizeHandIn() = default;
    virtual void prizeInCredits(const nlohmann::ordered_json& credits) = 0;
};

// Something the round owes the player, taken by its next payout step or at its end.
class OwedHandIns {
  public:
    virtual ~OwedHandIns() = default;
    virtual void freeSpinsOwed(int count) = 0;
    virtual void minigameOwed() = 0;
    virtual void giftOwed() = 0;
    // The owed gift has been given (the gift popup opened it).
    virtual void giftGiven() = 0;
};

// A timed boost switched on at once (`runPowerupItem`), e.g. the level-up's double diamonds.
class BoostHandIn {
  public:
    virtual ~BoostHandIn() = default;
    virtual void runPowerupItem(const std::string& itemName,
                                const nlohmann::ordered_json& value) = 0;
};

// Everything the round takes in from above it.
class RoundHandIns : public PrizeHandIn, public OwedHandIns {
  public:
    // Holds the machine as a spin does, until the payout that follows reaches the round's end
    // (a bonus paid outside a spin).
    virtual void holdForPayout() = 0;
};

}  // namespace game::core
