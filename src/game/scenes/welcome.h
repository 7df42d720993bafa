#pragma once

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>

#include "engine/scenes/scene.h"

namespace engine {
class DisplayObject;
}

// The welcome overlay (scene "scenes/welcome"): the welcome picture; a tap on it hides the
// overlay and the welcome bonus of 1000 credits is paid through the payout flow.
namespace game::scenes::welcome {

inline constexpr double kWelcomeBonus = 1000;

struct WelcomeLink {
    std::function<void()> lock;  // the HUD stays blocked while the bonus is paid
    std::function<void(const nlohmann::ordered_json& credits)> runPayout;
};

class WelcomeScene final : public engine::Scene {
  public:
    static constexpr const char* kName = "scenes/welcome";
    explicit WelcomeScene(WelcomeLink link) : link_(std::move(link)) {}

    void create(const engine::SceneParams& params) override;
    void hide(engine::ScenePhase phase) override;

    const std::shared_ptr<engine::DisplayObject>& picture() const { return picture_; }

  private:
    WelcomeLink link_;
    std::shared_ptr<engine::DisplayObject> picture_;
    bool closing_ = false;
    bool paid_ = false;
};

}  // namespace game::scenes::welcome
