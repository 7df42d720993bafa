#pragma once

#include <any>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "engine/core/connection.h"

namespace engine {

// A named app event ("adListener") with an intent ("isVideoAvailable") and loose JSON
// parameters; data carries a typed payload when sender and listener agree on one.
struct AppEvent {
    std::string name{};
    std::string intent{};
    nlohmann::json params = nlohmann::json::object();
    std::any data{};
};

using AppEventAnswer = std::optional<nlohmann::json>;

// The app event bus: modules that do not own each other meet here. Dispatch is synchronous on
// the main thread; every listener of the name is called in the order they were added, and the
// first answer given is returned.
class EventBus {
  public:
    using Listener = std::function<AppEventAnswer(const AppEvent&)>;

    Connection addListener(const std::string& name, Listener listener);
    AppEventAnswer dispatch(const AppEvent& event);
    AppEventAnswer dispatch(const std::string& name, const std::string& intent,
                            nlohmann::json params = nlohmann::json::object());
    size_t listenerCount(const std::string& name) const;

  private:
    std::map<std::string, ListenerList<Listener>> listeners_;
};

}  // namespace engine
