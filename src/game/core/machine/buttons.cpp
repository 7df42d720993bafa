// The HUD's buttons: creation over the button sheet, the tap table, the spin button's start and
// instant stop, and the two sound buttons.
#include "game/core/machine/buttons.h"

#include <utility>

#include "engine/app/app.h"
#include "engine/display/display.h"
#include "engine/files/files.h"
#include "engine/files/paths.h"
#include "engine/time/tweens.h"
#include "game/core/events.h"
#include "game/core/json_read.h"
#include "game/core/machine/hud.h"
#include "game/core/machine/push_button.h"
#include "game/core/round/spin_cycle.h"
#include "game/core/state.h"
#include "game/utilities/records.h"

namespace game::core {
namespace buttons {

// An entry without a text id or either image name stops the walk and sets failed; the entries read
// before it are kept, so the caller can still place them.
Read readEntries(const Json& file) {
    Read read;
    read.failed = !json_read::forEachPlacedEntry(file, [&read](const Json& item) {
        const Json& id = json_read::member(item, "id");
        const Json& normal = json_read::member(item, "defaultImage");
        const Json& over = json_read::member(item, "overImage");
        if (!id.is_string() || !normal.is_string() || !over.is_string()) return false;
        // The indexing needs no check of its own: the walk passes on only entries whose x and y
        // are numbers.
        read.entries.push_back({id.get<std::string>(), item["x"].get<double>(),
                                item["y"].get<double>(), normal.get<std::string>(),
                                over.get<std::string>()});
        return true;
    });
    return read;
}

}  // namespace buttons

void Hud::setupButtons() {
    const auto& layer = state().groups.buttonGroup;
    const std::string folder = "machines/" + definition().levelPath;
    if (!buttonSheet_)
        buttonSheet_ = app().display().loadSpriteSheet(folder + "/images/buttons/buttons.json",
                                                       folder + "/images/buttons/buttons.png");
    std::optional<Json> file;
    if (auto path = app().files().resourcePath(folder + "/buttons.json"))
        file = engine::readJsonFile(*path);
    // A missing or unreadable file counts as failed with no entries, so it ends in the same toast
    // as a malformed one.
    buttons::Read read = file ? buttons::readEntries(*file) : buttons::Read{{}, true};

    bool failed = read.failed || !layer;
    for (const auto& entry : layer ? read.entries : std::vector<buttons::Entry>{}) {
        const auto normal = buttonSheet_->frameIndex(entry.defaultImage);
        const auto over = buttonSheet_->frameIndex(entry.overImage);
        // A frame name the sheet lacks ends the loop; buttons already placed stay and work.
        if (!normal || !over) {
            failed = true;
            break;
        }
        auto button = PushButton::create(
            app().input(), app().display().newImage(nullptr, buttonSheet_, *normal),
            app().display().newImage(nullptr, buttonSheet_, *over),
            [this, alive = std::weak_ptr<int>(alive_)](const engine::TouchEvent& event) {
                // Once the HUD is gone the touch is still reported as handled, without reaching
                // any member.
                return alive.lock() ? buttonTap(event) : true;
            });
        // The name carries the entry's id, by which buttonTap tells the buttons apart.
        button->name = entry.id;
        button->setPosition(static_cast<float>(entry.x), static_cast<float>(entry.y));
        layer->insert(button);
        buttons_[entry.id] = button;
    }
    // With sound effects off, the sound button goes behind the others, so that the mute button
    // sharing its place is the one seen and tapped.
    if (auto sound = button("soundButton"); sound && !link_.environment.soundEffectsOn()) layer->sendToBack(*sound);
    if (failed) toast("buttons.json MISSING", 0);
    // Comes last because it looks up the spin button created above.
    setupStopFace();
}

namespace {
constexpr float kInsetMargin = 6;  // between a lifted button and the strip's edge
constexpr double kLiftMs = 250;    // as long as the banner's own slide
}  // namespace

// Records where each button and text field rests, so it must run after they are created and before
// anything lifts them. Later inset changes are then worked out from the layout's own positions,
// and lifts never add up.
void Hud::keepClearOfInset() {
    restingPlaces_.clear();
    for (const auto* layer :
         {state().groups.buttonGroup.get(), state().groups.textFieldsGroup.get()}) {
        if (!layer) continue;
        for (const auto& child : layer->children()) restingPlaces_.push_back({child, child->y});
    }
    insetChanged_ = app().display().onInsetChanged(
        [this, alive = std::weak_ptr<int>(alive_)] {
            if (alive.lock()) placeClearOfInset(true);
        });
    placeClearOfInset(false);
}

void Hud::placeClearOfInset(bool animate) {
    const float limit = app().display().safeBottom() - kInsetMargin;
    for (const RestingPlace& place : restingPlaces_) {
        auto object = place.object.lock();
        if (!object || object->isRemoved()) continue;
        const engine::RectF box = object->localBounds();
        // Example: with safeBottom 480 the limit is 474. An object resting at 460 with a box from
        // -20 to 20 ends at 480 and is lifted by 6 to 454; at half scale it ends at 470 and stays.
        // When the inset goes, the lift becomes 0 and the object returns to its resting place.
        const float bottom = place.y + (box.y + box.h) * object->yScale;
        const float y = place.y - std::max(0.0f, bottom - limit);
        if (!animate) {
            object->y = y;
        } else if (object->y != y) {
            app().tweens().to(object, engine::TweenProps{.y = y},
                              {.timeMs = kLiftMs, .easing = engine::Easing::outQuad});
        }
    }
}

// While the reels run, a tap on the spin button stops them: the button then shows its stop
// face, and its spin face again once every column has come to rest.
void Hud::setupStopFace() {
    auto spin = button("spinButton");
    if (!spin || !machine().reels.allowInstantStop) return;
    spin->setAlternateFaces(app().display().newImage(nullptr, "images/spin-stop.png"),
                            app().display().newImage(nullptr, "images/spin-stop-pushed.png"));
    // The listeners hold the button weakly, so the subscriptions do not keep it alive.
    std::weak_ptr<PushButton> weak = spin;
    spinStarted_ = link_.events.on<SpinStarted>([weak](const SpinStarted&) {
        if (auto b = weak.lock()) b->showAlternate(true);
    });
    reelsStopped_ = link_.events.on<ReelsStopped>([weak](const ReelsStopped&) {
        if (auto b = weak.lock()) b->showAlternate(false);
    });
}

bool Hud::buttonTap(const engine::TouchEvent& event) {
    // Runs before the filter on ended touches, because the hold needs to see the press begin and
    // be cancelled too.
    if (event.target && event.target->name == "spinButton") spinPressed(event);
    if (event.phase != engine::TouchPhase::ended || !event.target) return true;
    const std::string id = event.target->name;
    // These stay live while the machine is locked: the spin button then stops the reels, and sound
    // can be switched during a spin.
    const bool always = id == "spinButton" || id == "soundButton" || id == "soundButtonMute";
    if (locked() && !always) return true;

    // Reading the flag also clears it, so only the release that ends the hold is swallowed and the
    // next tap spins.
    if (id == "spinButton") {
        // A press that became a hold has done its work.
        if (std::exchange(spinHeld_, false)) return true;
        spinTapped(event);
    } else if (id == "betButton") {
        playTap();
    } else if (id == "higherBetButton" || id == "lowerBetButton") {
        updateBetAmount(id == "higherBetButton" ? "higher" : "lower");
        playTap();
    } else if (id == "maxBetButton") {
        maxBet();
        playTap();
    } else if (id == "paylineButton") {
        showOverlay("scenes/payinfo", false);
        playTap();
    } else if (id == "powerupsButton") {
        showOverlay("scenes/powerups", true);
        playTap();
    } else if (id == "leaderboardsButton") {
        link_.environment.submitUsersData(true, true);
        playTap();
    } else if (id == "soundButton" || id == "soundButtonMute") {
        toggleSound(id);
    }
    return true;
}

void Hud::spinPressed(const engine::TouchEvent& event) {
    if (event.phase == engine::TouchPhase::began) {
        spinHeld_ = false;
        spinHold_.cancel();
        // A press on a locked machine starts no hold; its release still counts as a tap and can
        // stop the reels.
        if (locked()) return;
        engine::TimerOptions options;
        options.withOwner(alive_);
        spinHold_ = app().timers().after(
            kSpinHoldMs,
            [this] {
                auto spin = button("spinButton");
                // Checked again when the time is up, since the finger may have left the button or
                // the machine may have locked meanwhile.
                if (!spin || !spin->isPressed() || locked()) return;
                spinHeld_ = true;
                link_.events.emit(SpinButtonHeld{});
            },
            options);
    } else if (event.phase != engine::TouchPhase::moved) {
        spinHold_.cancel();
        // A cancelled touch brings no release for buttonTap to consume the flag with, so it is
        // cleared here; after a normal end it must survive until buttonTap reads it.
        if (event.phase == engine::TouchPhase::cancelled) spinHeld_ = false;
    }
}

// Starts a paid spin without a tap, from the button's position or 0, 0 without a button. The lock
// tells the outcome: a machine already locked gives false, and one locked afterwards means the
// spin began.
bool Hud::spin() {
    if (locked()) return false;
    auto button = this->button("spinButton");
    startPaidSpin(button ? button->x : 0, button ? button->y : 0);
    return locked();
}

void Hud::spinTapped(const engine::TouchEvent& event) {
    bool taken = false;
    // The flag lives in this call, so a listener may set it only while the event is being emitted.
    link_.events.emit(SpinButtonTapped{&taken});
    // The lock is read after the listeners have run: a tap they took ends here only if the machine
    // is free, and on a locked machine it still goes on to the instant stop.
    if (taken && !locked()) return;
    if (locked()) {
        link_.spin.instantStop();
        return;
    }
    startPaidSpin(event.x, event.y);
}

void Hud::startPaidSpin(float tapX, float tapY) {
    const PaidSpin spin = link_.spin.startPaidSpin(tapX, tapY);
    if (spin.toppedUp) toast("You're running low on credits. Here is 500 more.", 1500);
}

void Hud::toggleSound(const std::string& tappedId) {
    auto& store = link_.environment.store();
    // The stored setting decides the direction, not which of the two buttons was tapped.
    if (!store.soundeffects) {
        store.soundeffects = true;
        unmute();
    } else {
        store.soundeffects = false;
        mute();
    }
    saveRecords();
    playTap();
    // Sending the tapped button back uncovers its partner, which then takes the next tap.
    if (auto tapped = button(tappedId); tapped && tapped->parent())
        tapped->parent()->sendToBack(*tapped);
}

void Hud::onMute() {
    if (auto muted = button("soundButtonMute"); muted && muted->parent())
        muted->parent()->bringToFront(*muted);
}

void Hud::onUnmute() {
    if (auto sound = button("soundButton"); sound && sound->parent())
        sound->parent()->bringToFront(*sound);
}

}  // namespace game::core
