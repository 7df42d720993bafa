#pragma once

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/connection.h"
#include "engine/events/event_bus.h"

namespace engine {
class App;
class AdProvider;
struct AdEvent;
struct SystemEvent;
}  // namespace engine

namespace game {

// The completion callback of a full-screen ad request: called once, with whether the player
// is owed the reward.
using AdCompletion = std::function<void(bool didFinishAd)>;

// An "adListener" request: adType "banner", "inter", "video" (or any other text), an intent,
// a placement and an optional completion callback (carried in the event's data).
engine::AppEvent adRequest(const std::string& adType, const std::string& intent,
                           const std::string& placement = {}, AdCompletion onComplete = {});

// `utilities/adClass`: the only place that talks to the ad-mediation plugin. Everyone else
// asks for ads through the app event "adListener". Results of full-screen ads reach the
// requester's completion callback 500 ms later, exactly once.
class AdClass {
  public:
    struct Options {
        bool simulator = false;             // the desktop simulator: no plugin, every ad "watched"
        bool hasUserConsent = true;         // advertising consent passed to the plugin
        bool testMode = false;              // the plugin's test ads (debug mode)
        std::optional<std::string> appKey;  // ad code of the platform; absent: not set
    };

    // plugin may be null (not loaded). Registers for "adListener" and the system events.
    AdClass(engine::App& app, std::shared_ptr<engine::AdProvider> plugin, Options options);
    ~AdClass();
    AdClass(const AdClass&) = delete;
    AdClass& operator=(const AdClass&) = delete;

    // The "adListener" handler; the answer of the availability questions is its return value.
    engine::AppEventAnswer handle(const engine::AppEvent& event);

    // "ios" or "android"; nothing once the app is exiting.
    std::optional<std::string> getOS() const;

    bool didInit() const { return didInit_; }
    bool wasAdBroken() const { return wasAdBroken_; }
    bool callbackWaiting() const { return static_cast<bool>(waiting_); }

    // Sends "countlyListener" "recordEvent" with key, count and segmentation.
    void logAnalytics(int count, const std::string& key, const nlohmann::json& data);

  private:
    struct Payment {
        AdCompletion callback;
        bool didFinishAd = false;
        bool paid = false;
    };
    void tryInit();
    void onPluginEvent(const engine::AdEvent& event);
    void onSystemEvent(const engine::SystemEvent& event);
    void showBanner();
    // Whether the ad was shown or answered (no plugin); false when nothing was cached.
    bool showInterstitial(const std::string& placement);
    bool showVideo();
    void checkGiftOwed(bool didFinishAd);
    void pay(const std::shared_ptr<Payment>& payment);
    bool pluginLoaded() const { return plugin_ && !options_.simulator; }

    engine::App& app_;
    std::shared_ptr<engine::AdProvider> plugin_;
    Options options_;
    bool didInit_ = false;
    bool wasAdBroken_ = false;
    double lastAttemptMs_ = 0;
    std::optional<engine::AppEvent> pending_;
    AdCompletion waiting_;
    std::vector<std::shared_ptr<Payment>> payments_;
    engine::Connection listener_;
    engine::Connection system_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

// The platform tag of the ad codes: "ios" on Apple platforms, else "android".
std::string adPlatformTag();

}  // namespace game
