#pragma once

#include <memory>

#include "game/core/operations.h"
#include "game/core/rules/free_spin_series.h"

namespace engine {
class Group;
}

namespace game::core::payout {
struct MachineLink;
}

// The free-spin series: the popup call, the respin of each free spin without a bet, and the
// darkened background with light column panels that marks a running series.
namespace game::core::free_spins {

class FreeSpins final : public FreeSpinControl {
  public:
    FreeSpins(const payout::MachineLink& link, PayoutControl& payout);

    // Adds the spins and opens the free-spins popup (`showFreeSpinPopup`).
    void showFreeSpinPopup(double totalFreeSpins) override;
    // Starts the next free spin (`runRespins`).
    void runRespins() override;
    // The series background in and out (`changeToFreespinBG`, `removeFreespinBG`).
    void changeToFreespinBG() override;
    void removeFreespinBG() override;

    bool hasBackground() const { return !background_.expired(); }
    // Awards of the series under way after its first (0 outside a series).
    int retriggers() const { return retriggers_; }

  private:
    std::shared_ptr<payout::MachineLink> link_;
    PayoutControl& payout_;
    std::weak_ptr<engine::Group> background_;
    bool inSeries_ = false;
    int retriggers_ = 0;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace game::core::free_spins
