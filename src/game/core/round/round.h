#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/time/timers.h"
#include "game/core/rules/outcome.h"

// One spin, from the start of its reels to `roundOver`, as an explicit state machine. While a
// round exists the machine is held; a payout outside a spin (a grant of credits, free spins or
// a minigame) holds it with a round that starts at its features. The round owns the timers
// started for it: when it ends (or a free spin's round takes its place), every one of them is
// cancelled.
namespace game::core {

// The stop requests a spin's schedules still have to make, as timers; an instant stop cancels
// them all at once.
using StopTimers = std::vector<engine::TimerHandle>;

// Cancels every pending stop timer and empties the list; returns how many were still pending.
int cancelStopTimers(StopTimers& stops);

enum class RoundPhase {
    spinning,    // the reels run free
    stopping,    // the columns are asked to stop and come to rest
    resolving,   // every column is at rest: the outcome is computed from the visible grid
    presenting,  // badges, orbs and diamonds show the outcome
    features,    // the payout flow: minigames, celebrations, free spins, crediting
    over,        // `roundOver` has run: the round's timers are dead; the machine is released
                 // when its owner drops the round (at once, or after the video offer)
};

const char* phaseName(RoundPhase phase);

class Round {
  public:
    Round(int64_t spin, bool freeSpin, int columns, RoundPhase start = RoundPhase::spinning);
    ~Round();
    Round(const Round&) = delete;
    Round& operator=(const Round&) = delete;

    int64_t spin() const { return spin_; }
    bool freeSpin() const { return freeSpin_; }
    RoundPhase phase() const { return phase_; }
    // Moves on; a round never goes back to an earlier phase.
    void enter(RoundPhase phase);

    // Options of a timer that belongs to this round.
    engine::TimerOptions timers() const;
    // The round is over: its timers never fire.
    void end();

    // Scatters of each column's visible cells, from the result grid at the start; a column
    // adds its own when it comes to rest, so a column that takes its cells in twice (an
    // instant stop) still counts once.
    std::vector<int> scattersByColumn;
    std::vector<bool> rested;
    int landedScatters = 0;
    // The drumroll's stop schedule is measured once, from the column that first rested one
    // scatter short.
    bool drumrollScheduled = false;
    // The stop schedule under way (the paid or free spin's, the drumroll's, the quick stop's);
    // its timers are the round's, so they die with it.
    StopTimers stopTimers;
    SpinOutcome outcome;

  private:
    int64_t spin_ = 0;
    bool freeSpin_ = false;
    RoundPhase phase_ = RoundPhase::spinning;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace game::core
