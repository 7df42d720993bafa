/*
 * Answers ad requests that arrive as "adListener" events and pays the callbacks that come with
 * them. A request reaches handle, which starts the plugin if needed, puts the callback in a single
 * waiting slot and shows the ad. The plugin reports back through onPluginEvent, which hands the
 * outcome to checkGiftOwed. That moves the callback from the slot into a list of payments, and pay
 * runs it after a short delay, or at once when the app exits.
 */
#include "game/utilities/adClass.h"

#include "engine/app/app.h"
#include "engine/core/clock.h"
#include "engine/input/input.h"
#include "engine/platform/ads.h"
#include "engine/time/timers.h"
#include "game/app/globals.h"
#include "game/utilities/developer_log.h"

namespace game {

namespace {

constexpr double kPayDelayMs = 500;
constexpr double kInitRetryMs = 10000;
constexpr double kBannerAfterInitMs = 2000;
constexpr double kBrokenAdCheckMs = 500;

std::string member(const nlohmann::json& params, const char* key) {
    // Anything but a string under key reads as missing. The contains test comes first because
    // operator[] on a const json needs the key to exist.
    if (!params.is_object() || !params.contains(key) || !params[key].is_string()) return {};
    return params[key].get<std::string>();
}

bool isFullScreen(const std::string& type) {
    // These are the plugin's names for the types; requests say "inter" and "video".
    return type == "interstitial" || type == "rewardedVideo";
}

}  // namespace

std::string adPlatformTag() {
#if defined(__APPLE__)
    return "ios";
#else
    return "android";
#endif
}

engine::AppEvent adRequest(const std::string& adType, const std::string& intent,
                           const std::string& placement, AdCompletion onComplete) {
    engine::AppEvent event;
    event.name = "adListener";
    event.intent = intent;
    event.params = {{"adType", adType}};
    if (!placement.empty()) event.params["placement"] = placement;
    // handle looks for exactly an AdCompletion in data, so the callback is stored as that type; an
    // empty one is left out.
    if (onComplete) event.data = std::move(onComplete);
    return event;
}

AdClass::AdClass(engine::App& app, std::shared_ptr<engine::AdProvider> plugin, Options options)
    : app_(app), plugin_(std::move(plugin)), options_(std::move(options)) {
    listener_ = app_.events().addListener(
        "adListener", [this](const engine::AppEvent& event) { return handle(event); });
    system_ = app_.input().addSystemListener(
        [this](const engine::SystemEvent& event) { onSystemEvent(event); });
}

AdClass::~AdClass() = default;

std::optional<std::string> AdClass::getOS() const {
    if (globals().isExiting) return std::nullopt;
    return adPlatformTag();
}

void AdClass::logAnalytics(int count, const std::string& key, const nlohmann::json& data) {
    app_.events().dispatch("countlyListener", "recordEvent",
                           {{"key", key}, {"count", count}, {"segmentation", data}});
}

engine::AppEventAnswer AdClass::handle(const engine::AppEvent& event) {
    if (globals().isExiting) return std::nullopt;
    if (!didInit_) {
        // Only the latest early request is kept, for the plugin's init event; this same event
        // still goes through the rest of handle now.
        pending_ = event;
        tryInit();
    }
    if (const auto* onComplete = std::any_cast<AdCompletion>(&event.data);
        onComplete && *onComplete)
        waiting_ = *onComplete;  // a callback not yet called is replaced, never called

    const std::string adType = member(event.params, "adType");
    const std::string& intent = event.intent;
    if (adType.empty() || intent.empty()) return std::nullopt;

    const bool simulator = options_.simulator;
    if (intent == "isVideoAvailable")
        return simulator || (pluginLoaded() && plugin_->isLoaded("rewardedVideo"));
    if (intent == "isInterstitialAvailable")
        return simulator || (pluginLoaded() && plugin_->isLoaded("interstitial"));
    if (adType == "banner" && intent == "show") {
        showBanner();
    } else if (adType == "banner" && intent == "hide") {
        if (pluginLoaded()) plugin_->hide("banner");
    } else if ((adType == "inter" || adType == "video") && intent == "show") {
        const bool shown =
            adType == "inter" ? showInterstitial(member(event.params, "placement")) : showVideo();
        // Before the plugin is up nothing is cached, and the request is not replayed later (see
        // the init event): it is answered now as not shown, so its callback neither waits for
        // nor is paid by whatever full-screen ad ends next.
        if (!shown && !didInit_) {
            utility::print("AdClass - Appodeal not initialised yet, nothing shown");
            checkGiftOwed(false);
        }
    } else if (intent == "totalVideosAvailable") {
        return simulator || (pluginLoaded() && plugin_->canShow("rewardedVideo", "videoonly")) ? 1
                                                                                               : 0;
    } else if (intent == "totalIntersAvailable") {
        return simulator || (pluginLoaded() && plugin_->canShow("interstitial", "default")) ? 1 : 0;
    } else if (intent == "init") {
        tryInit();
    }
    return std::nullopt;
}

void AdClass::tryInit() {
    if (globals().isExiting || didInit_ || options_.simulator) return;
    const double now = app_.clock().nowMs();
    // lastAttemptMs_ holds the earliest time of the next attempt: one at 3000 ms sets 13000, and a
    // call at 9000 returns here. It is set ahead of the checks below, so an attempt that fails on
    // them also has to wait before the next.
    if (now < lastAttemptMs_) return;
    lastAttemptMs_ = now + kInitRetryMs;
    utility::print("Ad Class - Init trying to run");
    if (!globals().machineData) {
        utility::print("Ad Class - machineData JSON is missing");
        return;
    }
    if (!options_.appKey) {
        utility::print("Ad Class - Appodeal ad code not set");
        return;
    }
    if (!plugin_) {
        utility::print("Ad Class - Appodeal not loaded");
        return;
    }
    engine::AdSettings settings;
    settings.appKey = *options_.appKey;
    settings.supportedAdTypes = {"banner", "interstitial", "rewardedVideo"};
    settings.bannerAnimation = true;
    settings.testMode = options_.testMode;
    settings.smartBanners = true;
    settings.hasUserConsent = options_.hasUserConsent;
    settings.disabledNetworks = {"chartboost", "startapp", "tapjoy", "my_target", "mintegral"};
    // The plugin is shared and may outlive this object, so its callback tests the token before it
    // touches this.
    std::weak_ptr<int> alive = alive_;
    plugin_->init(settings, [this, alive](const engine::AdEvent& event) {
        if (alive.lock()) onPluginEvent(event);
    });
}

void AdClass::onPluginEvent(const engine::AdEvent& event) {
    if (globals().isExiting) return;
    utility::print("-- " + event.provider + " START AD LISTENER");
    const std::string& phase = event.phase;
    const std::string& type = event.type;
    if (phase == "init") {
        // Set before the dispatch below, which comes back into handle: with didInit_ still false,
        // handle would store the request in pending_ again and try another init.
        didInit_ = true;
        // Only what is safe to repeat is asked again: starting the wrapper and the banner. A
        // full-screen ad asked for before is not shown late and unasked.
        if (pending_) {
            const std::string adType = member(pending_->params, "adType");
            if (pending_->intent == "init" || adType == "banner")
                app_.events().dispatch("adListener", pending_->intent, {{"adType", adType}});
            pending_.reset();
        }
        engine::TimerOptions owned;
        owned.withOwner(alive_);
        // The banner goes through the same event as an outside request and so takes handle's usual
        // path. The timer is tied to alive_ because the lambda uses this.
        app_.timers().after(
            kBannerAfterInitMs,
            [this] {
                app_.events().dispatch("adListener", "show", {{"adType", "banner"}});
            },
            owned);
    } else if (phase == "loaded") {
        utility::print("Ad Class - Appodeal " + type + " cached");
    } else if ((phase == "displayed" || phase == "playbackBegan") && isFullScreen(type)) {
        // From here until a closed or hidden event the ad counts as possibly broken; the check
        // after a resume reads this.
        wasAdBroken_ = true;
    } else if (phase == "closed" || phase == "hidden") {
        wasAdBroken_ = false;
        if (isFullScreen(type)) {
            // Only an explicit finished = false counts as unfinished. An event without the field,
            // or with one that is not a boolean, settles the callback with true.
            const bool unfinished = event.data.is_object() && event.data.contains("finished") &&
                                    event.data["finished"].is_boolean() &&
                                    !event.data["finished"].get<bool>();
            checkGiftOwed(!unfinished);
        }
    } else if (phase == "failed" || event.isError) {
        std::string errors = event.provider;
        if (!type.empty()) errors += "(" + type + ")";
        errors += " - " + (event.response.empty() ? std::string("No error given") : event.response);
        logAnalytics(1, "Ads:_ALL", {{"errors", errors}});
        if (type == "rewardedVideo") checkGiftOwed(true);
    }
    utility::print("-- " + event.provider + " END AD LISTENER");
}

void AdClass::onSystemEvent(const engine::SystemEvent& event) {
    if (event.type == engine::SystemEventType::exit) {
        // A reward already owed is paid now rather than lost with the app.
        for (const auto& payment : std::vector(payments_)) pay(payment);
        // Set after the payments, so the owed callbacks run before handle and onPluginEvent start
        // turning everything away.
        globals().isExiting = true;
    } else if (event.type == engine::SystemEventType::resume) {
        engine::TimerOptions owned;
        owned.withOwner(alive_);
        // The delay gives a closing event time to arrive and clear wasAdBroken_. If the flag is
        // still set afterwards, no end was reported for the ad, and the waiting callback is
        // settled as finished.
        app_.timers().after(
            kBrokenAdCheckMs,
            [this] {
                if (!wasAdBroken_) return;
                checkGiftOwed(true);
                logAnalytics(1, "Ads:_ALL", {{"errors", "Ad showed black sceen"}});
                wasAdBroken_ = false;
            },
            owned);
    }
}

void AdClass::showBanner() {
    utility::print("AdClass - Trying to show appodeal banner");
    if (options_.simulator) return;
    if (!plugin_) {
        utility::print("AdClass - Appodeal not set....that's a problem, a big problem!");
        return;
    }
    plugin_->show("banner", "bottom");
}

bool AdClass::showInterstitial(const std::string& placement) {
    utility::print("AdClass - Trying to show Appodeal interstitial");
    if (!pluginLoaded()) {
        checkGiftOwed(true);
        return true;
    }
    if (plugin_->canShow("interstitial", placement)) {
        plugin_->show("interstitial", placement);
        return true;
    }
    utility::print("AdClass - Appodeal interstitial not cached");
    return false;
}

bool AdClass::showVideo() {
    utility::print("AdClass - Trying to show Appodeal video");
    if (!pluginLoaded()) {
        checkGiftOwed(true);
        return true;
    }
    if (plugin_->canShow("rewardedVideo", "videoonly")) {
        plugin_->show("rewardedVideo", "videoonly");
        return true;
    }
    utility::print(
        "AdClass - Appodeal rewardedVideo not cached, trying to show interstital instead");
    // The callback stays in the waiting slot, so the end of the interstitial settles it in the
    // video's place.
    return showInterstitial("videoonly");
}

void AdClass::checkGiftOwed(bool didFinishAd) {
    // More than one path can report the end of an ad; once the first has emptied the slot, the
    // others stop here.
    if (!waiting_) return;
    // The result belongs to the callback waiting now. It leaves the slot at once, so it is
    // paid once, and a request made during the delay is answered by its own ad only.
    auto payment = std::make_shared<Payment>(Payment{std::move(waiting_), didFinishAd, false});
    // A callable that was moved from may still test as set, so the slot is emptied explicitly.
    waiting_ = {};
    payments_.push_back(payment);
    engine::TimerOptions owned;
    owned.withOwner(alive_);
    app_.timers().after(
        kPayDelayMs, [this, payment] { pay(payment); }, owned);
}

void AdClass::pay(const std::shared_ptr<Payment>& payment) {
    // This erase is why the exit loop walks a copy of payments_. The reference passed in must not
    // point into payments_ itself, or it would no longer name this payment afterwards.
    std::erase(payments_, payment);
    // The timer can still fire for a payment the exit loop has settled; both hold the same
    // Payment, so the flag stops the second run.
    if (payment->paid) return;
    // Set before the call, so a callback that leads back here cannot be paid twice.
    payment->paid = true;
    if (payment->callback) payment->callback(payment->didFinishAd);
}

}  // namespace game
