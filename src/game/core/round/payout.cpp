#include "game/core/round/payout.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include "engine/app/app.h"
#include "engine/display/display.h"
#include "engine/scenes/scene_manager.h"
#include "engine/time/timers.h"
#include "engine/time/tweens.h"
#include "game/core/events.h"
#include "game/core/machine/payline_display.h"
#include "game/core/machine/environment.h"
#include "game/core/round/celebrations.h"
#include "game/core/machine/specials.h"
#include "game/core/round/delays.h"
#include "game/core/round/levels.h"
#include "game/core/round/round_record.h"
#include "game/core/state.h"
#include "game/utilities/developer_log.h"
#include "game/utilities/number_format.h"
#include "game/utilities/scores.h"

namespace game::core::payout {

double amountFrom(const Json& value) {
    double amount = 0;
    if (value.is_number()) {
        amount = value.get<double>();
    } else if (value.is_string()) {
        amount = utility::parseNumber(value.get<std::string>()).value_or(0);
    }
    return std::isfinite(amount) ? amount : 0;
}

WinTier winTier(double win, double maxWin, double bet) {
    const double t = maxWin * bet;
    if (t <= 0 || win <= 0) return WinTier::none;
    if (win >= 0.75 * t) return WinTier::mega;
    if (win >= 0.5 * t) return WinTier::awesome;
    if (win >= 0.25 * t) return WinTier::big;
    return WinTier::none;
}

CountPlan countPlan(double bet, double win) {
    constexpr double kMaximumMs = 7500;
    constexpr double kStepMs = 50;
    double minimumMs = 750;
    if (bet <= 25) {
        minimumMs = 250;
    } else if (bet <= 50) {
        minimumMs = 500;
    }
    CountPlan plan;
    plan.runningMs = std::clamp(std::fabs(bet - win) / 2, minimumMs, kMaximumMs);
    plan.steps = static_cast<int>(std::floor(plan.runningMs / kStepMs));
    plan.increment = plan.steps > 0 ? std::floor(win / plan.steps) : 0;
    plan.increment = std::max(plan.increment, 0.0);
    plan.remainder = win - plan.increment * plan.steps;
    return plan;
}

PotStep potStep(double freeSpinsLeft, double pot, double spinWin) {
    PotStep step;
    if (freeSpinsLeft > 0) {
        step.respin = true;
        step.pot = pot + spinWin;
        step.spinWin = 0;
        return step;
    }
    step.spinWin = pot + spinWin;
    step.pot = 0;
    step.zeroHudWin = true;
    return step;
}

}  // namespace game::core::payout

namespace game::core::payout {

// ---------------------------------------------------------------------------------------------
// The flow: its steps are an ordered list with a position the round keeps. A call resumes at
// the first step not yet passed and walks on until one takes the decision of that call (opens an
// overlay, starts the next free spin, credits the win or ends the round). The steps that serve
// what is handed in later (a minigame, free spins, a level owed) are looked at on every call,
// wherever the position stands; the others run once per round.

namespace {

double freeSpinsLeft(MachineEnvironment& env) {
    return static_cast<double>(env.device().freeSpins);
}

// The win as big embossed digits, orange at the top fading to yellow at the bottom. Text has
// one fill colour, so the fade is built from horizontal bands, each a clipped copy.
std::shared_ptr<engine::Group> gradientNumber(engine::App& app, const std::string& font,
                                              engine::Group* parent,
                                              const std::string& text, float x, float y) {
    engine::Display& display = app.display();
    auto group = display.newGroup(parent);
    group->setPosition(x, y);
    engine::TextOptions options;
    options.text = text;
    options.font = font;
    options.fontSize = 500;
    // Measure once to know the height the bands have to cover.
    auto probe = display.newEmbossedText(group.get(), options);
    const float w = probe->width + 20;
    const float h = probe->height + 20;
    probe->removeSelf();
    constexpr int kBands = 8;
    const engine::Color top = engine::Color::hex(0xFF8A00);
    const engine::Color bottom = engine::Color::hex(0xFFF000);
    for (int i = 0; i < kBands; ++i) {
        const float bandTop = -h / 2 + h * i / kBands;
        auto band = display.newContainer(group.get(), w, h / kBands + 1);
        band->setAnchor(0, 0);
        band->setPosition(-w / 2, bandTop);
        auto copy = display.newEmbossedText(band.get(), options);
        copy->setPosition(w / 2, h / 2 - (bandTop + h / 2));
        copy->setFillColor(engine::Color::mix(top, bottom, (i + 0.5f) / kBands));
        copy->setEmbossColor(engine::Color::hex(0xFFF6C0), engine::Color::rgb(0, 0, 0));
    }
    return group;
}

}  // namespace

class PayoutFlow {
  public:
    PayoutFlow(std::shared_ptr<MachineLink> link, Winning& winning)
        : link_(std::move(link)), winning_(winning) {}

