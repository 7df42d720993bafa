#pragma once

#include <memory>

#include "engine/scenes/scene.h"

namespace game::scenes {

// What follows the splash: start-up's hand-over, once the overlay has been hidden.
class SplashHandOver {
  public:
    virtual ~SplashHandOver() = default;
    virtual void splashHidden() = 0;
};

// `scenes/splashScene`: the splash picture over the whole screen above the machine scene while
// it builds. Parameter: splashTimer (display time, ms).
class SplashScene final : public engine::Scene {
  public:
    static constexpr const char* kName = "scenes/splashScene";
    // The splash shares next with its registration: a later registration (start-up run again)
    // does not take it from a splash still up.
    explicit SplashScene(std::shared_ptr<SplashHandOver> next) : next_(std::move(next)) {}

    void create(const engine::SceneParams& params) override;
    void hide(engine::ScenePhase phase) override;

  private:
    std::shared_ptr<SplashHandOver> next_;
};

// Registers the overlay with the scene manager; every showing hands over to next when hidden.
void registerSplashScene(engine::App& app, std::shared_ptr<SplashHandOver> next);

}  // namespace game::scenes
