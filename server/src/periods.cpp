/*
 * Turns a moment into leaderboard period keys and a score into a coarse band number.
 * period_keys_at reads the calendar at UTC-8; stamped_bucket picks the key of one period and
 * passes it to stamp, which puts the year in front. score_band stands apart from these.
 */
#include "periods.h"

#include <bit>
#include <ctime>

namespace orvanti::server {

std::optional<Period> period_from_name(std::string_view name) {
    if (name == "alltime") return Period::alltime;
    if (name == "daily") return Period::daily;
    if (name == "weekly") return Period::weekly;
    if (name == "monthly") return Period::monthly;
    return std::nullopt;
}

const char* period_name(Period period) {
    switch (period) {
        case Period::alltime:
            return "alltime";
        case Period::daily:
            return "daily";
        case Period::weekly:
            return "weekly";
        case Period::monthly:
            return "monthly";
    }
    return "alltime";
}

PeriodKeys period_keys_at(int64_t epoch_seconds) {
    // Shifting by eight hours lets gmtime_r deliver UTC-8 fields: epoch 0 becomes 1969-12-31
    // 16:00, so year 1969, day 364, week 52, month 12.
    std::time_t t = static_cast<std::time_t>(epoch_seconds - 8 * 3600);
    std::tm tm{};
    gmtime_r(&t, &tm);
    PeriodKeys keys;
    keys.year = tm.tm_year + 1900;
    keys.day = tm.tm_yday;
    keys.week = tm.tm_yday / 7;
    keys.month = tm.tm_mon + 1;
    return keys;
}

int64_t stamp(Period period, int year, int key) {
    switch (period) {
        case Period::alltime:
            return 0;
        case Period::daily:
            // Day keys reach 365 and need three digits, as in 1969364; weeks and months fit in
            // two.
            return int64_t(year) * 1000 + key;
        case Period::weekly:
        case Period::monthly:
            return int64_t(year) * 100 + key;
    }
    return 0;
}

int64_t stamped_bucket(Period period, const PeriodKeys& keys) {
    switch (period) {
        case Period::alltime:
            return 0;
        case Period::daily:
            return stamp(period, keys.year, keys.day);
        case Period::weekly:
            return stamp(period, keys.year, keys.week);
        case Period::monthly:
            return stamp(period, keys.year, keys.month);
    }
    return 0;
}

namespace {

// Positive image for m >= 1: exponent and the five bits after the leading one.
int64_t magnitude_band(uint64_t m) {
    int e = std::bit_width(m) - 1;
    uint64_t mantissa = e >= 5 ? (m >> (e - 5)) & 31 : (m << (5 - e)) & 31;
    // For m = 100, e is 6 and the mantissa 18, giving 6 * 32 + 18 + 1 = 211. The added 1 keeps
    // score 0 at band 1, apart from score -1 at band -1.
    return int64_t(e) * 32 + int64_t(mantissa) + 1;
}

}  // namespace

int64_t score_band(int64_t score) {
    if (score >= 0) return magnitude_band(uint64_t(score) + 1);
    // -(score) fits in uint64 even for INT64_MIN.
    return -magnitude_band(uint64_t(-(score + 1)) + 1);
}

}  // namespace orvanti::server
