#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "engine/core/random.h"
#include "game/utilities/clock_time.h"

namespace game::records {

using Json = nlohmann::ordered_json;

inline constexpr std::string_view kStoreFile = "gamestore.json";
inline constexpr std::string_view kDeviceFile = "devicestore.json";

// Typed reads of record members: a member that is absent or of the wrong type reads as the
// fallback, so a damaged field never throws.
double number(const Json& table, std::string_view key, double fallback = 0);
int64_t whole(const Json& table, std::string_view key, int64_t fallback = 0);
bool flag(const Json& table, std::string_view key, bool fallback = false);
std::string text(const Json& table, std::string_view key, std::string_view fallback = {});
// A member object, or an empty one.
const Json& member(const Json& table, std::string_view key);

// Stores a number as a whole number when it is one, so records stay free of "1000.0".
void setNumber(Json& table, std::string_view key, double value);

// A fresh player name: "Player" and a whole number from 50000 to 1000000.
std::string generatedUserName(engine::Random& random);

// Fills every missing or wrongly typed field of the player record with its default, in the
// record's field order. A stored false of the three settings stays false. Members this
// version does not know are kept as they are.
void applyStoreDefaults(Json& store, int64_t now, engine::Random& random);

// The same for the device record; a missing device id takes deviceId.
void applyDeviceDefaults(Json& device, int64_t now, std::string_view deviceId);

// The keys of the three score buckets: day of the year minus one, that divided by 7, month.
struct ScoreKeys {
    std::string day;
    std::string week;
    std::string month;
};
ScoreKeys scoreKeys(const utility::CalendarTime& time);

// Start-up: the current bucket keys exist (value 0 when new); other keys are left alone.
void ensureScoreBuckets(Json& store, const ScoreKeys& keys);

// A bet (negative) or a credited win: adds to the credits and to the current day, week and
// month buckets. A bucket whose current key exists loses its other keys; a new current key
// starts at 0 and the old keys go at the next call.
void addScore(Json& store, double credits, const ScoreKeys& keys);

}  // namespace game::records
