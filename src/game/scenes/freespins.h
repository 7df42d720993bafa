#pragma once

#include <memory>
#include <vector>

#include "engine/scenes/scene.h"
#include "game/core/round/celebrations.h"

namespace engine {
class App;
class Group;
}  // namespace engine

// The free-spins popup (scene "scenes/freespins"): the award in big digit images over the
// free-spins picture, shown for 2500 ms; its closing starts the series through the payout flow.
namespace game::scenes::freespins {

// One digit image of the award: its digit and the x of its left edge.
struct DigitPlace {
    int digit = 0;
    float x = 0;
};
// The last digit stands at 320, each earlier one 190 further left.
std::vector<DigitPlace> digitPlaces(int freeSpins);

// Where the award's digits stand, moved as one so that what they draw is centred on the screen
// whatever the number of digits (the pictures keep their places relative to each other).
float digitGroupShift(const std::vector<DigitPlace>& places);

// Shows the award for 2500 ms; once it has hidden the round starts the series.
class FreeSpinsScene : public engine::Scene {
  public:
    explicit FreeSpinsScene(core::CelebrationsGone& round) : round_(round) {}
    void create(const engine::SceneParams& params) override;
    void show(engine::ScenePhase phase) override;
    void hide(engine::ScenePhase phase) override;

  private:
    core::CelebrationsGone& round_;
};

}  // namespace game::scenes::freespins
