/*
 * Takes a machine through a spin, from charging the bet to letting the machine go. startPaidSpin
 * or startFreeSpin sets up a Round in round_ and schedules the requests that stop the reels column
 * by column. Columns report back through columnAtRest, and after the last one reelsStopped
 * resolves the outcome and hands it to the presentation. orbsLanded then starts the payout, and
 * roundOver closes the records and releases the machine unless an overlay takes over first. Timers
 * that belong to a spin use the round's options, so they end with the round, while SceneState
 * carries the figures the screens read.
 */
#include "game/core/round/spin_cycle.h"

#include <cmath>

#include "engine/app/app.h"
#include "engine/display/group.h"
#include "engine/scenes/scene_manager.h"
#include "engine/time/tweens.h"
#include "game/core/events.h"
#include "game/core/features.h"
#include "game/core/machine/reels.h"
#include "game/core/round/charge.h"
#include "game/core/round/delays.h"
#include "game/core/round/round_record.h"
#include "game/core/rules/selection.h"
#include "game/core/rules/visible_grid.h"
#include "game/core/state.h"
#include "game/core/turbo.h"
#include "game/utilities/developer_log.h"
#include "game/utilities/save_policy.h"

namespace game::core {

namespace {

// roundOver asks for the rank when the spin count is a multiple of this, so after spins 21, 42 and
// 63, provided no free spins are left and no video offer is shown.
constexpr int kRankEverySpins = 21;
// Largest shift of a paid stop in either direction, in percent of the gap. With a 200 ms gap a
// column moves by up to 30 ms, so neighbours are still planned at least 140 ms apart and keep
// their order.
constexpr int kJitterPercent = 15;

double freeSpins(MachineEnvironment& env) {
    return static_cast<double>(env.device().freeSpins);
}

int64_t spinCount(MachineEnvironment& env) {
    return env.store().stats.spins;
}

void setSpinCount(MachineEnvironment& env, int64_t spins) {
    env.store().stats.spins = spins;
}

// minigameOddsIncrease is used as an end time in seconds, not as an amount; at that very second
// the boost is already off.
bool minigameOddsRunning(MachineEnvironment& env) {
    return env.nowSeconds() < env.device().minigameOddsIncrease;
}

// The screens' view of whether the machine is held: the flag and the scene variable.
void showHeld(engine::App& app, SceneState& state, bool held) {
    state.boolean.areReelsSpinning = held;
    app.scenes().variables().set("areReelsSpinning", held);
}

}  // namespace

// The callback keeps pointers to the timer list, the reels and the random source, so these must
// stay in place until the first timer has fired or been cancelled. The timings are copied into it.
void schedulePaidStops(engine::App& app, StopTimers& kept, StopRequests& stops,
                       const ReelTimings& timings, engine::Random& random,
                       engine::TimerOptions options) {
    engine::Timers& timers = app.timers();
    // Noted now so the callback can tell how late it runs. If it is due at 1000 ms but runs on a
    // frame at 1016 ms, 16 ms come off the column delays, and with a 200 ms gap and no jitter
    // column 1 is still asked at 1200 ms.
    const double firstDue = timers.nowMs() + turbo::scaled(timings.spinLength);
    StopTimers* target = &kept;
    StopRequests* reels = &stops;
    engine::Random* draw = &random;
    auto first = timers.after(
        turbo::scaled(timings.spinLength),
        [&timers, target, reels, draw, timings, firstDue, options] {
            const double late = timers.nowMs() - firstDue;
            const double gap = turbo::scaled(timings.lengthBetweenReelsStop);
            const int columns = reels->columnCount();
            for (int column = 1; column <= columns; ++column) {
                const double jitter = gap * draw->random(-kJitterPercent, kJitterPercent) / 100;
                auto timer = timers.after(
                    std::max(0.0, gap * column + jitter - late),
                    [reels, column] { reels->requestStop(column); }, options);
                // The column timers join the list that holds the first timer, so cancelling that
                // list works both before and after the first one has fired.
                target->push_back(timer);
            }
        },
        options);
    kept.push_back(first);
}

// One delay leads into a repeating timer whose firing number is the column. Before turbo scaling,
// a spinLength of 1000 and a gap of 200 ask column 3 at 1600 ms.
void scheduleFreeSpinStops(engine::App& app, StopTimers& kept, StopRequests& stops,
                           const ReelTimings& timings, engine::TimerOptions options) {
    engine::Timers& timers = app.timers();
    StopTimers* target = &kept;
    StopRequests* reels = &stops;
    auto first = timers.after(
        turbo::scaled(timings.spinLength),
        [&timers, target, reels, timings, options] {
            const double gap = turbo::scaled(timings.lengthBetweenReelsStop);
            target->push_back(timers.every(
                gap, reels->columnCount(), [reels](int k) { reels->requestStop(k); }, options));
        },
        options);
    kept.push_back(first);
}

void applyOutcome(const SpinOutcome& outcome, SceneState& state, OwedHandIns& owed) {
    // Replaces the running count columnAtRest kept while the reels were stopping with the count
    // the rules found.
    state.number.scatterIcons = outcome.scatterIcons;
    state.number.bonusIcons = outcome.bonusIcons;
    if (outcome.minigame) owed.minigameOwed();
    state.tables.winningPaylines = outcome.winningPaylines;
    state.boolean.isFiveInARow = outcome.isFiveInARow;
    state.number.totalSpinWinnings = outcome.totalSpinWinnings;
    // Stays raised until orbsLanded lowers it.
    state.boolean.isWildOrbMoving = !outcome.orbs.empty();
}

bool instantStop(StopTimers& timers, StopRequests& stops, const ReelTimings& timings,
                 RoundPayout& payout) {
    if (!timings.allowInstantStop) return false;
    // The schedule is cancelled before the columns are asked, so no timed request follows the
    // instant ones. A count of zero means the stops are already out, and the tap goes to the
    // payout instead.
    if (cancelStopTimers(timers) > 0) {
        // Columns asked earlier are asked again here, so requestStop has to accept a repeated
        // request.
        for (int column = 1; column <= stops.columnCount(); ++column) stops.requestStop(column);
        return true;
    }
    return payout.finishPayoutNow();
}

// Members are initialised in the order the header declares them. context_ has to stay ahead of
// rules_ and roundRecording_, because both read it after the parameter has been moved from.
SpinCycle::SpinCycle(ReelContext context, Reels& reels, Events& events, Features& features,
                     RoundPayout& payout, WinPresentation& presentation,
                     FreeSpinControl& freeSpins, MinigameControl& minigames, HudControl& hud)
    : context_(std::move(context)),
      reels_(reels),
      events_(events),
      features_(features),
      payout_(payout),
      presentation_(presentation),
      freeSpins_(freeSpins),
      minigames_(minigames),
      hud_(hud),
      rules_(*context_.definition),
      roundRecording_(round_record::follow(env().wallet(), *context_.environment)) {}

SpinCycle::~SpinCycle() {
    // The drumroll callback holds this, so it must not fire once the object is gone.
    drumrollSound_.cancel();
}

// Charges first and starts the reels only if the bet was taken. At most one of toppedUp and
// started is set here; neither is set when the reels are not built.
PaidSpin SpinCycle::startPaidSpin(float tapX, float tapY) {
    PaidSpin result;
    // Without reels there is nothing to spin, and nothing may be charged.
    if (!reels_.built()) return result;
    SceneState& state = *context_.state;
    state.tables.tmpReelIcons.clear();

    const MachineData& machine = context_.definition->machineData;
    const charge::Decision decision =
        charge::take(env().wallet(), env().saves(), env().store().betAmount, machine.betValues);
    // Refreshed before the decision is examined, so the texts are updated for a top-up as well as
    // for a spin.
    hud_.updateTextFields();
    if (decision.kind == charge::Decision::Kind::topUp) {
        result.toppedUp = true;
        return result;
    }

    startReelsSpinning();
    // Based on the bet in the decision: a bet of 50 gives 50 diamonds, or 100 while diamonds are
    // doubled.
    const double diamonds = decision.bet.toDouble() * (hud_.isDoubleDiamonds() ? 2 : 1);
    if (machine.diamonds.enabled) hud_.runDiamondPayout(tapX, tapY, diamonds);
    // Has to follow startReelsSpinning, since the stop timers are kept in the round created there.
    schedulePaidStops();
    result.started = true;
    return result;
}

void SpinCycle::startReelsSpinning() {
    if (!reels_.built()) return;
    SceneState& state = *context_.state;
    engine::App& app = *context_.app;

    // freeSpinWinnings is left alone, because it runs across a whole series and is cleared in
    // releaseMachine.
    state.number.totalSpinWinnings = 0;
    state.number.amountWon = 0;
    state.boolean.didCoinExplodeRun = false;

    setSpinCount(env(), spinCount(env()) + 1);
    // The periodic minigame counts paid spins only: neither free spins nor the count's own
    // step at the minigame bring it round again.
    if (freeSpins(env()) <= 0) {
        int64_t& paid = env().store().stats.paidSpins;
        paid += 1;
        const int every = context_.definition->machineData.reels.miniGameAfterXSpins;
        // With miniGameAfterXSpins at 50 the flag is set on paid spins 50, 100 and so on. Testing
        // every > 0 first turns the feature off at zero and keeps the remainder from dividing by
        // zero.
        periodicMinigameDue_ = every > 0 && paid % every == 0;
    }
    // A new round holds the machine; the last one (a free spin's predecessor, or the hold of
    // the grant that awarded the series) ends with its timers.
    const int columns = reels_.columns();
    round_ = std::make_unique<Round>(spinCount(env()), freeSpins(env()) > 0, columns);
    showHeld(app, state, true);
    hud_.updateTextFields();

    payout_.roundStarted();
    // The result is fixed here, before the reels move; the stop requests affect when columns rest,
    // not what was drawn.
    state.tables.reelCombos = getReelColumns();
    // Scatters are counted per column up front and added as the columns come to rest. Columns
    // holding 1, 0 and 2 scatters take the running count to 1, 1 and 3 when they stop from left to
    // right.
    if (context_.definition->machineData.reels.scatterIconsNeeded > 0) {
        const VisibleGrid resting = restingGrid(*context_.definition, state.tables.reelCombos);
        // Held to both widths, since a forced grid may be wider or narrower than the machine and
        // scattersByColumn is indexed by column.
        for (int column = 1; column <= resting.columns() && column <= columns; ++column) {
            for (int row = 1; row <= resting.rows(); ++row) {
                if (landingEffect(resting.at(row, column).special) == LandingEffect::scatter)
                    round_->scattersByColumn[static_cast<size_t>(column - 1)] += 1;
            }
        }
    }

    env().playLoopedSound(freeSpins(env()) > 0 ? "freespins" : "reelSpinning");

    reels_.startSpinning();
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
    presentation_.clearWinPresentation();

    // Sent after the count, the round and the drawn grid are set, so listeners that look them up
    // find the new spin.
    events_.emit(
        SpinStarted{spinCount(env()), freeSpins(env()) > 0, env().store().betAmount.toDouble()});

    if (context_.environment->specialEffectsOn()) reels_.blurAll();
    reels_.moveReels(context_.definition->reelData.data.speed);
}

// Adds the column's scatters to the running count and picks what follows. With three scatters
// needed, a count of two starts the drumroll and a count of three starts the quick stop; the last
// column goes to evaluation whatever the count.
void SpinCycle::columnAtRest(int column) {
    SceneState& state = *context_.state;
    stopDrumroll();
    context_.environment->playMachineSound("reelstop", true);
    state.number.stoppedReels += 1;
    if (round_) {
        round_->enter(RoundPhase::stopping);
        // Columns count from 1. A column of 0 would wrap to a huge index, which the size check
        // below turns away.
        const auto index = static_cast<size_t>(column - 1);
        if (index < round_->rested.size() && !round_->rested[index]) {
            // Marks the column so that a second report for it cannot add its scatters again.
            round_->rested[index] = true;
            round_->landedScatters += round_->scattersByColumn[index];
        }
        state.number.scatterIcons = round_->landedScatters;
    }

    const int needed = context_.definition->machineData.reels.scatterIconsNeeded;
    if (state.number.stoppedReels >= reels_.columns()) {
        context_.app->timers().after(
            delays::kReelsStoppedMs, [this] { reelsStopped(); }, roundTimers());
    } else if (needed <= 0) {
        // Scatters win nothing on this machine: no drumroll, no quick stop.
    } else if (state.number.scatterIcons == needed - 1) {
        startDrumroll();
    } else if (state.number.scatterIcons >= needed) {
        startQuickStop();
    }
}

// Does two separate things: it delays the sound, afresh on each call, and it replaces the stop
// schedule with a slower one, once per round.
void SpinCycle::startDrumroll() {
    engine::Timers& timers = context_.app->timers();
    drumrollSound_.cancel();
    drumrollSound_ = timers.after(
        delays::kDrumrollMs,
        [this] {
            SceneState& s = *context_.state;
            bool moving = false;
            // All reels may have stopped during the delay, and then neither the sound nor the flag
            // is started.
            for (bool spinning : s.tables.reelsToSpin) moving = moving || spinning;
            if (!moving) return;
            context_.environment->playMachineSound("drumroll", false);
            s.boolean.isDrumroll = true;
        },
        roundTimers());
    // The later columns are told on the drumroll's cadence measured from the first column that
    // rested one scatter short; a later column resting one short restarts the sound only.
    if (!round_ || round_->drumrollScheduled) return;
    round_->drumrollScheduled = true;
    cancelStopTimers(round_->stopTimers);
    // With a length of 200 and five columns, the gap is 400 ms and columns 2 to 5 are asked after
    // 400, 800, 1200 and 1600 ms. Column 1 is left out, hence firing + 1.
    const double gap = 2 * context_.definition->machineData.reels.lengthBetweenReelsStop;
    Reels* reels = &reels_;
    round_->stopTimers.push_back(timers.every(
        gap, reels_.columns() - 1, [reels](int firing) { reels->requestStop(firing + 1); },
        roundTimers()));
}

// Enough scatters have landed, so the pending sound, the playing drumroll and the current schedule
// give way to a faster one. With a length of 200 the columns from 2 on are asked 100 ms apart.
void SpinCycle::startQuickStop() {
    drumrollSound_.cancel();
    stopDrumroll();
    if (!round_) return;
    cancelStopTimers(round_->stopTimers);
    const double gap = context_.definition->machineData.reels.lengthBetweenReelsStop / 2;
    Reels* reels = &reels_;
    round_->stopTimers.push_back(context_.app->timers().every(
        gap, reels_.columns() - 1, [reels](int firing) { reels->requestStop(firing + 1); },
        roundTimers()));
}

void SpinCycle::stopDrumroll() {
    SceneState& state = *context_.state;
    if (!state.boolean.isDrumroll) return;
    state.boolean.isDrumroll = false;
    env().stopSound("drumroll");
}

void SpinCycle::reelsStopped() {
    SceneState& state = *context_.state;
    reels_.removeFrameHandler();
    env().stopSound("reelSpinning");
    // Both loops are stopped because the free-spin count may no longer tell which one was started.
    env().stopSound("freespins");
    // A free spin is used up when its reels stop. The last one still sees a count of 1 in
    // startReelsSpinning, while roundOver already sees 0.
    if (freeSpins(env()) > 0) env().device().freeSpins -= 1;

    // The visible grid is the one the rules drew, at rest; the pictures only show it. A grid of
    // another size than the window (a developer's) is cut to it, cells it lacks left empty.
    const int rows = reels_.rows();
    const int columns = reels_.columns();
    const ResultGrid& drawn = state.tables.reelCombos;
    const std::vector<ResultIcon> resting = restingCells(*context_.definition, drawn);
    state.tables.tmpReelIcons.assign(static_cast<size_t>(rows) * columns, {});
    for (int row = 1; row <= rows; ++row) {
        for (int column = 1; column <= columns; ++column) {
            ResultIcon icon;
            // A drawn grid of 3 columns in a window of 5 leaves columns 4 and 5 with an empty icon
            // that has just its position set.
            if (row <= drawn.rows() && column <= drawn.columns())
                icon = resting[static_cast<size_t>(row - 1) * drawn.columns() + column - 1];
            icon.column = column;
            icon.rows = row + 1;
            // The source is indexed by the drawn grid's width and the target by the window's. In a
            // window of 5 columns, row 2 column 1 is index 5.
            state.tables.tmpReelIcons[static_cast<size_t>(row - 1) * columns + column - 1] = icon;
        }
    }
    events_.emit(ReelsStopped{spinCount(env())});

    // The outcome, once, from the visible grid at rest; the presentation shows it and decides
    // nothing.
    if (!round_) round_ = std::make_unique<Round>(spinCount(env()), false, columns);
    round_->enter(RoundPhase::resolving);
    SpinOutcome& outcome = round_->outcome;
    rules_.resolveSpin(
        visibleGrid(state.tables.tmpReelIcons, rows, columns), env().random(),
        SpinStake{env().store().betAmount.toDouble(), hud_.isDoubleDiamonds()}, outcome);
    // Must come before keepOwed, which reads the spin's win from the state. A win of 120 on top of
    // 300 from the series is kept as 420.
    applyOutcome(outcome, state, payout_);
    // The outcome is fixed: from here a stopped game pays what it won instead of the bet back.
    round_record::keepOwed(
        *context_.environment,
        Credits::fromDouble(state.number.totalSpinWinnings + state.number.freeSpinWinnings));
    round_->enter(RoundPhase::presenting);
    presentation_.drawBadges(outcome, state.tables.tmpReelIcons);
}

// The payout timer belongs to the round, so it is dropped if the round ends first.
void SpinCycle::orbsLanded() {
    context_.state->boolean.isWildOrbMoving = false;
    if (round_) round_->enter(RoundPhase::features);
    context_.app->timers().after(
        delays::kPayoutMs, [this] { payout_.runPayout(Json()); }, roundTimers());
}

engine::TimerOptions SpinCycle::roundTimers() const {
    return round_ ? round_->timers() : machineTimerOptions(context_);
}

void SpinCycle::schedulePaidStops() {
    if (!round_) return;
    core::schedulePaidStops(*context_.app, round_->stopTimers, reels_,
                            context_.definition->machineData.reels, context_.app->random(),
                            roundTimers());
}

// A forced grid comes first, then the grids set through landGrids, then the machine's odds. The
// caller has to store the result, since reelCombos is left empty here.
ResultGrid SpinCycle::getReelColumns() {
    SceneState& state = *context_.state;
    state.tables.reelCombos.clear();
    if (auto forced = state.tables.forcedGrid.take(freeSpins(env()) > 0)) return *forced;
    if (!landing_.empty()) {
        ResultGrid grid = landing_.front();
        // Grids A and B land as A, B, B, B: the last one is kept for the spins after it.
        if (landing_.size() > 1) landing_.erase(landing_.begin());
        return grid;
    }
    return context_.selector->getReelColumns(env().random(), state.developer,
                                             minigameOddsRunning(env()));
}

bool SpinCycle::instantStop() {
    // Without a round an empty list stands in, so the tap can still finish a payout.
    StopTimers none;
    return core::instantStop(round_ ? round_->stopTimers : none, reels_,
                             context_.definition->machineData.reels, payout_);
}

void SpinCycle::requestStop(int column) {
    reels_.requestStop(column);
}

void SpinCycle::startFreeSpin() {
    startReelsSpinning();
    if (!round_) return;
    core::scheduleFreeSpinStops(*context_.app, round_->stopTimers, reels_,
                                context_.definition->machineData.reels, roundTimers());
}

const ResultGrid& SpinCycle::drawnGrid() const {
    return context_.state->tables.reelCombos;
}

int SpinCycle::landedScatters() const {
    return context_.state->number.scatterIcons;
}

bool SpinCycle::isDrumroll() const {
    return context_.state->boolean.isDrumroll;
}

// True for as long as a round holds the machine, which includes presentation, payout and a hold
// outside a spin, not just moving reels.
bool SpinCycle::areReelsSpinning() const {
    return round_ != nullptr;
}

// May run more than once for a spin: when the gift popup or the minigame opens, it returns with
// the round still held and goes through the checks again on the next call.
void SpinCycle::roundOver() {
    SceneState& state = *context_.state;
    engine::App& app = *context_.app;

    if (payout_.isGiftOwed() && features_.gifts().checkGiftPopup()) return;

    if (periodicMinigameDue_) {
        // Cleared before the minigame starts, so the next roundOver moves on instead of opening it
        // again.
        periodicMinigameDue_ = false;
        setSpinCount(env(), spinCount(env()) + 1);
        if (minigames_.startMinigame()) return;
    }

    payout_.roundEnded();
    hud_.updateTextFields();

    if (videoOfferDue()) {
        engine::SceneOptions options;
        options.isModal = true;
        app.scenes().showOverlay("scenes/adPopup", std::move(options));
        // Uses the machine's timer options, because the round is ended below and would take its
        // own timers with it before the release.
        app.timers().after(
            delays::kVideoOfferReleaseMs, [this] { releaseMachine(); },
            machineTimerOptions(context_));
    } else {
        releaseMachine();
        if (spinCount(env()) % kRankEverySpins == 0 && freeSpins(env()) <= 0)
            features_.online().requestRank();
        app.timers().after(
            delays::kSpinOverLogMs, [] { utility::printDebug("spinOver"); },
            machineTimerOptions(context_));
    }

    freeSpins_.removeFreespinBG();
    round_record::ended(env().device());
    saveRecords();
    // Over: its timers die now; the machine stays held until it is released.
    if (round_) round_->end();
    events_.emit(RoundOver{spinCount(env()), state.number.amountWon});
}

bool SpinCycle::atRest() const {
    return !round_ && !minigames_.minigameUp() && !payout_.payoutRunning();
}

void SpinCycle::hold() {
    // A round already under way is kept as it is. The new one has no columns, since no reels move
    // in it.
    if (!round_)
        round_ = std::make_unique<Round>(spinCount(env()), false, 0, RoundPhase::features);
    showHeld(*context_.app, *context_.state, true);
}

bool SpinCycle::videoOfferDue() const {
    engine::App& app = *context_.app;
    // The offer is a screen of its own; until it exists the machine is released at once.
    if (!app.scenes().hasScene("scenes/adPopup")) return false;
    if (app.scenes().overlayShown()) return false;
    const int64_t now = env().nowSeconds();
    if (hud_.isDoubleCredits() || payout_.isGiftOwed()) return false;
    // The offer is due once the clock has passed the stored time; at that exact second it is not.
    return now > env().store().videoPopupTimer;
}

void SpinCycle::releaseMachine() {
    SceneState& state = *context_.state;
    // Dropped before the texts are refreshed, so that areReelsSpinning already answers false
    // during the refresh.
    round_.reset();
    showHeld(*context_.app, state, false);
    // The texts were refreshed while the machine was still locked, which leaves a losing spin's
    // message at "Playing ... Paylines"; refresh once more at rest, before the free-spin pot is
    // cleared so a finished series still shows its winnings.
    hud_.updateTextFields();
    state.number.freeSpinWinnings = 0;
}

void SpinCycle::saveRecords() const {
    env().saves().saveAt(SaveOccasion::roundOver);
}

}  // namespace game::core