    void run(const Json& specialWinAmount);
    const std::string& lastStep() const { return lastStep_; }
    // A new spin: its payout starts from the first step.
    void restart() { next_ = 0; }
    size_t position() const { return next_; }

    Owed owed;
    // The first step this round's payout has not passed.
    size_t next_ = 0;
    // A win is being credited; the player asked to finish it at once.
    bool payoutRunning = false;
    bool stopPayoutRequest = false;

  private:
    // A step returns true when it has taken this call's decision.
    using Step = bool (PayoutFlow::*)();
    struct NamedStep {
        const char* name;
        Step run;
        bool servesHandIns;  // looked at on every call, behind the position too
    };

    bool presentationRunning();
    bool pendingMinigame();
    bool fiveInARow();
    bool freeSpinsAwarded();
    bool levelReached();
    bool paylineDisplay();
    bool freeSpinPot();
    bool nothingWon();
    bool celebratedWin();
    bool doubleCredits();
    bool winTier();
    bool credit();

    static constexpr NamedStep kSteps[] = {
        {"presentationRunning", &PayoutFlow::presentationRunning, true},
        {"pendingMinigame", &PayoutFlow::pendingMinigame, true},
        {"fiveInARow", &PayoutFlow::fiveInARow, false},
        {"freeSpins", &PayoutFlow::freeSpinsAwarded, true},
        {"levelUp", &PayoutFlow::levelReached, true},
        {"paylineDisplay", &PayoutFlow::paylineDisplay, false},
        {"freeSpinPot", &PayoutFlow::freeSpinPot, false},
        {"nothingWon", &PayoutFlow::nothingWon, false},
        {"celebratedWin", &PayoutFlow::celebratedWin, false},
        {"doubleCredits", &PayoutFlow::doubleCredits, false},
        {"winTier", &PayoutFlow::winTier, false},
        {"credit", &PayoutFlow::credit, false},
    };

    SceneState& state() { return link_->state; }
    engine::App& app() { return link_->app; }
    engine::TimerOptions owned() const {
        engine::TimerOptions options;
        options.withOwner(alive_);
        return options;
    }
    void sound(const std::string& name) { link_->surface.playSound(name); }
    void refreshHud() { link_->hud.updateTextFields(); }
    bool openOverlay(const std::string& name, engine::SceneParams params = {});
    void showTierPicture(const std::string& path);
    void creditWin(double win, bool skipSaving);
    void finishPayout(double win);
    // The one way the flow ends the round.
    void endRound();
    void payoutShow(double win);
    void payoutCount(double win);

    std::shared_ptr<MachineLink> link_;
    Winning& winning_;
    static constexpr size_t indexOf(Step step) {
        for (size_t i = 0; i < std::size(kSteps); ++i)
            if (kSteps[i].run == step) return i;
        return std::size(kSteps);
    }
    // Where a prize handed in after the round's own win was credited is paid from.
    static size_t prizeAfterTheWin() { return indexOf(&PayoutFlow::freeSpinPot); }

