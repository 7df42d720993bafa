#pragma once

#include <optional>
#include <string_view>

namespace engine {

// Easing curves of tweens: progress t in [0, 1] to a blend factor (0 at the start value, 1 at
// the end value; overshooting curves leave [0, 1] on the way).
enum class Easing {
    linear,
    inSine,
    outSine,
    inOutSine,
    inQuad,
    outQuad,
    inOutQuad,
    outBounce,
    inBack,
    outBack,
    inOutBack,       // overshoots on both sides
    continuousLoop,  // there and back: reaches the end value half-way and returns to the start
};

double ease(Easing easing, double t);

// "outSine" -> Easing::outSine; nullopt for an unknown name.
std::optional<Easing> easingFromName(std::string_view name);

}  // namespace engine
