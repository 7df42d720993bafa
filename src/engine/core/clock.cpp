/*
 * Turns the steady clock's distance from the start point into fractional milliseconds.
 */
#include "engine/core/clock.h"

namespace engine {

double RealClock::nowMs() const {
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now() - start_).count();
}

}  // namespace engine