    std::string lastStep_;
    double paid_ = 0;  // the win of the credit step, after double credits
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

void PayoutFlow::run(const Json& specialWinAmount) {
    SceneState& s = state();
    // A prize handed in joins the win still to be paid, or the pot during free spins; the
    // steps then run as for a call without one.
    const double amount = amountFrom(specialWinAmount);
    link_->minigames.minigameEnded();
    if (amount > 0) {
        if (freeSpinsLeft(link_->environment) > 0) {
            s.number.freeSpinWinnings += amount;
        } else {
            s.number.totalSpinWinnings += amount;
        }
        round_record::keepPrize(link_->environment, Credits::fromDouble(amount));
    }
    for (size_t i = 0; i < std::size(kSteps); ++i) {
        const NamedStep& step = kSteps[i];
        const bool passed = i < next_;
        if (passed && !step.servesHandIns) continue;
        // Passed before it runs: a step may hand control on at once (roundOver, a popup that
        // could not open) and the flow is then called again from inside it.
        if (!passed && step.run != &PayoutFlow::presentationRunning) next_ = i + 1;
        if ((this->*step.run)()) {
            lastStep_ = step.name;
            return;
        }
    }
}

// A win being presented is credited by its own timers; running the steps again now would
// credit it a second time. What was handed in waits for its end.
bool PayoutFlow::presentationRunning() {
    return payoutRunning;
}

bool PayoutFlow::pendingMinigame() {
    if (!owed.minigame) return false;
    owed.minigame = false;
    app().timers().after(
        delays::kPendingMinigameMs,
        [this] {
            const bool wasInMinigame = link_->minigames.minigameUp();
            link_->minigames.startMinigame();
            // A request that opened nothing (its scene missing) would leave the round waiting
            // for a payout that never comes.
            if (!wasInMinigame && !app().scenes().overlayShown()) {
                utility::print("payout: the minigame did not open; skipped");
                run(Json());
            }
        },
        owned());
    return true;
}

bool PayoutFlow::fiveInARow() {
    SceneState& s = state();
    if (!s.boolean.isFiveInARow) return false;
    s.boolean.isFiveInARow = false;
    sound("payoutbig");
    return openOverlay(kFiveInRowScene);
}

// Free spins owed by the gift popup or won by scatters. Without a scatter count to reach (0 in
// the data) scatters win nothing, or every spin would award free spins for ever.
bool PayoutFlow::freeSpinsAwarded() {
    SceneState& s = state();
    const ReelTimings& reels = link_->definition.machineData.reels;
    const bool scattersWin =
        reels.scatterIconsNeeded > 0 && s.number.scatterIcons >= reels.scatterIconsNeeded;
    if (owed.freeSpins <= 0 && !scattersWin) return false;
    double award = reels.freeSpinsFromScatters;
    if (owed.freeSpins > 0) {
        award = owed.freeSpins;
        owed.freeSpins = 0;
    }
    s.number.scatterIcons = 0;
    winning_.showFreeSpinPopup(award);
    return true;
}

bool PayoutFlow::levelReached() {
    if (!owed.levelUp) return false;
    owed.levelUp = false;
    refreshHud();
    engine::SceneParams params;
    params.set("getLevel", static_cast<double>(link_->environment.store().level));
    return openOverlay("scenes/levelup", std::move(params));
}

bool PayoutFlow::paylineDisplay() {
    SceneState& s = state();
    if (!s.tables.winningPaylines.empty())
        winning_.drawBoxes(s.tables.tmpReelIcons, s.tables.winningPaylines);
    return false;
}

bool PayoutFlow::freeSpinPot() {
    Number& n = state().number;
    const double left = freeSpinsLeft(link_->environment);
    if (!potStepApplies(left, n.freeSpinWinnings)) return false;
    const PotStep step = potStep(left, n.freeSpinWinnings, n.totalSpinWinnings);
    n.freeSpinWinnings = step.pot;
    n.totalSpinWinnings = step.spinWin;
    if (step.respin) {
        refreshHud();
        winning_.runRespins();
        return true;
    }
    if (step.zeroHudWin) n.amountWon = 0;
    return false;
}

bool PayoutFlow::nothingWon() {
    if (state().number.totalSpinWinnings > 0) return false;
    endRound();
    return true;
}

// The mega-win celebration has shown this win: it is credited at once.
bool PayoutFlow::celebratedWin() {
    SceneState& s = state();
    if (!s.boolean.didCoinExplodeRun) return false;
    const double win = s.number.totalSpinWinnings;
    creditWin(win, false);
    s.number.amountWon = win;
    s.number.totalSpinWinnings = 0;
    refreshHud();
    link_->surface.saveRecords();
    endRound();
    return true;
}

bool PayoutFlow::doubleCredits() {
    Number& n = state().number;
    if (link_->hud.isDoubleCredits()) n.totalSpinWinnings *= 2;
    paid_ = n.totalSpinWinnings;
    round_record::keepOwed(link_->environment,
                           Credits::fromDouble(n.totalSpinWinnings + n.freeSpinWinnings));
    return false;
}

bool PayoutFlow::winTier() {
    SceneState& s = state();
    const double bet = link_->environment.store().betAmount.toDouble();
    switch (payout::winTier(paid_, s.number.maxWin, bet)) {
        case WinTier::mega:
            s.boolean.didCoinExplodeRun = true;
            // The celebration's closing credits the win at once.
            next_ = indexOf(&PayoutFlow::celebratedWin);
            sound("payoutbig");
            winning_.coinExplode(5, paid_);
            return app().scenes().overlayShown();
        case WinTier::awesome:
            utility::print("awesomeWinRewarded");
            showTierPicture("images/coinexplode/awesome.png");
            break;
        case WinTier::big:
            utility::print("bigWinRewarded");
            showTierPicture("images/coinexplode/bigwin.png");
            break;
        case WinTier::none:
            break;
    }
    return false;
}

bool PayoutFlow::credit() {
    payoutRunning = true;
    if (link_->definition.machineData.payoutMode == "count") {
        payoutCount(paid_);
    } else {
        payoutShow(paid_);
    }
    return true;
}

// Opens an overlay of the flow; one that is not registered (a build without it) is skipped
// with a log line and the flow goes on to its next step, so the round never hangs on it.
bool PayoutFlow::openOverlay(const std::string& name, engine::SceneParams params) {
    engine::SceneManager& scenes = app().scenes();
    engine::SceneOptions options;
    options.isModal = true;
    options.params = std::move(params);
    if (scenes.hasScene(name) && scenes.showOverlay(name, std::move(options))) {
        link_->events.emit(OverlayShown{name});
        return true;
    }
    utility::print("payout: overlay " + name + " is not available; skipped");
    return false;
}

void PayoutFlow::showTierPicture(const std::string& path) {
    auto layer = state().groups.bigWin;
    if (!layer) return;
    engine::App& a = app();
    auto picture = a.display().newImage(layer.get(), path, engine::kContentWidth / 2, 500);
    picture->name = "winTier";
    picture->setScale(0.3f);
    std::weak_ptr<engine::Image> weak = picture;
    engine::TweenOptions grow;
    grow.timeMs = delays::kTierGrowMs;
    grow.onComplete = [weak, &a] {
        auto shown = weak.lock();
        if (!shown) return;
        shown->toFront();
        a.timers().after(delays::kTierShownMs, [weak] {
            if (auto p = weak.lock()) p->removeSelf();
        });
    };
    a.tweens().to(picture, engine::TweenProps{}.scale(1.2f), grow);
}

// The wallet tells the features of the move (CreditsChanged).
void PayoutFlow::creditWin(double win, bool skipSaving) {
    updateScores(win, skipSaving);
}

// The end shared by both payout modes. A prize handed in while the win was being presented
// (a minigame opened from a notification) is still unpaid: the steps run once more for it
// instead of wiping it with the paid win.
void PayoutFlow::finishPayout(double win) {
    SceneState& s = state();
    s.number.amountWon = win;
    s.number.totalSpinWinnings = std::max(0.0, s.number.totalSpinWinnings - win);
    s.number.freeSpinWinnings = 0;
    payoutRunning = false;
    if (s.number.totalSpinWinnings > 0) {
        next_ = prizeAfterTheWin();
        run(Json());
        return;
    }
    endRound();
}

void PayoutFlow::endRound() {
    // Whatever is handed in from here (a gift's prize, the periodic minigame's) is paid alone.
    next_ = prizeAfterTheWin();
    link_->spin.roundOver();
}

void PayoutFlow::payoutShow(double win) {
    engine::App& a = app();
    SceneState& s = state();
    a.timers().after(
        delays::kPayoutSoundMs, [this] { sound("payout"); }, owned());
    const ReelWindow& window = link_->definition.reelData.data;
    auto layer = s.groups.bigWin;
    auto number =
        gradientNumber(a, link_->environment.font(3), layer.get(), utility::numberText(win), engine::kContentWidth / 2,
                       static_cast<float>(window.reelLocationY + window.reelHeight / 2));
    engine::TweenOptions shrink;
    shrink.timeMs = delays::kShownWinShrinkMs;
    a.tweens().to(number, engine::TweenProps{}.scale(0.2f), shrink);
    engine::TweenProps fly;
    const Point field = link_->hud.winTextFieldLocation();
    fly.x = static_cast<float>(field.x);
    fly.y = static_cast<float>(field.y - 7);
    fly.scale(0.07f);
    engine::TweenOptions flight;
    flight.timeMs = delays::kShownWinFlightMs;
    flight.delayMs = delays::kShownWinFlightDelayMs;
    a.tweens().to(number, fly, flight);
    // Crediting runs on a timer: an overlay that cancels every tween in the app must not be
    // able to swallow the win or leave the round without its end.
    std::weak_ptr<engine::Group> weak = number;
    a.timers().after(
        delays::kShownWinFlightDelayMs + delays::kShownWinFlightMs,
        [this, weak, win] {
            if (auto shown = weak.lock()) shown->removeSelf();
            if (auto field = link_->surface.winTextField()) {
                engine::TweenOptions pulse;
                pulse.timeMs = delays::kWinFieldPulseMs;
                pulse.easing = engine::Easing::continuousLoop;
                app().tweens().to(field, engine::TweenProps{}.scale(2.2f), pulse);
            }
            creditWin(win, false);
            finishPayout(win);
        },
        owned());
}

void PayoutFlow::payoutCount(double win) {
    const double bet = link_->environment.store().betAmount.toDouble();
    const CountPlan plan = countPlan(bet, win);
    if (plan.increment > 0) sound("payout");
    auto added = std::make_shared<double>(0);
    auto finished = std::make_shared<bool>(false);
    auto finish = [this, win, added, finished] {
        if (*finished) return;
        *finished = true;
        creditWin(win - *added, false);
        finishPayout(win);
    };
    auto timer = std::make_shared<engine::TimerHandle>();
    *timer = app().timers().every(
        delays::kCountStepMs, plan.steps,
        [this, plan, added, finish, timer](int firing) {
            SceneState& s = state();
            if (stopPayoutRequest) {
                stopPayoutRequest = false;
                timer->cancel();
                finish();
                return;
            }
            creditWin(plan.increment, true);
            *added += plan.increment;
            s.number.amountWon += plan.increment;
            refreshHud();
            if (firing >= plan.steps) finish();
        },
        owned());
}

Winning::Winning(const MachineLink& machine, FreeSpinControl& freeSpins)
    : link_(std::make_shared<MachineLink>(machine)),
      paylines_(std::make_shared<payline_display::PaylineDisplay>(link_)),
      badges_(std::make_shared<specials::Badges>(link_)),
      freeSpins_(freeSpins),
      flow_(std::make_unique<PayoutFlow>(link_, *this)) {}

Winning::~Winning() = default;

void Winning::celebrationGone() {
    runPayout(Json());
}

void Winning::freeSpinsAwardGone() {
    runPayout(Json());
    changeToFreespinBG();
}

void Winning::runPayout(const Json& specialWinAmount) {
    flow_->run(specialWinAmount);
}

const std::string& Winning::lastStep() const {
    return flow_->lastStep();
}

void Winning::freeSpinsOwed(int count) {
    flow_->owed.freeSpins = count;
}

void Winning::minigameOwed() {
    flow_->owed.minigame = true;
}

void Winning::giftOwed() {
    flow_->owed.gift = true;
}

void Winning::giftGiven() {
    flow_->owed.gift = false;
    link_->state.developer.isDebugGiftPopup = false;
}

// A level reached at rest is announced at once; during a round its own level-up step does.
void Winning::levelReached() {
    flow_->owed.levelUp = true;
    if (!link_->spin.areReelsSpinning()) runPayout(Json());
}

diamonds::Climb Winning::collectDiamonds() {
    MachineEnvironment& env = link_->environment;
    const diamonds::Climb climb =
        raiseLevel(env.store(), link_->definition.machineData, env.saves(), link_->events);
    if (climb.levelsGained > 0) levelReached();
    return climb;
}

bool Winning::isGiftOwed() const {
    return flow_->owed.gift || link_->state.developer.isDebugGiftPopup;
}

bool Winning::payoutRunning() const {
    return flow_->payoutRunning;
}

bool Winning::finishPayoutNow() {
    if (!flow_->payoutRunning) return false;
    flow_->stopPayoutRequest = true;
    return true;
}

void Winning::roundStarted() {
    flow_->restart();
}

void Winning::roundEnded() {
    flow_->owed.minigame = false;
    flow_->payoutRunning = false;
    flow_->stopPayoutRequest = false;
}

const Owed& Winning::owed() const {
    return flow_->owed;
}

double Winning::amountWon() const {
    return link_->state.number.amountWon;
}

double Winning::freeSpinWinnings() const {
    return link_->state.number.freeSpinWinnings;
}

double Winning::spinWin() const {
    return link_->state.number.totalSpinWinnings;
}

void Winning::showFreeSpinPopup(double totalFreeSpins) {
    freeSpins_.showFreeSpinPopup(totalFreeSpins);
}

void Winning::runRespins() {
    freeSpins_.runRespins();
}

void Winning::changeToFreespinBG() {
    freeSpins_.changeToFreespinBG();
}

void Winning::removeFreespinBG() {
    freeSpins_.removeFreespinBG();
}

void Winning::drawBadges(const SpinOutcome& outcome, const std::vector<ResultIcon>& visible) {
    badges_->drawBadges(outcome, visible);
}

void Winning::drawBoxes(const std::vector<ResultIcon>& tmpReelIcons,
                        const std::vector<WinningPayline>& paylines) {
    paylines_->drawBoxes(tmpReelIcons, paylines);
}

void Winning::clearWinPresentation() {
    paylines_->stop();
    badges_->clear();
    if (auto group = link_->state.groups.bonusesGroup) group->removeSelf();
    if (auto tiers = link_->state.groups.bigWin) {
        // Only the tier pictures: the layer itself stays.
        std::vector<std::shared_ptr<engine::DisplayObject>> pictures;
        for (const auto& child : tiers->children()) {
            if (child->name == "winTier") pictures.push_back(child);
        }
        for (const auto& picture : pictures) picture->removeSelf();
    }
}

void Winning::coinExplode(int tier, double creditsWon) {
    engine::SceneOptions options;
    options.isModal = true;
    options.params.set("tier", tier).set("creditsWon", creditsWon);
    if (link_->app.scenes().hasScene(kCoinExplodeScene) &&
        link_->app.scenes().showOverlay(kCoinExplodeScene, std::move(options)))
        link_->events.emit(OverlayShown{kCoinExplodeScene});
}

}  // namespace game::core::payout
