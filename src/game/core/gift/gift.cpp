/*
 * Hands the player the timed gift and whatever a notification's item names, and asks once for a
 * rating. Leaving the game schedules a notification and stores its item in the device record;
 * returning cancels it. A tap or a launch settles the item in onNotification or
 * onLaunchNotification, moves the gift time one cycle ahead and ends in grant. Steps that open
 * something on the machine go through atRest, which holds them until the splash has gone and the
 * machine is idle. These paths share the gift time, the stored item and splashGone_.
 */
#include "game/core/gift/gift.h"

#include <algorithm>

#include "engine/app/app.h"
#include "engine/events/event_bus.h"
#include "engine/platform/platform.h"
#include "engine/time/timers.h"
#include "game/app/globals.h"
#include "game/core/feature_overlays.h"
#include "game/core/powerups/boost_times.h"
#include "game/core/services.h"
#include "game/core/state.h"
#include "game/utilities/developer_log.h"
#include "game/utilities/records.h"
#include "game/utilities/save_policy.h"

namespace game::core::gift {

namespace {

// An absent type reads as the empty string, which onNotification takes as nothing to grant.
std::string giftType() {
    return globals().deviceTable.giftType.value_or(std::string());
}

// The item of a notification event's custom data, when it has one.
std::optional<std::string> itemOf(const Json& event) {
    // Each level is checked before the next is read, so a null event, or one whose custom data or
    // item has another type, gives no item instead of throwing.
    if (!event.is_object()) return std::nullopt;
    const auto custom = event.find("custom");
    if (custom == event.end() || !custom->is_object()) return std::nullopt;
    const auto item = custom->find("item");
    if (item == custom->end() || !item->is_string()) return std::nullopt;
    return item->get<std::string>();
}

void saveBoth() {
    globals().saves.saveAt(SaveOccasion::giftEvent);
}

}  // namespace

Item parseItem(const std::string& item) {
    if (item == "freeGift") return {ItemKind::freeGift};
    if (item == "freeMinigame") return {ItemKind::freeMinigame};
    if (item == "doubleDiamonds") return {ItemKind::doubleDiamonds};
    // The length is tested first: for a one-letter item, size() - 2 would wrap round and substr
    // would throw.
    if (item.size() > 2 && item.substr(item.size() - 2) == "fs") {
        const auto spins =
            powerups::itemValue(Json(item.substr(0, item.size() - 2)), powerups::kMaxFreeSpins);
        if (spins) return {ItemKind::freeSpins, static_cast<int>(*spins)};
    }
    return {ItemKind::unknown};
}

GiftsFeature::GiftsFeature(Services& services, std::shared_ptr<FeatureOverlays> overlays)
    : services_(services), overlays_(std::move(overlays)), clock_(services.app.clock()) {
    Events& events = services_.events;
    connections_.push_back(events.on<AppSuspended>([this](const AppSuspended&) { onLeaving(); }));
    connections_.push_back(events.on<AppExiting>([this](const AppExiting&) { onLeaving(); }));
    connections_.push_back(
        events.on<AppStarted>([this](const AppStarted&) { onReturning(false); }));
    // Only a resume asks for the gift popup here; a fresh start just clears what was scheduled.
    connections_.push_back(events.on<AppResumed>([this](const AppResumed&) { onReturning(true); }));
    connections_.push_back(events.on<SplashHidden>([this](const SplashHidden&) {
        splashGone_ = true;
        // The list is emptied before the walk, so a second SplashHidden finds nothing left to
        // grant again.
        for (auto& [source, grant] : std::exchange(afterSplash_, {}))
            services_.whenAtRest(source, std::move(grant));
    }));

    Globals& g = globals();
    if (g.platform && g.platform->notifications) {
        // A notification tapped while the game runs is granted once the machine is at rest.
        std::weak_ptr<int> alive = alive_;
        taps_ = g.platform->notifications->addTapListener(
            [this, alive](const engine::NotificationEvent& event) {
                // The callback captures this, so the token is checked before any member is
                // touched.
                if (!alive.lock()) return;
                // Going through text turns the platform's event into the game's JSON type and
                // leaves the deferred step with its own copy.
                const FeatureJson tapped = FeatureJson::parse(event.dump());
                atRest("tapped notification", [this, tapped] { onNotification(tapped); });
            });
        // One that launched the game (the desktop keeps those that fell due while it was
        // closed) is handled by the machine's first show, like a launch argument.
        if (!g.launchArgs.is_object()) g.launchArgs = Json::object();
        // A notification already among the launch arguments wins over the platform's.
        if (!g.launchArgs.contains("notification")) {
            if (auto launch = g.platform->notifications->launchNotification())
                g.launchArgs["notification"] = FeatureJson::parse(launch->dump());
        }
    }
    registerOverlays();
}

GiftsFeature::~GiftsFeature() = default;

int64_t GiftsFeature::now() {
    Globals& g = globals();
    return clock_.now(g.deviceTable, g.wallClock().nowSeconds());
}

int64_t GiftsFeature::bonusTimer() {
    // Never more than one gift cycle away: a time further out (a damaged record) comes back
    // to it. The gift clock never goes back, so this cannot bring a gift sooner.
    int64_t& stored = globals().deviceTable.bonusTimer;
    // This is the furthest time checkGiftPopup and onNotification ever set, so theirs pass
    // unchanged. With now at 1,000,000 a stored 1,005,000 stays, while 2,000,000 becomes
    // 1,010,800, written back through the reference.
    const int64_t latest = now() + kGiftSeconds;
    if (stored > latest) stored = latest;
    return stored;
}

// Wraps the grant so that it does nothing once the feature is gone, then passes it to whenAtRest,
// or queues it for the SplashHidden listener to pass on.
void GiftsFeature::atRest(const std::string& source, std::function<void()> grant) {
    std::weak_ptr<int> alive = alive_;
    auto guarded = [alive, grant = std::move(grant)] {
        if (alive.lock()) grant();
    };
    if (splashGone_)
        services_.whenAtRest(source, std::move(guarded));
    else
        afterSplash_.emplace_back(source, std::move(guarded));
}

bool GiftsFeature::checkGiftPopup() {
    Globals& g = globals();
    Machine& machine = services_.machine;
    const bool notificationsOn = g.storeTable.notifications;
    // An owed gift is due whatever the settings; the timed one counts here only with notifications
    // off, and strictly after its time: a timer equal to now is not yet due.
    const bool due = machine.isGiftOwed() || (!notificationsOn && bonusTimer() < now());
    if (!due) return false;
    machine.lock();
    // The next cycle starts and the debt is cleared before the popup opens, so a further call in
    // the meantime does not find the same gift due.
    g.deviceTable.bonusTimer = now() + kGiftSeconds;
    machine.handIns().giftGiven();
    const bool shown = services_.overlays.show(kGiftPopupOverlay, {}, /*fade=*/true);
    saveBoth();
    // Without the popup the payout flow still ends the round, so the machine is not left
    // blocked.
    if (!shown) machine.runPayout();
    return shown;
}

void GiftsFeature::setupNotification(double seconds) {
    Globals& g = globals();
    const auto& list = services_.machine.definition().machineData.notifications;
    if (!list.empty() && g.platform && g.platform->notifications) {
        // The draw counts from 1 and the list from 0: with three entries, 1 to 3 becomes index 0
        // to 2.
        const auto& entry =
            list[static_cast<size_t>(g.random().random(1, static_cast<int64_t>(list.size())) - 1)];
        // The cap keeps the cast within range even for infinity; zero, negative values and NaN
        // fail the comparison and give 0.
        const int64_t ahead =
            seconds > 0 ? static_cast<int64_t>(std::min(seconds, 1.0e9)) : int64_t{0};
        notificationId_ =
            g.platform->notifications->schedule(ahead, entry.message, {{"item", entry.item}});
        // Kept so that a later tap whose event carries no item can still be granted from the
        // record.
        g.deviceTable.giftType = entry.item;
    }
    saveBoth();
}

void GiftsFeature::onLaunchNotification(const FeatureJson& notification) {
    Globals& g = globals();
    // The item is copied out before the erase below, since notification may refer to the very
    // argument being removed.
    const std::optional<std::string> item = itemOf(notification);
    // Handled once, with an item or without.
    if (g.launchArgs.is_object()) g.launchArgs.erase("notification");
    // Without an item the launch says nothing of what was tapped: the gift type stored from an
    // earlier notification is not granted for it.
    if (!item) {
        utility::print("Launched from a notification without an item: nothing granted");
        return;
    }
    utility::print("Launched game  from notification");
    utility::print("Notification owed: :", *item);
    services_.machine.state().boolean.didTapNotification = true;
    // Before the handling, so its analytics event and log name this notification's item.
    g.deviceTable.giftType = *item;
    // The empty event makes onNotification fall back on the gift type stored just above.
    onNotification(FeatureJson());
}

void GiftsFeature::onNotification(const FeatureJson& given) {
    // A copy: the event may be the launch argument that is cleared below.
    const FeatureJson event = given;
    Globals& g = globals();
    SceneState& state = services_.machine.state();
    // A launch notification is handled once.
    if (g.launchArgs.is_object()) g.launchArgs.erase("notification");
    utility::print("Notification", giftType());
    state.boolean.didTapNotification = true;
    services_.app.events().dispatch(
        "countlyListener", "recordEvent",
        {{"key", "NotificationTapped"},
         {"count", 1},
         {"segmentation",
          {{"name", giftType().empty() ? nlohmann::json(false) : nlohmann::json(giftType())}}}});
    if (const auto item = itemOf(event)) g.deviceTable.giftType = *item;
    const std::string item = giftType();
    if (item.empty()) return;
    // The timed gift moves a full cycle away whatever the item turns out to be, even one that
    // grant does not know.
    g.deviceTable.bonusTimer = now() + kGiftSeconds;
    saveBoth();
    grant(item);
}

void GiftsFeature::grant(const std::string& item) {
    const Item parsed = parseItem(item);
    Machine& machine = services_.machine;
    switch (parsed.kind) {
        case ItemKind::freeSpins:
            // The lock is taken inside the deferred step, so the machine stays playable until the
            // grant's turn comes.
            atRest("notification free spins", [this, n = parsed.freeSpins] {
                services_.machine.lock();
                services_.machine.showFreeSpinPopup(n);
            });
            break;
        case ItemKind::freeGift:
            // The debt must be noted first: onNotification has just moved the gift time ahead, so
            // only an owed gift makes checkGiftPopup find one due.
            machine.handIns().giftOwed();
            atRest("notification gift", [this] { checkGiftPopup(); });
            break;
        case ItemKind::freeMinigame: {
            engine::TimerOptions owned;
            // The timer's callback captures this, so the timer is tied to the feature's own token.
            owned.withOwner(alive_);
            services_.app.timers().after(
                kMinigameDelayMs,
                [this] {
                    atRest("notification minigame", [this] {
                        Machine& m = services_.machine;
                        m.lock();
                        // When no minigame starts, the payout flow ends the round and so releases
                        // the lock taken above.
                        if (!m.startMinigame()) m.runPayout();
                    });
                },
                owned);
            break;
        }
        case ItemKind::doubleDiamonds:
            // Runs at once instead of through atRest, so the boost can begin while a spin is under
            // way.
            services_.features.powerUps().runPowerupItem("doubleDiamonds", Json(300));
            machine.updateTextFields();
            break;
        case ItemKind::unknown:
            utility::print("onNotification: nothing to grant for the item", item);
            break;
    }
}

void GiftsFeature::onLeaving() {
    // A suspend may be followed by an exit; the id kept from the first stops a second
    // notification. onReturning clears it for the next time.
    if (notificationId_) return;
    if (globals().storeTable.notifications) setupNotification(kGiftSeconds);
}

void GiftsFeature::onReturning(bool resumed) {
    Globals& g = globals();
    if (resumed) {
        atRest("gift on resume", [this] { checkGiftPopup(); });
    }
    if (g.platform && g.platform->notifications) g.platform->notifications->cancelAll();
    notificationId_.reset();
}

void GiftsFeature::showRateUsPrompt() {
    Globals& g = globals();
    records::PlayerRecord& store = g.storeTable;
    if (store.ratedUs.value_or(false) || store.timesplayed < 4 || g.isIOS ||
        services_.machine.state().boolean.didTapNotification)
        return;
    // Set and saved before the alert, whatever the answer, so the player is asked only once.
    store.ratedUs = true;
    saveBoth();
    if (!g.platform || !g.platform->alerts) return;
    std::weak_ptr<engine::AppStore> store_ = g.platform->store;
    g.platform->alerts->show(
        "Please rate us!",
        "Would you like to take a quick second and let us know what you like / don't like?",
        {"No Thanks :(", "Cool, lets do it"}, [store_](const engine::AlertAnswer& answer) {
            // Answers count from 1, so 2 is the second button, the one that agrees.
            if (answer.index != 2) return;
            if (auto s = store_.lock()) s->showRatingPrompt();
        });
}

void GiftsFeature::registerOverlays() {
    services_.overlays.add(kGiftPopupOverlay,
                           [this] { return overlays_->giftPopup(services_.machine.handIns()); });
    services_.overlays.add(kWelcomeOverlay,
                           [this] { return overlays_->welcome(services_.machine.handIns()); });
}

FeatureInstall install(std::shared_ptr<FeatureOverlays> overlays) {
    // The lambda holds its own share of overlays, so it can run after the caller has let go of
    // them.
    return [overlays](engine::App&, Services& services) {
        services.features.provide(std::make_unique<GiftsFeature>(services, overlays));
    };
}

}  // namespace game::core::gift
