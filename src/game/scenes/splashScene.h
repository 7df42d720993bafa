#pragma once

#include <functional>
#include <memory>

#include "engine/scenes/scene.h"

namespace game::scenes {

// `scenes/splashScene`: the splash picture over the whole screen above the machine scene while
// it builds. Parameters: splashTimer (display time, ms) and onComplete (a
// std::function<void()>, called once the overlay has been hidden).
class SplashScene final : public engine::Scene {
  public:
    static constexpr const char* kName = "scenes/splashScene";

    void create(const engine::SceneParams& params) override;
    void hide(engine::ScenePhase phase) override;

  private:
    std::function<void()> onComplete_;
};

// Registers the overlay with the scene manager.
void registerSplashScene(engine::App& app);

}  // namespace game::scenes
