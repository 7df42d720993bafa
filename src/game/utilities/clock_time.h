#pragma once

#include <cstdint>

#include "engine/core/wall_clock.h"

namespace game::utility {

// Calendar fields of a moment in some zone.
struct CalendarTime {
    int year = 1970;
    int month = 1;  // 1..12
    int day = 1;    // 1..31
    int hour = 0;
    int minute = 0;
    int second = 0;
    int yearDay = 1;  // day of the year, 1..366
    int weekday = 5;  // 1 = Sunday .. 7 = Saturday
};

// Calendar fields of epoch seconds shifted by an offset from UTC (no daylight saving).
CalendarTime calendarAt(int64_t epochSeconds, int offsetSeconds);

// The device's local date and time.
CalendarTime localTime(const engine::WallClock& clock);

// The reference clock: the present moment in the fixed zone UTC-8, whatever the device's own
// zone. Player scores are bucketed by it so every player shares the same day.
CalendarTime getTimezoneTime(const engine::WallClock& clock);

}  // namespace game::utility
