/*
 * Answers from the system's calendar clock and zone rules.
 */
#include "engine/core/wall_clock.h"

#include <ctime>

namespace engine {

int64_t SystemWallClock::nowSeconds() const {
    return static_cast<int64_t>(std::time(nullptr));
}

int SystemWallClock::zoneOffsetSeconds() const {
    // The offset is taken for this moment, so daylight saving time is included.
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return static_cast<int>(local.tm_gmtoff);
}

}  // namespace engine
