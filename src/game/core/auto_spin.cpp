/*
 * Keeps the machine spinning by answering its events. start spins at once; each MachineAtRest then
 * starts a pause, after which whenAtRest leads to spinNext, which checks the credits and asks the
 * machine for a round. Events and a check on each frame are turned into a Stop reason, and stop
 * ends the run. running_ is the shared switch: spinNext tests it again, so a callback that arrives
 * after a stop starts nothing.
 */
#include "game/core/auto_spin.h"

#include <algorithm>
#include <cmath>

#include "engine/app/app.h"
#include "engine/display/display.h"
#include "engine/scenes/scene_manager.h"
#include "engine/time/tweens.h"
#include "game/app/globals.h"
#include "game/core/round/payout.h"
#include "game/core/state.h"
#include "game/core/turbo.h"
#include "game/utilities/developer_log.h"

namespace game::core::auto_spin {

namespace {

bool startsWith(const std::string& text, const std::string& start) {
    // compare cuts the range to the text's length, so a text shorter than the prefix is simply
    // unequal and nothing throws.
    return text.compare(0, start.size(), start) == 0;
}

}  // namespace

const char* reasonText(Stop reason) {
    switch (reason) {
        case Stop::none:
            return "none";
        case Stop::tapped:
            return "tapped";
        case Stop::freeSpins:
            return "free spins";
        case Stop::minigame:
            return "minigame";
        case Stop::bigWin:
            return "big win";
        case Stop::credits:
            return "credits below the bet";
        case Stop::background:
            return "left the foreground";
    }
    return "none";
}

// Any name under "minigames/" counts, the rest must match exactly. An overlay not listed gives
// none, and auto-spin carries on.
Stop stopForOverlay(const std::string& name) {
    if (name == "scenes/freespins") return Stop::freeSpins;
    if (startsWith(name, "minigames/")) return Stop::minigame;
    if (name == "scenes/coinexplode2" || name == "scenes/fiveinrow") return Stop::bigWin;
    return Stop::none;
}

Stop stopForRound(double won, double maxWin, double bet) {
    // Any tier but none stops the run, so the thresholds stay in payout::winTier alone.
    return payout::winTier(won, maxWin, bet) == payout::WinTier::none ? Stop::none : Stop::bigWin;
}

Stop stopForCredits(double credits, double bet) {
    // Credits equal to the bet still allow a spin: 100 against a bet of 100 goes on, 99 stops.
    return credits < bet ? Stop::credits : Stop::none;
}

// The handlers capture this, so their connections are kept as members and go when the object goes.
AutoSpin::AutoSpin(engine::App& app, Services& services) : app_(app), services_(services) {
    Events& events = services.events;
    connections_.push_back(events.on<SpinButtonHeld>([this](const SpinButtonHeld&) { start(); }));
    // The tap is marked as taken only when it ended a run; otherwise it is left as it came. The
    // taken pointer may be null.
    connections_.push_back(events.on<SpinButtonTapped>([this](const SpinButtonTapped& tap) {
        if (!running_) return;
        stop(Stop::tapped);
        if (tap.taken) *tap.taken = true;
    }));
    // No test of running_ is needed in the handlers that only stop, since stop ignores a call
    // while auto-spin is off.
    connections_.push_back(events.on<OverlayShown>([this](const OverlayShown& shown) {
        if (const Stop why = stopForOverlay(shown.name); why != Stop::none) stop(why);
    }));
    // The free-spin series plays by itself; auto-spin ends where it begins.
    connections_.push_back(events.on<SpinStarted>([this](const SpinStarted& spin) {
        if (spin.freeSpin) stop(Stop::freeSpins);
    }));
    connections_.push_back(events.on<RoundOver>([this](const RoundOver& round) {
        const Stop why = stopForRound(round.won, services_.machine.definition().derived.maxWin,
                                      globals().storeTable.betAmount.toDouble());
        if (why != Stop::none) stop(why);
    }));
    connections_.push_back(
        events.on<AppSuspended>([this](const AppSuspended&) { stop(Stop::background); }));
    // Not every feature opens through the overlay service: the machine's own state is watched
    // too while auto-spin runs.
    connections_.push_back(app.addFrameListener([this](const engine::FrameEvent&) {
        // OverlayShown tells of the moment of opening; this check also catches an overlay that was
        // already up when auto-spin started. If a minigame and an overlay are both there, the
        // minigame gives the reason.
        if (!running_) return;
        if (services_.machine.isInMinigame()) {
            stop(Stop::minigame);
        } else if (app_.scenes().overlayShown()) {
            if (const Stop why = stopForOverlay(app_.scenes().overlayName()); why != Stop::none)
                stop(why);
        }
    }));
    connections_.push_back(events.on<MachineAtRest>([this](const MachineAtRest&) {
        if (running_) scheduleNext();
    }));
}

AutoSpin::~AutoSpin() = default;

void AutoSpin::start() {
    if (running_) return;
    running_ = true;
    lastStop_ = Stop::none;
    utility::print("auto-spin on");
    showBadge(true);
    // Comes last because it may stop the run at once. With credits 50 and bet 100, stop needs
    // running_ already true to act, takes the new badge down again and leaves lastStop_ at
    // credits, which an assignment after this call would wipe.
    spinNext();
}

// The first reason stands: a tap followed by leaving the foreground stays "tapped". The round
// already turning is not touched and plays to its end.
void AutoSpin::stop(Stop reason) {
    if (!running_) return;
    running_ = false;
    lastStop_ = reason;
    next_.cancel();
    utility::print("auto-spin off:", reasonText(reason));
    showBadge(false);
}

void AutoSpin::scheduleNext() {
    // A second MachineAtRest during the pause replaces the timer, so two spins are not queued.
    next_.cancel();
    engine::TimerOptions options;
    // The callback captures this, so the timer is tied to alive_, a token held by this object.
    options.withOwner(alive_);
    next_ = app_.timers().after(
        turbo::scaled(kGapMs),
        [this] {
            // Anything owed to the player (a gift, a restore) goes first.
            services_.whenAtRest("auto-spin", [this] { spinNext(); });
        },
        options);
}

void AutoSpin::spinNext() {
    // A locked machine does not end the run: holding the button during a round turns auto-spin on,
    // and the MachineAtRest after that round schedules the first spin.
    if (!running_ || services_.machine.locked()) return;
    const auto& store = globals().storeTable;
    if (const Stop why = stopForCredits(store.credits.toDouble(), store.betAmount.toDouble());
        why != Stop::none) {
        stop(why);
        return;
    }
    // A refused spin ends the run without a named reason; left on, it would wait for the rest
    // after a round that never began.
    if (!services_.machine.spin()) stop(Stop::none);
}

// Takes down the old badge first, so repeated calls do not stack badges. Without a button layer or
// a "spinButton" in it nothing is drawn, and auto-spin runs all the same.
void AutoSpin::showBadge(bool shown) {
    if (badge_) {
        badge_->removeSelf();
        badge_.reset();
    }
    const auto& layer = services_.machine.state().groups.buttonGroup;
    auto button = layer ? layer->findByName("spinButton") : nullptr;
    if (!shown || !button) return;
    engine::Display& d = app_.display();
    const engine::RectF box = button->contentBounds();
    const float cx = box.x + box.w / 2, cy = box.y + box.h / 2;
    // Half the longer side: a button of 200 x 160 gives r = 100, and the sparks sit 4 further out,
    // at 104.
    const float r = std::max(box.w, box.h) / 2;
    badge_ = d.newGroup(layer.get());
    // The ring is a group of its own, centred on the button, so turning it carries the sparks
    // round while the pill and label in badge_ stay upright.
    auto ring = d.newGroup(badge_.get());
    ring->setPosition(cx, cy);
    // A dashed ring of cyan sparks turning around the button.
    for (int i = 0; i < 12; ++i) {
        // Twelve steps of 30 degrees close the circle, in radians for cos and sin: i = 3 is 90
        // degrees. Sparks 0, 3, 6 and 9 are the larger ones.
        const float angle = static_cast<float>(i) * 30.0f * 3.14159265f / 180.0f;
        auto spark = d.newCircle(ring.get(), std::cos(angle) * (r + 4), std::sin(angle) * (r + 4),
                                 i % 3 == 0 ? 7.0f : 4.5f);
        spark->fill =
            engine::RadialGradient{engine::Color::hex(0xFFFFFF), engine::Color::hex(0x2EE6F0)};
    }
    app_.tweens().to(ring, engine::TweenProps{.rotation = 360}, {.timeMs = 3000, .iterations = 0});
    auto pill = d.newRoundedRect(badge_.get(), cx, box.y + 6, 96, 34, 17);
    pill->fill =
        engine::LinearGradient{engine::Color::hex(0x2EE6F0), engine::Color::hex(0x2F6BFF), 90};
    pill->setStrokeColor(engine::Color::hex(0x0B0630));
    pill->strokeWidth = 3;
    // The second font is used only if the list has one, as fonts[1] on a shorter list would read
    // past its end.
    auto label =
        d.newText(badge_.get(), {.text = "AUTO",
                                 .font = globals().fonts.size() > 1 ? globals().fonts[1] : "",
                                 .fontSize = 28,
                                 .align = engine::TextAlign::center,
                                 .x = cx,
                                 .y = box.y + 7});
    label->setFillColor({1, 1, 1, 1});
}

// The features take ownership. AutoSpin keeps references to app and services, so both must outlive
// it.
void installAutoSpin(engine::App& app, Services& services) {
    services.features.provide(std::make_unique<AutoSpin>(app, services));
}

}  // namespace game::core::auto_spin
