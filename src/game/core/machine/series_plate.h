#pragma once

#include <memory>
#include <string>
#include <vector>

namespace engine {
class App;
class Group;
}  // namespace engine

// The HUD's marks of a free-spin series: the plate that counts its spins and the plate that
// shows what it paid. fonts is the game's font list (the first two are used).
namespace game::core::series_plate {

// The end of a free-spin series: a plate over the reels with what the series paid, centred on
// (x, y). It grows in, stays a moment and fades out; removing the returned group ends it early.
std::shared_ptr<engine::Group> showSeriesTotal(engine::App& app, engine::Group& layer, double paid,
                                               float x, float y,
                                               const std::vector<std::string>& fonts);
// The plate of a free-spin series, centred on (x, y) in layer: "FREE SPIN" over "x OF y", the
// spin under way of how many the series has. setSeriesPlate() changes the count.
std::shared_ptr<engine::Group> newSeriesPlate(engine::App& app, engine::Group& layer, float x,
                                              float y, const std::vector<std::string>& fonts);
void setSeriesPlate(engine::Group& plate, int played, int total);

}  // namespace game::core::series_plate
