#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

// The three timed boosts and their end times on the wall clock, kept in the records, and the
// values power-up items carry. Values and end times from records, machine files or callers
// are checked here: whole, positive, capped, sums saturate.
namespace game::core::powerups {

using Json = nlohmann::ordered_json;

enum class Boost { doubleDiamonds, doubleCredits, minigameOdds };

std::optional<Boost> boostNamed(std::string_view name);
const char* boostName(Boost boost);

// What one grant may give, and how far ahead an end time may lie. A device clock set back
// cannot make a boost run longer than a day from now.
inline constexpr int64_t kMaxBoostSeconds = 86400;
inline constexpr int64_t kMaxCredits = 1'000'000;
inline constexpr int64_t kMaxFreeSpins = 500;

// A whole number above 0, given as a number or as a text of decimal digits only; capped at
// cap. Anything else ("abc", -5, "0x14", "1e1", 2.5, true) gives nothing.
std::optional<int64_t> itemValue(const Json& value, int64_t cap);

// The stored end time of a boost.
int64_t boostEnd(Boost boost);
void setBoostEnd(Boost boost, int64_t end);
bool boostRunning(Boost boost, int64_t now);

// The end after a grant of seconds: a running boost is extended (minigame odds are replaced),
// an expired one starts now. Never more than kMaxBoostSeconds ahead of now.
int64_t grantedEnd(Boost boost, int64_t end, int64_t now, int64_t seconds);

// An end time no further than kMaxBoostSeconds ahead of now.
int64_t clampedEnd(int64_t end, int64_t now);

// Brings every stored end time within reach of now (after the clock was set back, or a record
// holding year-3000 values). True when something changed.
bool normaliseBoostEnds(int64_t now);

}  // namespace game::core::powerups
