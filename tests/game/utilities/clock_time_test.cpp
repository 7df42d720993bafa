/*
 * Checks how a count of UTC seconds becomes calendar fields, both in the device's zone and in the
 * fixed reference zone. Manual clocks supply the time and the offset, so the results do not depend
 * on the computer running the tests.
 */
#include "game/utilities/clock_time.h"

#include <gtest/gtest.h>

#include "engine/core/wall_clock.h"

namespace game::utility {
namespace {

// 2 March 2024 00:10 in UTC+5:30 is 1 March 18:40 UTC.
constexpr int64_t kMarch1At1840Utc = 1709251200 + 18 * 3600 + 40 * 60;

struct ZoneCase {
    int offsetSeconds;
    int localDay, localHour, localMinute;
};

TEST(TimezoneTime, ReferenceClockIgnoresTheDeviceZone) {
    const ZoneCase cases[] = {
        {5 * 3600 + 1800, 2, 0, 10},  // UTC+5:30, the zone of the example
        {0, 1, 18, 40},
        {-8 * 3600, 1, 10, 40},
        {-(9 * 3600 + 1800), 1, 9, 10},
    };
    for (const auto& c : cases) {
        const engine::ManualWallClock clock(kMarch1At1840Utc, c.offsetSeconds);
        const CalendarTime local = localTime(clock);
        EXPECT_EQ(local.day, c.localDay);
        EXPECT_EQ(local.hour, c.localHour);
        EXPECT_EQ(local.minute, c.localMinute);

        // The reference clock is eight hours behind UTC, so 18:40 becomes 10:40 whatever the
        // device's offset.
        const CalendarTime ref = getTimezoneTime(clock);
        EXPECT_EQ(ref.year, 2024);
        EXPECT_EQ(ref.month, 3);
        EXPECT_EQ(ref.day, 1);
        EXPECT_EQ(ref.hour, 10);
        EXPECT_EQ(ref.minute, 40);
        // 31 days of January, 29 of February and one of March make 61. Days of the year and
        // weekdays count from 1, with Sunday as the first weekday.
        EXPECT_EQ(ref.yearDay, 61);  // 2024 is a leap year
        EXPECT_EQ(ref.weekday, 6);   // a Friday
    }
}

TEST(TimezoneTime, NewYearAndLeapDay) {
    const CalendarTime newYear = calendarAt(1704067200, 0);  // 2024-01-01 00:00 UTC
    EXPECT_EQ(newYear.yearDay, 1);
    EXPECT_EQ(newYear.weekday, 2);                           // Monday
    const CalendarTime lastDay = calendarAt(1735689599, 0);  // 2024-12-31 23:59:59
    EXPECT_EQ(lastDay.yearDay, 366);
    EXPECT_EQ(lastDay.second, 59);
    // One second before the epoch must round down to the previous day; rounding towards zero would
    // land in 1970.
    const CalendarTime beforeEpoch = calendarAt(-1, 0);
    EXPECT_EQ(beforeEpoch.year, 1969);
    EXPECT_EQ(beforeEpoch.hour, 23);
}

}  // namespace
}  // namespace game::utility
