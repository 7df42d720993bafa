/*
 * Checks how dispatch hands a named event to the listeners of that name and returns the first
 * answer given, or nothing. A listener lives as long as its connection, which one test resets from
 * outside and another disconnects from within the callback.
 */
#include <gtest/gtest.h>

#include "engine/events/event_bus.h"

namespace {

TEST(EventBus, ListenersHearTheirNameAndMayAnswer) {
    engine::EventBus bus;
    std::vector<std::string> heard;
    auto ads =
        bus.addListener("adListener", [&](const engine::AppEvent& e) -> engine::AppEventAnswer {
            heard.push_back(e.intent);
            if (e.intent == "isVideoAvailable") return true;
            return std::nullopt;
        });
    // Held in an optional so that the connection can be destroyed in mid-test.
    std::optional<engine::Connection> second =
        bus.addListener("adListener", [&](const engine::AppEvent& e) -> engine::AppEventAnswer {
            heard.push_back("second:" + e.params.value("type", ""));
            return false;  // a later answer never overrides an earlier one
        });
    auto other =
        bus.addListener("coreListener", [&](const engine::AppEvent&) -> engine::AppEventAnswer {
            heard.push_back("core");
            return std::nullopt;
        });

    EXPECT_EQ(bus.dispatch("adListener", "isVideoAvailable"), nlohmann::json(true));
    // The first listener passes on "show", so the second one's false is the answer, which differs
    // from no answer at all.
    EXPECT_EQ(bus.dispatch("adListener", "show", {{"type", "banner"}}), nlohmann::json(false));
    // Both listeners run even when the first has answered. "second:" has no type because that
    // dispatch carried no parameters.
    EXPECT_EQ(heard,
              (std::vector<std::string>{"isVideoAvailable", "second:", "show", "second:banner"}));

    second.reset();  // the connection going away removes the listener
    EXPECT_EQ(bus.listenerCount("adListener"), 1u);
    EXPECT_FALSE(bus.dispatch("hudListener", "disable"));  // nobody listens: no answer
}

TEST(EventBus, AListenerMayRemoveItselfWhileBeingCalled) {
    engine::EventBus bus;
    int calls = 0;
    engine::Connection self;
    // The callback captures self by reference, so self is filled in before the first dispatch uses
    // it.
    self = bus.addListener("x", [&](const engine::AppEvent&) -> engine::AppEventAnswer {
        ++calls;
        self.disconnect();
        return std::nullopt;
    });
    bus.dispatch("x", "");
    bus.dispatch("x", "");
    EXPECT_EQ(calls, 1);
}

}  // namespace
