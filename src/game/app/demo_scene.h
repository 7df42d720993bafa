#pragma once

#include <memory>

#include "engine/scenes/scene.h"

namespace engine {
class Sound;
class Text;
}  // namespace engine

namespace game {

// A small screen that shows the engine at work (drawing, tweens, a timer, a tap with a sound)
// until the game's own start-up takes over the window.
class DemoScene : public engine::Scene {
public:
    static constexpr const char* kName = "demo";

    void create(const engine::SceneParams& params) override;
    void show(engine::ScenePhase phase) override;

private:
    std::shared_ptr<engine::Sound> tapSound_;
    std::shared_ptr<engine::Text> counter_;
    int taps_ = 0;
};

}  // namespace game
