#pragma once

// The celebrations the payout opens by name: "scenes/fiveinrow" (five of a kind),
// "scenes/coinexplode2" (the mega win, parameters `tier` and `creditsWon`) and
// "scenes/freespins" (the free-spins award, parameter `freeSpins`). They are built above the
// core; each is handed this interface at creation and tells the round when it has gone. A
// celebration that is not registered is skipped by the payout, which carries on.
namespace game::core {

inline constexpr const char* kFiveInRowScene = "scenes/fiveinrow";
inline constexpr const char* kCoinExplodeScene = "scenes/coinexplode2";
inline constexpr const char* kFreeSpinsScene = "scenes/freespins";

class CelebrationsGone {
  public:
    virtual ~CelebrationsGone() = default;
    // The five-in-a-row or mega-win celebration has gone: the payout carries on.
    virtual void celebrationGone() = 0;
    // The free-spins award has gone: the series starts.
    virtual void freeSpinsAwardGone() = 0;
};

}  // namespace game::core
