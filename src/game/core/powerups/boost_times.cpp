/*
 * Turns loosely typed item values into capped whole numbers and keeps each boost's end time in the
 * shared globals. Reads and writes of an end both go through one lookup from boost to record
 * field. Granting only computes a new end from the values passed in; it takes effect once the
 * caller stores it with the setter.
 */
#include "game/core/powerups/boost_times.h"

#include <algorithm>

#include "game/app/globals.h"
#include "game/utilities/records.h"

namespace game::core::powerups {

namespace {

constexpr Boost kBoosts[] = {Boost::doubleDiamonds, Boost::doubleCredits, Boost::minigameOdds};

// The record field that holds a boost's end, and its default.
struct Place {
    int64_t* field;
    int64_t fallback;
};

// Points into the live globals, so writing through the field changes the record itself.
Place place(Boost boost) {
    Globals& g = globals();
    switch (boost) {
        case Boost::doubleDiamonds:
            return {&g.storeTable.diamonds.doubleTime, 0};
        case Boost::doubleCredits:
            return {&g.deviceTable.doubleCredits, records::kNoBoost};
        case Boost::minigameOdds:
            break;
    }
    return {&g.deviceTable.minigameOddsIncrease, 0};
}

// The room left is tested before adding, because signed overflow is undefined in C++.
int64_t saturatingAdd(int64_t a, int64_t b) {
    if (b > 0 && a > INT64_MAX - b) return INT64_MAX;
    return a + b;
}

}  // namespace

std::optional<Boost> boostNamed(std::string_view name) {
    if (name == "doubleDiamonds") return Boost::doubleDiamonds;
    if (name == "doubleCredits") return Boost::doubleCredits;
    if (name == "minigameOdds") return Boost::minigameOdds;
    return std::nullopt;
}

const char* boostName(Boost boost) {
    switch (boost) {
        case Boost::doubleDiamonds:
            return "doubleDiamonds";
        case Boost::doubleCredits:
            return "doubleCredits";
        case Boost::minigameOdds:
            return "minigameOdds";
    }
    return "";
}

std::optional<int64_t> itemValue(const Json& value, int64_t cap) {
    double number = 0;
    if (value.is_number_integer() || value.is_number_unsigned()) {
        // The JSON library counts unsigned values as integers too, so they are read as uint64_t
        // here; one above INT64_MAX is capped instead of turning negative.
        if (value.is_number_unsigned()) {
            const auto u = value.get<uint64_t>();
            return u == 0 ? std::nullopt : std::optional<int64_t>(std::min<uint64_t>(u, cap));
        }
        const auto i = value.get<int64_t>();
        return i <= 0 ? std::nullopt : std::optional<int64_t>(std::min(i, cap));
    }
    if (value.is_number_float()) {
        number = value.get<double>();
        if (!std::isfinite(number) || number <= 0 || number != std::floor(number))
            return std::nullopt;
        // Compared before the cast, since converting a double outside the int64_t range is
        // undefined.
        return number >= static_cast<double>(cap) ? cap : static_cast<int64_t>(number);
    }
    if (!value.is_string()) return std::nullopt;
    const std::string text = value.get<std::string>();
    // Eighteen digits always fit int64_t, so std::stoll below cannot throw. Leading zeros count
    // towards the length.
    if (text.empty() || text.size() > 18 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    const int64_t parsed = std::stoll(text);
    return parsed <= 0 ? std::nullopt : std::optional<int64_t>(std::min(parsed, cap));
}

int64_t boostEnd(Boost boost) {
    return *place(boost).field;
}

void setBoostEnd(Boost boost, int64_t end) {
    *place(boost).field = end;
}

// An end equal to now already counts as over.
bool boostRunning(Boost boost, int64_t now) {
    return boostEnd(boost) > now;
}

int64_t clampedEnd(int64_t end, int64_t now) {
    return std::min(end, saturatingAdd(now, kMaxBoostSeconds));
}

// With now 1000, end 1600 and 300 seconds, doubleCredits ends at 1900 but minigameOdds at 1300.
// Negative seconds count as 0.
int64_t grantedEnd(Boost boost, int64_t end, int64_t now, int64_t seconds) {
    const bool extend = boost != Boost::minigameOdds && end > now;
    return clampedEnd(saturatingAdd(extend ? end : now, std::max<int64_t>(0, seconds)), now);
}

// Ends already past stay as they are; only those too far ahead are rewritten.
bool normaliseBoostEnds(int64_t now) {
    bool changed = false;
    for (Boost boost : kBoosts) {
        const int64_t end = boostEnd(boost);
        const int64_t clamped = clampedEnd(end, now);
        if (clamped != end) {
            setBoostEnd(boost, clamped);
            changed = true;
        }
    }
    return changed;
}

}  // namespace game::core::powerups
