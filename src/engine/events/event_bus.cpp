/*
 * Keeps a listener list per event name and reduces the answers of one dispatch to a single one,
 * the first that holds a value.
 */
#include "engine/events/event_bus.h"

namespace engine {

Connection EventBus::addListener(const std::string& name, Listener listener) {
    return listeners_[name].add(std::move(listener));
}

AppEventAnswer EventBus::dispatch(const AppEvent& event) {
    auto it = listeners_.find(event.name);
    if (it == listeners_.end()) return std::nullopt;
    AppEventAnswer answer;
    // Returning false keeps the walk going, so later listeners still get the event once an answer
    // is held; their own answers are dropped.
    it->second.walk([&](const Listener& listener) {
        AppEventAnswer a = listener(event);
        if (a && !answer) answer = std::move(a);
        return false;
    });
    return answer;
}

AppEventAnswer EventBus::dispatch(const std::string& name, const std::string& intent,
                                  nlohmann::json params) {
    AppEvent event;
    event.name = name;
    event.intent = intent;
    event.params = std::move(params);
    return dispatch(event);
}

size_t EventBus::listenerCount(const std::string& name) const {
    auto it = listeners_.find(name);
    return it == listeners_.end() ? 0 : it->second.size();
}

}  // namespace engine
