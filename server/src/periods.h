#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace orvanti::server {

// The four boards. The client keys its daily, weekly and monthly buckets by the wall clock of the
// fixed zone UTC-8 without a year; the server stamps each key with that clock's year, so a key is
// only ever compared with the current one of the same year.
enum class Period : int { alltime = 0, daily = 1, weekly = 2, monthly = 3 };
constexpr int kPeriodCount = 4;

std::optional<Period> period_from_name(std::string_view name);
const char* period_name(Period period);

struct PeriodKeys {
    int year = 0;
    int day = 0;    // day of the year minus one, 0..365
    int week = 0;   // day / 7, 0..52
    int month = 0;  // 1..12
};

// Keys of the reference clock (UTC-8) at the given epoch second.
PeriodKeys period_keys_at(int64_t epoch_seconds);

// The stored bucket key of a period: 0 for alltime, the client's key stamped with the year.
int64_t stamped_bucket(Period period, const PeriodKeys& keys);
int64_t stamp(Period period, int year, int key);

// Rank band of a score: a monotone, coarse image of the score (about 3 % wide), so the number of
// scores above a given one is a sum over a few hundred band counters plus a short index range.
int64_t score_band(int64_t score);

}  // namespace orvanti::server
