#pragma once

#include "engine/scenes/scene.h"
#include "game/core/round/celebrations.h"

// The five-of-a-kind overlay (scene "scenes/fiveinrow"): dollar particles and the banner for
// 3000 ms; its closing hands control back to the payout flow.
namespace game::scenes::fiveinrow {

class FiveInRowScene : public engine::Scene {
  public:
    explicit FiveInRowScene(core::CelebrationsGone& round) : round_(round) {}
    void create(const engine::SceneParams& params) override;
    void show(engine::ScenePhase phase) override;
    void hide(engine::ScenePhase phase) override;

  private:
    core::CelebrationsGone& round_;
};

}  // namespace game::scenes::fiveinrow

#include <memory>
#include <string>

namespace engine {
class App;
class DisplayObject;
class Group;
}  // namespace engine

namespace game::scenes {

// A particle effect of the celebrations: an emitter definition (images/particles/*.json) with
// its texture replaced, at (x, y) in parent, scaled. Null when the definition does not load.
std::shared_ptr<engine::DisplayObject> celebrationParticles(engine::App& app, engine::Group* parent,
                                                            const std::string& definition,
                                                            const std::string& texture, float x,
                                                            float y, float scale);

}  // namespace game::scenes
