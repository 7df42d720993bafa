#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/connection.h"
#include "game/core/features.h"
#include "game/core/gift/gift_clock.h"
#include "game/core/services.h"

namespace engine {
class App;
}

// The timed gift, its local notification and the rate-us prompt: `checkGiftPopup`,
// `setupNotification`, `onNotification`, the machine's handling of suspend, resume, exit and
// open, and the gift popup and welcome overlays.
namespace game::core {
class FeatureOverlays;
}

namespace game::core::gift {

// What a notification item grants.
enum class ItemKind { freeSpins, freeGift, freeMinigame, doubleDiamonds, unknown };
struct Item {
    ItemKind kind = ItemKind::unknown;
    int freeSpins = 0;  // for freeSpins
};
// "20fs" gives 20 free spins (whole, above 0, capped); "fs", "x5fs" or "0x14fs" give nothing.
Item parseItem(const std::string& item);

class GiftsFeature final : public Gifts {
  public:
    // overlays builds the gift popup and the welcome overlay.
    GiftsFeature(Services& services, std::shared_ptr<FeatureOverlays> overlays);
    ~GiftsFeature() override;

    bool checkGiftPopup() override;
    void setupNotification(double seconds) override;
    void onNotification(const FeatureJson& event) override;
    void onLaunchNotification(const FeatureJson& notification) override;
    void showRateUsPrompt() override;

    // `notificationId`: the notification this run has scheduled.
    const std::optional<int64_t>& notificationId() const { return notificationId_; }

    static constexpr double kMinigameDelayMs = 750;

  private:
    // The gift clock's now (see GiftClock) and the gift time, in its seconds.
    int64_t now();
    int64_t bonusTimer();
    void grant(const std::string& item);
    // whenAtRest, but not before the splash has gone: the machine is idle under the splash
    // while start-up builds it, and an overlay opened then would be replaced by the splash.
    void atRest(const std::string& source, std::function<void()> grant);
    void onLeaving();
    void onReturning(bool resumed);
    void registerOverlays();

    Services& services_;
    std::shared_ptr<FeatureOverlays> overlays_;
    GiftClock clock_;
    std::optional<int64_t> notificationId_;
    bool splashGone_ = false;
    std::vector<std::pair<std::string, std::function<void()>>> afterSplash_;
    std::vector<engine::Connection> connections_;
    engine::Connection taps_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

// The feature's install(App&, Services&), with the screens it opens.
FeatureInstall install(std::shared_ptr<FeatureOverlays> overlays);

}  // namespace game::core::gift
