/*
 * Supplies the do-nothing defaults for the replaceable features and the calls that swap in real
 * ones. The constructor fills every slot, so callers can use a feature without checking whether it
 * was installed.
 */
#include "game/core/features.h"

#include <utility>

namespace game::core {

void PowerUps::runPowerupItem(const std::string&, const FeatureJson&) {}
void PowerUps::createPowerupTimers(const std::optional<std::string>&) {}
bool PowerUps::isRunning(const std::string&) const {
    return false;
}

bool Gifts::checkGiftPopup() {
    return false;
}
void Gifts::setupNotification(double) {}
void Gifts::onNotification(const FeatureJson&) {}
void Gifts::onLaunchNotification(const FeatureJson&) {}
void Gifts::showRateUsPrompt() {}

void OnlineClient::requestRank() {}

Features::Features()
    : powerUps_(std::make_unique<PowerUps>()),
      gifts_(std::make_unique<Gifts>()),
      online_(std::make_unique<OnlineClient>()),
      autoSpins_(std::make_unique<AutoSpins>()) {}

Features::~Features() = default;

// Null is ignored because the accessors dereference the slot unchecked. A replacement destroys the
// previous object, so references obtained earlier from powerUps() become invalid.
void Features::provide(std::unique_ptr<PowerUps> powerUps) {
    if (powerUps) powerUps_ = std::move(powerUps);
}
void Features::provide(std::unique_ptr<Gifts> gifts) {
    if (gifts) gifts_ = std::move(gifts);
}
void Features::provide(std::unique_ptr<OnlineClient> online) {
    if (online) online_ = std::move(online);
}
void Features::provide(std::unique_ptr<AutoSpins> autoSpins) {
    if (autoSpins) autoSpins_ = std::move(autoSpins);
}

}  // namespace game::core
