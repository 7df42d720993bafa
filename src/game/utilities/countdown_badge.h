#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace engine {
class App;
class Group;
}  // namespace engine

namespace game::utility {

// A badge counting down to a moment: the headline, under it the subline and, to its right,
// the time left as "MM:SS", in a dark rounded box with a gold outline. Every 500 ms it asks
// endTime() again (so an extended boost shows at once); once the end has passed it removes
// itself and calls onComplete. The badge is made on the stage (or parent) at 0/0; place it.
std::shared_ptr<engine::Group> showCountdownTimer(engine::App& app, engine::Group* parent,
                                                  const std::string& headline,
                                                  const std::string& subline,
                                                  std::function<int64_t()> endTime,
                                                  int fontSize = 30,
                                                  std::function<void()> onComplete = {});

}  // namespace game::utility
