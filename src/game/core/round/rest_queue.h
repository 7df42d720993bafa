#pragma once

#include <deque>
#include <functional>
#include <string>

#include "engine/core/connection.h"

namespace engine {
class App;
}

// The owed grants: things that arrive while the machine is busy (a restore, a gift on resume, a
// tapped notification, a video reward) wait here until it is at rest, then run once each, in
// the order they came.
namespace game::core {

class Events;

class RestQueue {
  public:
    // atRest tells whether no spin, payout, minigame or overlay is running.
    RestQueue(engine::App& app, Events& events, std::function<bool()> atRest);
    ~RestQueue();
    RestQueue(const RestQueue&) = delete;
    RestQueue& operator=(const RestQueue&) = delete;

    // Runs grant at the next frame the machine is at rest (at once when it is at rest now).
    void whenAtRest(std::string source, std::function<void()> grant);
    size_t owed() const { return owed_.size(); }
    bool atRest() const { return atRest_(); }

  private:
    struct Grant {
        std::string source;
        std::function<void()> run;
    };
    void frame();

    engine::App& app_;
    Events& events_;
    std::function<bool()> atRest_;
    std::deque<Grant> owed_;
    bool wasAtRest_ = false;
    engine::Connection frames_;
};

}  // namespace game::core
