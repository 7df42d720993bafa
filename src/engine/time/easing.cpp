/*
 * Computes the blend factors of tweens and looks curves up by name. ease() limits the progress to
 * 0..1 and evaluates the formula of the chosen curve; nothing is kept between calls.
 */
#include "engine/time/easing.h"

#include <cmath>
#include <numbers>
#include <utility>

namespace engine {

namespace {

// Four pieces of one parabola, which meet at height 1. Each later piece shifts t to its own lowest
// point and adds the height of that dip. For t = 0.5 the second piece applies: t becomes about
// -0.0455, and the result is 0.0156 + 0.75 = 0.7656.
double outBounce(double t) {
    constexpr double n = 7.5625, d = 2.75;
    if (t < 1 / d) return n * t * t;
    if (t < 2 / d) {
        t -= 1.5 / d;
        return n * t * t + 0.75;
    }
    if (t < 2.5 / d) {
        t -= 2.25 / d;
        return n * t * t + 0.9375;
    }
    t -= 2.625 / d;
    return n * t * t + 0.984375;
}

// Sets the size of the overshoot: inBack dips to about -0.1 near t = 0.42.
constexpr double kBack = 1.70158;

}  // namespace

double ease(Easing easing, double t) {
    using std::numbers::pi;
    if (t <= 0) t = 0;
    if (t >= 1) t = 1;
    switch (easing) {
        case Easing::linear:
            return t;
        case Easing::inSine:
            return 1 - std::cos(t * pi / 2);
        case Easing::outSine:
            return std::sin(t * pi / 2);
        case Easing::inOutSine:
            return -(std::cos(pi * t) - 1) / 2;
        case Easing::inQuad:
            return t * t;
        case Easing::outQuad:
            return 1 - (1 - t) * (1 - t);
        case Easing::inOutQuad:
            // The halves meet at 0.5; t = 0.75 gives 1 - 0.25 / 2 = 0.875.
            return t < 0.5 ? 2 * t * t : 1 - std::pow(-2 * t + 2, 2) / 2;
        case Easing::outBounce:
            return outBounce(t);
        case Easing::inBack:
            return (kBack + 1) * t * t * t - kBack * t * t;
        case Easing::outBack: {
            const double u = t - 1;
            return 1 + (kBack + 1) * u * u * u + kBack * u * u;
        }
        case Easing::inOutBack: {
            // Both halves give 0.5 at t = 0.5, whatever the value of c.
            constexpr double c = kBack * 1.525;
            return t < 0.5 ? (std::pow(2 * t, 2) * ((c + 1) * 2 * t - c)) / 2
                           : (std::pow(2 * t - 2, 2) * ((c + 1) * (t * 2 - 2) + c) + 2) / 2;
        }
        case Easing::continuousLoop:
            // 0.25 gives 0.5, 0.5 gives 1 and 1 gives 0, so a finished pass leaves the start
            // value.
            return t < 0.5 ? 2 * t : 2 - 2 * t;
    }
    // Reached only by a value outside the enumerators, which then acts as linear.
    return t;
}

std::optional<Easing> easingFromName(std::string_view name) {
    static constexpr std::pair<std::string_view, Easing> kNames[] = {
        {"linear", Easing::linear},       {"inSine", Easing::inSine},
        {"outSine", Easing::outSine},     {"inOutSine", Easing::inOutSine},
        {"inQuad", Easing::inQuad},       {"outQuad", Easing::outQuad},
        {"inOutQuad", Easing::inOutQuad}, {"outBounce", Easing::outBounce},
        {"inBack", Easing::inBack},       {"outBack", Easing::outBack},
        {"inOutBack", Easing::inOutBack}, {"continuousLoop", Easing::continuousLoop},
    };
    // The comparison is exact, including case: "OutSine" is not found.
    for (const auto& [n, e] : kNames)
        if (n == name) return e;
    return std::nullopt;
}

}  // namespace engine
