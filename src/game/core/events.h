#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <typeindex>
#include <utility>

#include "engine/core/connection.h"

// The machine's typed events. Features above the machine (power-ups, gifts, menu, the server
// client, analytics, ads) subscribe to these instead of being called by the machine; each event
// is a plain struct, so a listener gets its fields checked by the compiler.
namespace game::core {

// A spin's reels have started (a paid spin after its bet was charged, or a free spin).
struct SpinStarted {
    int64_t spin = 0;  // the player's lifetime spin count, this spin included
    bool freeSpin = false;
    double bet = 0;
};

// Every column has come to rest; the visible grid is final.
struct ReelsStopped {
    int64_t spin = 0;
};

// `roundOver` has ended the spin and released the machine.
struct RoundOver {
    int64_t spin = 0;
    double won = 0;  // what the spin credited (0 for a losing spin)
};

// Credits moved: a bet (negative), a win or a grant.
struct CreditsChanged {
    double credits = 0;  // after the move
    double amount = 0;
    std::string kind;  // "bet", "win", "grant:<source>"
};

// The diamond bar raised the player's level.
struct LevelUp {
    int level = 0;
};

// An overlay was opened above the machine through the machine's overlay service.
struct OverlayShown {
    std::string name;
};

// The machine has nothing running: no spin, payout, minigame or overlay.
struct MachineAtRest {};

// The platform's system events, as the machine scene receives them.
struct AppStarted {};
struct AppSuspended {};
struct AppResumed {};
struct AppExiting {};
// The app was opened from outside (a tapped notification); data as the platform gave it.
struct AppOpened {
    nlohmann::json data;
};

// The splash overlay has gone (start-up hands over to the machine).
struct SplashHidden {};

// The spin button was held down for a second at rest (auto-spin starts); its release then
// does nothing more.
struct SpinButtonHeld {};
// The spin button was tapped. A listener that takes the tap (auto-spin stopping) sets
// *taken, and the HUD then starts no new spin; a running spin is still stopped at once.
struct SpinButtonTapped {
    bool* taken = nullptr;
};

// A synchronous typed event hub: listeners of a type are called in the order they subscribed.
// A subscription ends with its Connection, so a feature that keeps its connections unsubscribes
// by going away.
class Events {
  public:
    template <typename Event>
    [[nodiscard]] engine::Connection on(std::function<void(const Event&)> listener) {
        return list(typeid(Event)).add([listener = std::move(listener)](const std::any& event) {
            listener(*std::any_cast<const Event*>(event));
        });
    }

    template <typename Event>
    void emit(const Event& event) {
        auto found = lists_.find(typeid(Event));
        if (found == lists_.end()) return;
        const std::any payload = &event;
        // The list may gain or lose listeners while it is walked; keep it alive for the walk.
        std::shared_ptr<List> keep = found->second;
        keep->walk([&](const auto& fn) {
            fn(payload);
            return false;
        });
    }

  private:
    using List = engine::ListenerList<std::function<void(const std::any&)>>;
    List& list(std::type_index type) {
        auto& entry = lists_[type];
        if (!entry) entry = std::make_shared<List>();
        return *entry;
    }
    std::map<std::type_index, std::shared_ptr<List>> lists_;
};

}  // namespace game::core
