#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/connection.h"
#include "game/core/features.h"
#include "game/core/services.h"

namespace engine {
class App;
class Group;
}  // namespace engine

// The power-ups feature: `runPowerupItem` and `createPowerupTimers` for the machine, the
// countdown badges of the running boosts (rebuilt 2 s after every start and resume), and the
// overlays that grant boosts: the level-up and the power-ups shop.
namespace game::core {
class FeatureOverlays;
}

namespace game::core::powerups {

class PowerUpsFeature final : public PowerUps {
  public:
    // overlays builds the level-up and the power-ups shop.
    PowerUpsFeature(Services& services, std::shared_ptr<FeatureOverlays> overlays);
    ~PowerUpsFeature() override;

    void runPowerupItem(const std::string& itemName, const FeatureJson& value) override;
    void createPowerupTimers(const std::optional<std::string>& timerType) override;
    bool isRunning(const std::string& boost) const override;

    static constexpr double kBadgeDelayMs = 2000;
    static constexpr double kSlideMs = 650;
    static constexpr float kBadgeTop = 110;

  private:
    void grantAtRest(const std::string& source, std::function<void()> grant);
    void registerOverlays();

    Services& services_;
    std::shared_ptr<FeatureOverlays> overlays_;
    std::vector<engine::Connection> connections_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

// The feature's install(App&, Services&), with the screens it opens.
FeatureInstall install(std::shared_ptr<FeatureOverlays> overlays);

}  // namespace game::core::powerups
