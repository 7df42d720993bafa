/*
 * Keeps a spin's phase moving forward and ties its timers to one shared token, which end() drops
 * to stop them together.
 */
#include "game/core/round/round.h"

namespace game::core {

const char* phaseName(RoundPhase phase) {
    switch (phase) {
        case RoundPhase::spinning:
            return "spinning";
        case RoundPhase::stopping:
            return "stopping";
        case RoundPhase::resolving:
            return "resolving";
        case RoundPhase::presenting:
            return "presenting";
        case RoundPhase::features:
            return "features";
        case RoundPhase::over:
            return "over";
    }
    return "";
}

int cancelStopTimers(StopTimers& stops) {
    int pending = 0;
    for (const engine::TimerHandle& timer : stops) {
        // Read before cancel(), so the count shows the timers as they stood.
        if (timer.pending()) ++pending;
        timer.cancel();
    }
    stops.clear();
    return pending;
}

// A negative column count would become a huge vector size in the casts.
Round::Round(int64_t spin, bool freeSpin, int columns, RoundPhase start)
    : scattersByColumn(static_cast<size_t>(columns), 0),
      rested(static_cast<size_t>(columns), false),
      spin_(spin),
      freeSpin_(freeSpin),
      phase_(start) {}

Round::~Round() {
    end();
}

void Round::enter(RoundPhase phase) {
    // Relies on the enum's order: enter(stopping) during features compares 1 with 4 and is
    // ignored.
    if (static_cast<int>(phase) > static_cast<int>(phase_)) phase_ = phase;
}

engine::TimerOptions Round::timers() const {
    engine::TimerOptions options;
    if (alive_) {
        options.withOwner(alive_);
    } else {
        // Owned, but with no owner set, so it counts as already gone.
        options.hasOwner = true;  // over: the timer never fires
    }
    return options;
}

void Round::end() {
    phase_ = RoundPhase::over;
    // Harmless when repeated, as the destructor does after an explicit end().
    alive_.reset();
}

}  // namespace game::core
