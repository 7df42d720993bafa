#pragma once

#include <memory>
#include <nlohmann/json.hpp>

#include "engine/scenes/scene.h"
#include "game/core/feature_overlays.h"
#include "game/core/hand_ins.h"

namespace engine {
class DisplayObject;
}

// The welcome overlay (scene "scenes/welcome"): the welcome picture; a tap on it hides the
// overlay and the welcome bonus of 1000 credits is paid through the payout flow.
namespace game::scenes::welcome {

inline constexpr double kWelcomeBonus = 1000;

class WelcomeScene final : public engine::Scene {
  public:
    static constexpr const char* kName = core::kWelcomeOverlay;
    // The bonus goes to round, which holds the machine until it is paid.
    explicit WelcomeScene(core::RoundHandIns& round) : round_(round) {}

    void create(const engine::SceneParams& params) override;
    void hide(engine::ScenePhase phase) override;

    const std::shared_ptr<engine::DisplayObject>& picture() const { return picture_; }

  private:
    core::RoundHandIns& round_;
    std::shared_ptr<engine::DisplayObject> picture_;
    bool closing_ = false;
    bool paid_ = false;
};

}  // namespace game::scenes::welcome
