/*
 * Drives one spin of the machine from locking it to releasing it. startReelsSpinning raises the
 * flags and resets the per-spin state, and the two schedule functions time when each column is
 * asked to stop. Those requests are marks in the shared scene state, while Reels reports each
 * finished column back through onColumnAtRest. The last column leads on through reelsStopped,
 * evaluate and the payout to roundOver, which normally ends in releaseMachine. Stop timers share
 * one list, reelStopTimer, so a new stopping plan has to cancel the old one first.
 */
#include "game/core/spin.h"

#include <cmath>

#include "engine/app/app.h"
#include "engine/display/group.h"
#include "engine/scenes/scene_manager.h"
#include "engine/time/tweens.h"
#include "game/app/globals.h"
#include "game/core/events.h"
#include "game/core/features.h"
#include "game/core/reels.h"
#include "game/utilities/developer_log.h"
#include "game/utilities/save_policy.h"
#include "game/utilities/sounds.h"

namespace game::core {

namespace {

constexpr double kReelsStoppedDelayMs = 150;
constexpr double kPayoutDelayMs = 250;
constexpr double kDrumrollDelayMs = 500;
constexpr double kVideoOfferReleaseMs = 500;
constexpr double kSpinOverLogMs = 200;
constexpr int kRankEverySpins = 21;
// Percent of one gap, added or taken off per column. Neighbouring due times keep their order: with
// a 200 ms gap, column 1 falls due at 230 ms at the latest and column 2 at 370 ms at the earliest.
constexpr int kJitterPercent = 15;

double freeSpins() {
    return static_cast<double>(globals().deviceTable.freeSpins);
}

int64_t spinCount() {
    return globals().storeTable.stats.spins;
}

void setSpinCount(int64_t spins) {
    globals().storeTable.stats.spins = spins;
}

// Scene variable that mirrors boolean.areReelsSpinning; the two are set together at the start of a
// spin and on release, and must not drift apart.
void setSpinningVariable(engine::App& app, bool spinning) {
    app.scenes().variables().set("areReelsSpinning", spinning);
}

void refreshHud(SceneState& state) {
    if (state.functions.updateTextFields) state.functions.updateTextFields();
}

}  // namespace

// Columns count from 1 and the lists from 0. A column out of range or no longer marked as spinning
// is ignored, so the repeating timers below may name columns that already rest. The two lists must
// have the same length, since only reelsToSpin is checked.
void requestStop(SceneState& state, int column) {
    Tables& tables = state.tables;
    if (column < 1 || column > static_cast<int>(tables.reelsToSpin.size())) return;
    if (!tables.reelsToSpin[column - 1]) return;
    tables.stopReelRequest[column - 1] = 1;
}

// Returns how many timers were still waiting, which is how instantStop learns whether there was
// anything left to cut short. Each handle is therefore asked before it is cancelled.
int cancelStopTimers(SceneState& state) {
    int pending = 0;
    for (const engine::TimerHandle& timer : state.tables.reelStopTimer) {
        if (timer.pending()) ++pending;
        timer.cancel();
    }
    state.tables.reelStopTimer.clear();
    return pending;
}

// Works in two stages: one timer for the spin length, whose firing sets up one timer per column.
// The timings are copied, but the state and the random source are held by address and must outlive
// the timers.
void schedulePaidStops(engine::App& app, SceneState& state, const ReelTimings& timings,
                       engine::Random& random, engine::TimerOptions options) {
    engine::Timers& timers = app.timers();
    const double firstDue = timers.nowMs() + timings.spinLength;
    SceneState* target = &state;
    engine::Random* draw = &random;
    auto first = timers.after(
        timings.spinLength,
        [&timers, target, draw, timings, firstDue, options] {
            // Timers may fire late, so the delay is taken off the column delays to keep them on
            // the original schedule. With a spin length of 1000, a gap of 200 and a first timer
            // firing at 1030, column 1 waits 170 ms and still stops at 1200, before jitter. A
            // delay longer than a column's own wait gives 0.
            const double late = timers.nowMs() - firstDue;
            const double gap = timings.lengthBetweenReelsStop;
            const int columns = static_cast<int>(target->tables.reelsToSpin.size());
            for (int column = 1; column <= columns; ++column) {
                const double jitter = gap * draw->random(-kJitterPercent, kJitterPercent) / 100;
                auto timer = timers.after(
                    std::max(0.0, gap * column + jitter - late),
                    [target, column] { requestStop(*target, column); }, options);
                target->tables.reelStopTimer.push_back(timer);
            }
        },
        options);
    // The first timer joins the list as well, so cancelling during the spin length also prevents
    // the column timers from ever being set up.
    state.tables.reelStopTimer.push_back(first);
}

// The same two stages and lateness correction as for paid spins, but without jitter: columns stop
// at exact multiples of the gap, and no random number is drawn.
void scheduleFreeSpinStops(engine::App& app, SceneState& state, const ReelTimings& timings,
                           engine::TimerOptions options) {
    engine::Timers& timers = app.timers();
    const double firstDue = timers.nowMs() + timings.spinLength;
    SceneState* target = &state;
    auto first = timers.after(
        timings.spinLength,
        [&timers, target, timings, firstDue, options] {
            const double late = timers.nowMs() - firstDue;
            const int columns = static_cast<int>(target->tables.reelsToSpin.size());
            for (int column = 1; column <= columns; ++column) {
                auto timer = timers.after(
                    std::max(0.0, timings.lengthBetweenReelsStop * column - late),
                    [target, column] { requestStop(*target, column); }, options);
                target->tables.reelStopTimer.push_back(timer);
            }
        },
        options);
    state.tables.reelStopTimer.push_back(first);
}

// Returns true when the call had an effect. Stops still pending come first: they are dropped and
// all columns are asked to stop at once. Only with none pending is a running payout asked to end,
// so one call never does both.
bool instantStop(SceneState& state, const ReelTimings& timings) {
    if (!timings.allowInstantStop) return false;
    if (cancelStopTimers(state) > 0) {
        for (int column = 1; column <= static_cast<int>(state.tables.reelsToSpin.size()); ++column)
            requestStop(state, column);
        return true;
    }
    if (state.boolean.isPayoutRunning) {
        state.boolean.stopPayoutRequest = true;
        return true;
    }
    return false;
}

SpinCycle::SpinCycle(ReelContext context, Reels& reels)
    : context_(std::move(context)), reels_(reels) {
    // The callback holds this object's address, so the destructor takes it off again; the reels
    // are only referenced and must outlive this object.
    reels_.onColumnAtRest = [this](int column) { columnAtRest(column); };
}

SpinCycle::~SpinCycle() {
    reels_.onColumnAtRest = nullptr;
    drumrollSound_.cancel();
}

void SpinCycle::startReelsSpinning() {
    if (!reels_.built()) return;
    SceneState& state = *context_.state;
    engine::App& app = *context_.app;

    state.boolean.areReelsSpinning = true;
    setSpinningVariable(app, true);
    state.number.totalSpinWinnings = 0;
    state.number.amountWon = 0;
    state.boolean.didCoinExplodeRun = false;

    // Raised before SpinStarted goes out, so that event and the later ReelsStopped carry the same
    // spin number.
    setSpinCount(spinCount() + 1);
    refreshHud(state);

    state.tables.reelCombos.clear();
    if (state.functions.getReelColumns) state.tables.reelCombos = state.functions.getReelColumns();

    PlaySoundParams loop;
    loop.loops = -1;
    if (globals().sounds)
        globals().sounds->playSound(freeSpins() > 0 ? "freespins" : "reelSpinning", loop);

    const int columns = reels_.columns();
    // Both lists are sized here for the coming spin; requestStop relies on their equal length, and
    // the scheduled stops take their number of columns from reelsToSpin.
    state.tables.stopReelRequest.assign(columns, 0);
    state.tables.reelsToSpin.assign(columns, true);
    state.number.scatterIcons = 0;
    state.number.bonusIcons = 0;
    state.number.stoppedReels = 0;

    // The last spin's presentation goes: badges group, pulsing icons, and whatever the win
    // presentation keeps running.
    if (state.groups.bonusesGroup) {
        state.groups.bonusesGroup->removeSelf();
        state.groups.bonusesGroup = nullptr;
    }
    app.tweens().cancelTag("bonusTag");
    if (clearWinPresentation) clearWinPresentation();

    if (context_.events)
        context_.events->emit(
            SpinStarted{spinCount(), freeSpins() > 0, globals().storeTable.betAmount.toDouble()});

    if (specialEffectsOn()) reels_.blurAll();
    if (state.functions.moveReels) {
        state.functions.moveReels(context_.definition->reelData.data.speed);
    } else {
        reels_.moveReels(context_.definition->reelData.data.speed);
    }
}

// Each stop chooses the pace of the remaining columns. With 3 scatters needed, 2 showing starts
// the drumroll and 3 or more hurries the rest. The last column is tested first, since nothing is
// left to pace then. The scatter count must already include this column when the call arrives.
void SpinCycle::columnAtRest(int /*column*/) {
    SceneState& state = *context_.state;
    stopDrumroll();
    playMachineSound("reelstop", true);
    state.number.stoppedReels += 1;

    const int needed = context_.definition->machineData.reels.scatterIconsNeeded;
    if (state.number.stoppedReels >= reels_.columns()) {
        context_.app->timers().after(
            kReelsStoppedDelayMs, [this] { reelsStopped(); }, machineTimerOptions(context_));
    } else if (state.number.scatterIcons == needed - 1) {
        startDrumroll();
    } else if (state.number.scatterIcons >= needed) {
        startQuickStop();
    }
}

// Runs again at each further stop while one scatter is still lacking, replacing the earlier sound
// and stop timers, so the long gap is counted afresh from that stop.
void SpinCycle::startDrumroll() {
    SceneState& state = *context_.state;
    engine::Timers& timers = context_.app->timers();
    cancelStopTimers(state);
    drumrollSound_.cancel();
    drumrollSound_ = timers.after(
        kDrumrollDelayMs,
        [this] {
            SceneState& s = *context_.state;
            bool moving = false;
            for (bool spinning : s.tables.reelsToSpin) moving = moving || spinning;
            // All columns may have come to rest within the 500 ms. Without this check the drumroll
            // would start over still reels, with no further column stop to silence it.
            if (!moving) return;
            playMachineSound("drumroll");
            s.boolean.isDrumroll = true;
        },
        machineTimerOptions(context_));
    // Twice the normal gap: 200 ms becomes 400. Firings aimed at columns already at rest do
    // nothing in requestStop, yet each still uses up a gap.
    const double gap = 2 * context_.definition->machineData.reels.lengthBetweenReelsStop;
    SceneState* target = &state;
    state.tables.reelStopTimer.push_back(timers.every(
        gap, reels_.columns() - 1, [target](int firing) { requestStop(*target, firing + 1); },
        machineTimerOptions(context_)));
}

void SpinCycle::startQuickStop() {
    SceneState& state = *context_.state;
    cancelStopTimers(state);
    drumrollSound_.cancel();
    stopDrumroll();
    // Half the normal gap, so 200 ms becomes 100.
    const double gap = context_.definition->machineData.reels.lengthBetweenReelsStop / 2;
    SceneState* target = &state;
    state.tables.reelStopTimer.push_back(context_.app->timers().every(
        gap, reels_.columns() - 1, [target](int firing) { requestStop(*target, firing + 1); },
        machineTimerOptions(context_)));
}

// Ends only a drumroll that is already sounding; one still waiting for its delay is held by
// drumrollSound_ and has to be cancelled separately.
void SpinCycle::stopDrumroll() {
    SceneState& state = *context_.state;
    if (!state.boolean.isDrumroll) return;
    state.boolean.isDrumroll = false;
    if (globals().sounds) globals().sounds->stopSound("drumroll");
}

void SpinCycle::reelsStopped() {
    SceneState& state = *context_.state;
    reels_.removeFrameHandler();
    // Both loops are stopped because which one was started depended on the free-spin count at the
    // start of the spin.
    if (globals().sounds) {
        globals().sounds->stopSound("reelSpinning");
        globals().sounds->stopSound("freespins");
    }
    if (freeSpins() > 0) globals().deviceTable.freeSpins -= 1;

    // Must come before the grid is copied below, as the badges can change icons and the evaluation
    // should see the result.
    if (drawBadges) {
        drawBadges();
    } else {
        // Without the special icons' follow-ups no orb can fly, so nothing may wait for one.
        state.boolean.isWildOrbMoving = false;
    }

    const int rows = reels_.rows();
    const int columns = reels_.columns();
    state.tables.tmpReelIcons.assign(static_cast<size_t>(rows) * columns, {});
    for (int row = 1; row <= rows; ++row) {
        for (int column = 1; column <= columns; ++column) {
            // Slot 1 of a column lies outside the visible rows, so visible row 1 is read from slot
            // 2. Entries are stored row by row: with 5 columns, row 2, column 3 comes from slot 3
            // and lands at index 7. An empty slot becomes a filler, which keeps the positions
            // aligned.
            const ResultIcon* cell = reels_.iconAt(column, row + 1);
            ResultIcon icon = cell ? *cell : ResultIcon{};
            icon.column = column;
            icon.rows = row + 1;
            state.tables.tmpReelIcons[static_cast<size_t>(row - 1) * columns + column - 1] = icon;
        }
    }
    state.tables.winningPaylines.clear();
    if (context_.events) context_.events->emit(ReelsStopped{spinCount()});
    // While a wild orb is moving the grid can still change, so evaluation is left out here. It
    // then has to be started by a separate call to evaluate once the orb has landed, or the round
    // would not go on to its payout.
    if (!state.boolean.isWildOrbMoving) evaluate();
}

void SpinCycle::evaluate() {
    SceneState& state = *context_.state;
    if (state.functions.checkWinningPaylines) {
        // Evaluation starts the payout flow itself, 250 ms later.
        state.functions.checkWinningPaylines(false);
        return;
    }
    // Without an evaluation the same pause is kept, and without a payout the round ends directly,
    // so the machine does not stay locked.
    context_.app->timers().after(
        kPayoutDelayMs,
        [this] {
            SceneState& s = *context_.state;
            if (s.functions.runPayout) {
                s.functions.runPayout(Json());
            } else {
                roundOver();
            }
        },
        machineTimerOptions(context_));
}

void SpinCycle::roundOver() {
    SceneState& state = *context_.state;
    Functions& f = state.functions;
    engine::App& app = *context_.app;

    // Returning here or for the minigame leaves the machine locked, with no save and no RoundOver.
    // Whatever took over has to bring the round back to this method to finish it.
    if (state.boolean.isGiftPopupOwed && context_.features &&
        context_.features->gifts().checkGiftPopup())
        return;

    const int64_t spins = spinCount();
    const int every = context_.definition->machineData.reels.miniGameAfterXSpins;
    if (spins > 0 && every > 0 && spins % every == 0 && f.startMinigame) {
        // Counted up before the minigame starts so that coming back here does not start it again:
        // with one due every 50 spins, spin 50 becomes 51, and 51 is not a multiple. The extra
        // count stays even if the minigame declines to start.
        setSpinCount(spins + 1);
        if (f.startMinigame()) return;
    }

    state.tables.isSpecialIcon.clear();
    state.boolean.isPayoutRunning = false;
    state.boolean.stopPayoutRequest = false;
    refreshHud(state);

    if (videoOfferDue()) {
        engine::SceneOptions options;
        options.isModal = true;
        app.scenes().showOverlay("scenes/adPopup", std::move(options));
        // The machine stays locked for another 500 ms under the offer, while the save and
        // RoundOver below happen at once. In this case listeners hear of the round's end before
        // the release.
        app.timers().after(
            kVideoOfferReleaseMs, [this] { releaseMachine(); }, machineTimerOptions(context_));
    } else {
        releaseMachine();
        // Asked for at spin counts 21, 42 and so on, but not while free spins remain, nor in a
        // round that shows the offer.
        if (spinCount() % kRankEverySpins == 0 && freeSpins() <= 0 && context_.features)
            context_.features->online().requestRank();
        app.timers().after(
            kSpinOverLogMs, [] { utility::printDebug("spinOver"); }, machineTimerOptions(context_));
    }

    if (f.removeFreespinBG) f.removeFreespinBG();
    saveRecords();
    if (context_.events) context_.events->emit(RoundOver{spinCount(), state.number.amountWon});
}

bool SpinCycle::videoOfferDue() const {
    const SceneState& state = *context_.state;
    engine::App& app = *context_.app;
    // The offer is a screen of its own; until it exists the machine is released at once.
    if (!app.scenes().hasScene("scenes/adPopup")) return false;
    if (app.scenes().overlayShown()) return false;
    const int64_t now = globals().wallClock().nowSeconds();
    // Without the function, the record's value is read as an end time in seconds: double credits
    // run while it lies after now.
    const bool doubleCredits = state.functions.isDoubleCredits
                                   ? state.functions.isDoubleCredits()
                                   : globals().deviceTable.doubleCredits > now;
    if (doubleCredits || state.boolean.isGiftPopupOwed) return false;
    return now > globals().storeTable.videoPopupTimer;
}

// Unlocks the flag and the scene variable before the texts are refreshed, because the refresh
// depends on the machine being at rest.
void SpinCycle::releaseMachine() {
    SceneState& state = *context_.state;
    state.boolean.areReelsSpinning = false;
    setSpinningVariable(*context_.app, false);
    // The texts were refreshed while the machine was still locked, which leaves a losing spin's
    // message at "Playing ... Paylines"; refresh once more at rest, before the free-spin pot is
    // cleared so a finished series still shows its winnings.
    refreshHud(state);
    state.number.freeSpinWinnings = 0;
}

void SpinCycle::saveRecords() const {
    globals().saves.saveAt(SaveOccasion::roundOver);
}

}  // namespace game::core
