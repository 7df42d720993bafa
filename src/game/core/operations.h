#pragma once

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "game/core/diamonds.h"
#include "game/core/hand_ins.h"
#include "game/core/types.h"

namespace engine {
class DisplayObject;
class Group;
}  // namespace engine

// The operations one part of the machine offers the others, each owned by one part and reached
// through a reference handed to the constructor of whoever calls it. The machine scene wires
// the real parts; a test of one part hands it recorders instead.
namespace game::core {

struct SpinOutcome;

// What a tap on the spin button at rest came to.
struct PaidSpin {
    bool started = false;   // the bet was charged and the reels run
    bool toppedUp = false;  // no spin: the credits were topped up instead
};

// The spin cycle (round): starting the reels and ending a round.
class SpinControl {
  public:
    virtual ~SpinControl() = default;
    // A tap on the spin button at rest (tapX, tapY where the diamonds fly from): the round
    // decides the charge, takes it through the wallet and starts the spin with its stop
    // schedule, or tops the credits up instead.
    virtual PaidSpin startPaidSpin(float tapX, float tapY) = 0;
    // `startReelsSpinning`: starts a spin; the spin button has taken the bet already.
    virtual void startReelsSpinning() = 0;
    // The stop schedule of a paid spin, right after its start.
    virtual void schedulePaidStops() = 0;
    // `roundOver`: ends the round, once the payout flow has nothing more to do.
    virtual void roundOver() = 0;
    // The spin button tapped while the machine is locked: the instant stop.
    virtual bool instantStop() = 0;
    // Asks a column (from 1) to stop.
    virtual void requestStop(int column) = 0;
    // A round (or a payout outside one) holds the machine (`areReelsSpinning`).
    virtual bool areReelsSpinning() const = 0;
    // The next spin of a free-spin series: a new round, no bet, and its stop schedule (column
    // k is asked to stop spinLength + k x L after the start, without jitter), which the round
    // owns as a paid spin's.
    virtual void startFreeSpin() = 0;
};

// The reels' stop requests: the round's schedules ask a column to stop; the reels take its
// result rows in from then on.
class StopRequests {
  public:
    virtual ~StopRequests() = default;
    // Column from 1. A column at rest ignores it; one already taking its rows in starts over.
    virtual void requestStop(int column) = 0;
    virtual int columnCount() const = 0;
};

// The round as the reels see it: told when a column's stop bounce is over, asked what the
// spin drew and how its scatters stand.
class ColumnStops {
  public:
    virtual ~ColumnStops() = default;
    virtual void columnAtRest(int column) = 0;
    // The grid the rules drew for the spin under way (`reelCombos`).
    virtual const ResultGrid& drawnGrid() const = 0;
    // Scatters of the columns at rest (`scatterIcons`), and whether the drumroll sounds
    // (`isDrumroll`).
    virtual int landedScatters() const = 0;
    virtual bool isDrumroll() const = 0;
};

// The payout flow.
class PayoutControl {
  public:
    virtual ~PayoutControl() = default;
    // `runPayout`: an amount handed in (credits or their text; anything else is 0), then the
    // next step of the flow.
    virtual void runPayout(const nlohmann::ordered_json& specialWinAmount) = 0;
};

// What the round owes and where its payout stands, as the spin cycle, the HUD and the scene
// ask it. The owed items are the round's own: overlays and features hand them in through
// OwedHandIns; the payout flow takes each at its step.
class RoundPayout : public PayoutControl, public OwedHandIns {
  public:
    // Diamonds climbed a level: the flow announces it at its level-up step (at once when the
    // machine is at rest).
    virtual void levelReached() = 0;
    // The diamonds in the record (landed ones added) raise the level as far as they reach
    // (see round/levels.h); a level reached is announced as above. The figures are the bar's.
    virtual diamonds::Climb collectDiamonds() = 0;
    virtual bool isGiftOwed() const = 0;
    // A win is being credited (counted or shown).
    virtual bool payoutRunning() const = 0;
    // The spin button during a counted payout: the rest is credited at once. False when no
    // counted payout runs.
    virtual bool finishPayoutNow() = 0;
    // A spin has started: its payout walks from the first step.
    virtual void roundStarted() = 0;
    // The round has ended: what it owed for itself (a landed minigame icon) goes with it.
    virtual void roundEnded() = 0;
    // The HUD's win amount (`amountWon`) and the free-spin pot (`freeSpinWinnings`).
    virtual double amountWon() const = 0;
    virtual double freeSpinWinnings() const = 0;
    // The spin's win still to be paid (`totalSpinWinnings`).
    virtual double spinWin() const = 0;
};

// What the rest of the machine asks of the HUD.
class HudControl {
  public:
    virtual ~HudControl() = default;
    virtual void updateTextFields() = 0;
    virtual void updateDiamondBar() = 0;
    virtual bool isDoubleDiamonds() const = 0;
    virtual bool isDoubleCredits() const = 0;
    // Flies totalDiamonds from a content point to the diamond bar, then adds them.
    virtual void runDiamondPayout(double xLocation, double yLocation, double totalDiamonds) = 0;
    // Where the win field stands (`winTextFieldLocation`): the shown win flies there.
    virtual Point winTextFieldLocation() const = 0;
};

// The minigame launch.
class MinigameControl {
  public:
    virtual ~MinigameControl() = default;
    // `startMinigame`: true when one opened or one is already up (the request is dropped).
    virtual bool startMinigame() = 0;
    // A minigame is up (`isInMinigame`): opened, and its prize not yet handed to the payout.
    virtual bool minigameUp() const = 0;
    // The payout has been called since: whatever was up has paid and gone.
    virtual void minigameEnded() = 0;
};

// The free-spin series.
class FreeSpinControl {
  public:
    virtual ~FreeSpinControl() = default;
    virtual void showFreeSpinPopup(double totalFreeSpins) = 0;
    virtual void runRespins() = 0;
    virtual void changeToFreespinBG() = 0;
    virtual void removeFreespinBG() = 0;
};

// The presentation of a spin's result: badges, the payline display, the celebrations.
class WinPresentation {
  public:
    virtual ~WinPresentation() = default;
    // The special icons' badges and effects of a spin's outcome: the diamonds it pays, the
    // orbs of a wild spread, one after another as the outcome lists them, over the visible
    // cells. When the last orb has landed (at once without orbs) it reports so; what follows is
    // the round's.
    virtual void drawBadges(const SpinOutcome& outcome, const std::vector<ResultIcon>& visible) = 0;
    // The winning paylines, one at a time, over the visible grid.
    virtual void drawBoxes(const std::vector<ResultIcon>& tmpReelIcons,
                           const std::vector<WinningPayline>& paylines) = 0;
    // The spin start's clean-up of the last spin's presentation.
    virtual void clearWinPresentation() = 0;
    // The mega-win celebration (`coinExplode`).
    virtual void coinExplode(int tier, double creditsWon) = 0;
};

// What the presentation reports back to the round when a beat of it is done.
class PresentationReport {
  public:
    virtual ~PresentationReport() = default;
    // The last orb of a wild spread has landed, or the outcome had none.
    virtual void orbsLanded() = 0;
};

// What the win presentation reaches of the machine scene's display and sounds.
class MachineSurface {
  public:
    virtual ~MachineSurface() = default;
    // The picture of a reel slot (column from 1; slot 1 above the window, 2.. the visible rows).
    virtual std::shared_ptr<engine::DisplayObject> pictureAt(int column, int slot) const = 0;
    // The reel window (the clipping container the badges group lives in).
    virtual std::shared_ptr<engine::Group> reelWindow() const = 0;
    // The machine scene's view (`mainSceneGroup`) and its background picture.
    virtual std::shared_ptr<engine::Group> sceneView() const = 0;
    virtual std::shared_ptr<engine::DisplayObject> background() const = 0;
    // The HUD's win field (`winTextField`).
    virtual std::shared_ptr<engine::DisplayObject> winTextField() const = 0;
    // A sound effect of the machine by name ("payout", "payoutbig", "wildspread").
    virtual void playSound(const std::string& name) = 0;
    // Saves the player and the device record.
    virtual void saveRecords() = 0;
};

}  // namespace game::core
