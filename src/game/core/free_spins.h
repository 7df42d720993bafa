#pragma once

#include <memory>

namespace engine {
class Group;
}

namespace game::core::payout {
struct MachineLink;
}

// The free-spin series: the popup call, the respin of each free spin without a bet, and the
// darkened background with light column panels that marks a running series.
namespace game::core::free_spins {

class FreeSpins {
  public:
    explicit FreeSpins(std::shared_ptr<payout::MachineLink> link) : link_(std::move(link)) {}

    // Adds the spins and opens the free-spins popup (`showFreeSpinPopup`).
    void showFreeSpinPopup(double totalFreeSpins);
    // Starts the next free spin (`runRespins`).
    void runRespins();
    // The series background in and out (`changeToFreespinBG`, `removeFreespinBG`).
    void changeToFreespinBG();
    void removeFreespinBG();

    bool hasBackground() const { return !background_.expired(); }

  private:
    std::shared_ptr<payout::MachineLink> link_;
    std::weak_ptr<engine::Group> background_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace game::core::free_spins
