#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "engine/scenes/scene.h"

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

// The end of a free-spin series: a plate over the reels with what the series paid, centred on
// (x, y). It grows in, stays a moment and fades out; removing the returned group ends it early.
std::shared_ptr<engine::Group> showSeriesTotal(engine::App& app, engine::Group& layer, double paid,
                                               float x, float y);

// The plate of a free-spin series, centred on (x, y) in layer: "FREE SPIN" over "x OF y", the
// spin under way of how many the series has. setSeriesPlate() changes the count.
std::shared_ptr<engine::Group> newSeriesPlate(engine::App& app, engine::Group& layer, float x,
                                              float y);
void setSeriesPlate(engine::Group& plate, int played, int total);

// Where the award's digits stand, moved as one so that what they draw is centred on the screen
// whatever the number of digits (the pictures keep their places relative to each other).
float digitGroupShift(const std::vector<DigitPlace>& places);

// Shows the award for 2500 ms; onGone runs once it has hidden (the payout flow, then the
// free-spin background).
class FreeSpinsScene : public engine::Scene {
  public:
    explicit FreeSpinsScene(std::function<void()> onGone) : onGone_(std::move(onGone)) {}
    void create(const engine::SceneParams& params) override;
    void show(engine::ScenePhase phase) override;
    void hide(engine::ScenePhase phase) override;

  private:
    std::function<void()> onGone_;
};

}  // namespace game::scenes::freespins
