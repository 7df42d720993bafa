/*
 * Shifts epoch seconds by a zone offset and splits the sum with plain UTC calendar arithmetic, so
 * no time zone database is consulted.
 */
#include "game/utilities/clock_time.h"

#include <chrono>

namespace game::utility {

namespace {
constexpr int kReferenceOffsetSeconds = -8 * 3600;
}

CalendarTime calendarAt(int64_t epochSeconds, int offsetSeconds) {
    using namespace std::chrono;
    const sys_seconds moment{seconds{epochSeconds + offsetSeconds}};
    // floor rounds towards the past, so moments before 1970 split correctly too: -1 gives
    // 1969-12-31 23:59:59.
    const sys_days day = floor<days>(moment);
    const year_month_day date{day};
    const hh_mm_ss clock{moment - day};
    const sys_days newYear{date.year() / January / 1};

    CalendarTime out;
    out.year = static_cast<int>(date.year());
    out.month = static_cast<int>(static_cast<unsigned>(date.month()));
    out.day = static_cast<int>(static_cast<unsigned>(date.day()));
    out.hour = static_cast<int>(clock.hours().count());
    out.minute = static_cast<int>(clock.minutes().count());
    out.second = static_cast<int>(clock.seconds().count());
    // 1 January lies 0 days after newYear, hence the + 1. In the next line c_encoding counts
    // Sunday as 0, so Sunday becomes 1.
    out.yearDay = static_cast<int>((day - newYear).count()) + 1;
    out.weekday = static_cast<int>(weekday{day}.c_encoding()) + 1;
    return out;
}

CalendarTime localTime(const engine::WallClock& clock) {
    return calendarAt(clock.nowSeconds(), clock.zoneOffsetSeconds());
}

CalendarTime getTimezoneTime(const engine::WallClock& clock) {
    // Going through the device's offset would cancel out; the fixed zone is all that counts.
    return calendarAt(clock.nowSeconds(), kReferenceOffsetSeconds);
}

}  // namespace game::utility
