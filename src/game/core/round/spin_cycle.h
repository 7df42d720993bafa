#pragma once

#include <memory>

#include "engine/core/connection.h"
#include "engine/core/random.h"
#include "engine/time/timers.h"
#include "game/core/machine/reel_icons.h"
#include "game/core/operations.h"
#include "game/core/round/round.h"
#include "game/core/rules/outcome.h"
#include "game/core/types.h"

namespace engine {
class App;
}

// One spin from the start of the reels to the release of the machine: the start, the stop
// requests (the paid and free-spin schedules, drumroll, quick stop, instant stop), the stop
// handler of each column, the hand-over to evaluation and `roundOver`.
namespace game::core {

class Events;
class Features;
class Reels;

// The stop schedule of a paid spin, started right after the spin: after `spinLength` ms, column
// i is asked to stop L x i + L x r / 100 ms later, r a whole number from -15 to 15 drawn per
// column (L = `lengthBetweenReelsStop`). The column timers count from the moment the first
// timer was due, not from the frame it fired on, so the windows hold to the millisecond.
// Its timers are kept in `timers`.
void schedulePaidStops(engine::App& app, StopTimers& timers, StopRequests& stops,
                       const ReelTimings& timings, engine::Random& random,
                       engine::TimerOptions options = {});

// The stop schedule of a free spin, started right after its reels: column k is asked to stop
// spinLength + k x L ms after the start, without jitter. Its timers are kept in `timers`.
void scheduleFreeSpinStops(engine::App& app, StopTimers& timers, StopRequests& stops,
                           const ReelTimings& timings, engine::TimerOptions options = {});

// Puts a spin's outcome into the machine's tables: the scatters and bonus icons it found, its
// winning paylines, the five-in-a-row flag and the spin's win; a landed minigame icon is owed
// to the round.
void applyOutcome(const SpinOutcome& outcome, SceneState& state, OwedHandIns& owed);

// The spin button tapped while the machine is locked. With `allowInstantStop`: when stop timers
// were pending, every column is asked to stop at once; otherwise a counted payout is told to
// finish. Without it nothing happens. Returns whether the tap did something.
bool instantStop(StopTimers& timers, StopRequests& stops, const ReelTimings& timings,
                 RoundPayout& payout);

class SpinCycle final : public SpinControl, public PresentationReport, public ColumnStops {
  public:
    SpinCycle(ReelContext context, Reels& reels, Events& events, Features& features,
              RoundPayout& payout, WinPresentation& presentation, FreeSpinControl& freeSpins,
              MinigameControl& minigames, HudControl& hud);
    ~SpinCycle() override;
    SpinCycle(const SpinCycle&) = delete;
    SpinCycle& operator=(const SpinCycle&) = delete;

    PaidSpin startPaidSpin(float tapX, float tapY) override;
    // `startReelsSpinning`: a new round. Does nothing when the reels were never built.
    void startReelsSpinning() override;
    // The stop schedule of the paid spin that has just started.
    void schedulePaidStops() override;
    void startFreeSpin() override;
    bool instantStop() override;
    void requestStop(int column) override;
    bool areReelsSpinning() const override;
    // The stop handler of a column whose bounce is over.
    void columnAtRest(int column) override;
    const ResultGrid& drawnGrid() const override;
    int landedScatters() const override;
    bool isDrumroll() const override;
    // `reelsStopped`, 150 ms after the last column came to rest.
    void reelsStopped();
    // `roundOver`: ends the spin; always releases the machine unless an overlay it opens (the
    // gift popup, the periodic minigame) takes the spin over and comes back here.
    void roundOver() override;
    // The presentation of the outcome is done: the round moves on to its payout, 250 ms later.
    void orbsLanded() override;

    // No round, payout or minigame is under way (the overlays are the scene's to add).
    bool atRest() const;
    // Holds the machine for a payout outside a spin, with a round that starts at its
    // features; the payout's end releases it as it releases a spin. Nothing when one is held.
    void hold();

    // The round that holds the machine (null before the first spin and once it is released).
    const Round* round() const { return round_.get(); }

    // `getReelColumns`: the next spin's result grid, drawn by the machine's odds, or the grid
    // a developer (or a test) set to land.
    ResultGrid getReelColumns();
    // The next spins land these grids in order, the last one every spin after; an empty list
    // goes back to the odds.
    void landGrids(std::vector<ResultGrid> grids) { landing_ = std::move(grids); }

  private:
    // The records, wallet, clock and sounds the round works with, handed in with the reels.
    MachineEnvironment& env() const { return *context_.environment; }
    void startDrumroll();
    void startQuickStop();
    void stopDrumroll();
    void releaseMachine();
    bool videoOfferDue() const;
    void saveRecords() const;

    ReelContext context_;
    Reels& reels_;
    Events& events_;
    Features& features_;
    RoundPayout& payout_;
    WinPresentation& presentation_;
    FreeSpinControl& freeSpins_;
    MinigameControl& minigames_;
    HudControl& hud_;
    engine::TimerOptions roundTimers() const;

    std::vector<ResultGrid> landing_;
    MachineRules rules_;
    std::unique_ptr<Round> round_;
    engine::TimerHandle drumrollSound_;  // the drumroll that starts 500 ms after a stop
    // The paid spin under way reached a multiple of `miniGameAfterXSpins`: its roundOver opens
    // the periodic minigame, once.
    bool periodicMinigameDue_ = false;
    engine::Connection roundRecording_;  // the round in play, kept in the device record
};

}  // namespace game::core
