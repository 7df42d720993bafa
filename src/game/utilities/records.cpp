#include "game/utilities/records.h"

#include <cmath>
#include <limits>

namespace game::records {

namespace {

const Json& emptyObject() {
    static const Json value = Json::object();
    return value;
}

const Json* find(const Json& table, std::string_view key) {
    if (!table.is_object()) return nullptr;
    const auto it = table.find(key);
    return it == table.end() ? nullptr : &*it;
}

// Makes table[key] an object (replacing anything else) and returns it.
Json& objectMember(Json& table, std::string_view key) {
    Json& value = table[std::string(key)];
    if (!value.is_object()) value = Json::object();
    return value;
}

void defaultNumber(Json& table, std::string_view key, double value) {
    const Json* current = find(table, key);
    if (!current || !current->is_number()) setNumber(table, key, value);
}

void defaultFlag(Json& table, std::string_view key, bool value) {
    const Json* current = find(table, key);
    if (!current || !current->is_boolean()) table[std::string(key)] = value;
}

void defaultBuckets(Json& scores) {
    for (const char* name : {"daily", "weekly", "monthly"}) {
        Json& bucket = objectMember(scores, name);
        for (auto& [key, value] : bucket.items())
            if (!value.is_number()) value = 0;
    }
}

}  // namespace

double number(const Json& table, std::string_view key, double fallback) {
    const Json* value = find(table, key);
    return value && value->is_number() ? value->get<double>() : fallback;
}

int64_t whole(const Json& table, std::string_view key, int64_t fallback) {
    const Json* value = find(table, key);
    if (!value || !value->is_number()) return fallback;
    if (value->is_number_integer()) return value->get<int64_t>();
    const double d = std::floor(value->get<double>());
    if (!std::isfinite(d) || std::fabs(d) > 9.0e18) return fallback;
    return static_cast<int64_t>(d);
}

bool flag(const Json& table, std::string_view key, bool fallback) {
    const Json* value = find(table, key);
    return value && value->is_boolean() ? value->get<bool>() : fallback;
}

std::string text(const Json& table, std::string_view key, std::string_view fallback) {
    const Json* value = find(table, key);
    return value && value->is_string() ? value->get<std::string>() : std::string(fallback);
}

const Json& member(const Json& table, std::string_view key) {
    const Json* value = find(table, key);
    return value && value->is_object() ? *value : emptyObject();
}

void setNumber(Json& table, std::string_view key, double value) {
    const bool whole =
        std::isfinite(value) && value == std::floor(value) && std::fabs(value) < 9.0e15;
    if (whole)
        table[std::string(key)] = static_cast<int64_t>(value);
    else
        table[std::string(key)] = value;
}

std::string generatedUserName(engine::Random& random) {
    return "Player" + std::to_string(random.random(50000, 1000000));
}

void applyStoreDefaults(Json& store, int64_t now, engine::Random& random) {
    if (!store.is_object()) store = Json::object();
    defaultNumber(store, "credits", 1000);
    defaultNumber(store, "timesplayed", 0);
    defaultNumber(store, "betAmount", 5);
    if (const Json* name = find(store, "username"); !name || !name->is_string())
        store["username"] = generatedUserName(random);
    if (const Json* avatar = find(store, "avatar");
        !avatar || !(avatar->is_string() || avatar->is_number()))
        store["avatar"] = "0";
    defaultNumber(store, "level", 1);
    defaultNumber(store, "videoPopupTimer", static_cast<double>(now + 60));
    defaultFlag(store, "soundeffects", true);
    defaultFlag(store, "notifications", true);
    defaultFlag(store, "specialeffects", true);

    Json& diamonds = objectMember(store, "diamonds");
    defaultNumber(diamonds, "totalDiamonds", 0);
    defaultNumber(diamonds, "doubleTime", 0);

    Json& stats = objectMember(store, "stats");
    defaultNumber(stats, "spins", 0);
    defaultNumber(stats, "highestRank", 0);
    if (const Json* history = find(stats, "rankHistory"); !history || !history->is_array())
        stats["rankHistory"] = Json::array();

    defaultBuckets(objectMember(store, "scores"));
}

void applyDeviceDefaults(Json& device, int64_t now, std::string_view deviceId) {
    if (!device.is_object()) device = Json::object();
    // The gift item is false or a text; anything else is no gift.
    if (const Json* gift = find(device, "giftType");
        !gift || !(gift->is_string() || *gift == false))
        device["giftType"] = false;
    defaultNumber(device, "doubleCredits", -1);
    defaultNumber(device, "bonusTimer", static_cast<double>(now + 10800));
    defaultNumber(device, "freeSpins", 0);
    defaultNumber(device, "minigameOddsIncrease", 0);
    if (const Json* id = find(device, "deviceID"); !id || !id->is_string())
        device["deviceID"] = std::string(deviceId);
}

ScoreKeys scoreKeys(const utility::CalendarTime& time) {
    const int day = time.yearDay - 1;
    return {std::to_string(day), std::to_string(day / 7), std::to_string(time.month)};
}

void ensureScoreBuckets(Json& store, const ScoreKeys& keys) {
    Json& scores = objectMember(store, "scores");
    defaultBuckets(scores);
    const std::pair<const char*, const std::string*> buckets[] = {
        {"daily", &keys.day}, {"weekly", &keys.week}, {"monthly", &keys.month}};
    for (const auto& [name, key] : buckets) {
        Json& bucket = scores[name];
        if (!bucket.contains(*key)) bucket[*key] = 0;
    }
}

void addScore(Json& store, double credits, const ScoreKeys& keys) {
    if (!std::isfinite(credits)) return;  // would be written as null and lose the balance
    if (!store.is_object()) store = Json::object();
    setNumber(store, "credits", number(store, "credits", 0) + credits);
    Json& scores = objectMember(store, "scores");
    const std::pair<const char*, const std::string*> buckets[] = {
        {"daily", &keys.day}, {"weekly", &keys.week}, {"monthly", &keys.month}};
    for (const auto& [name, key] : buckets) {
        Json& bucket = objectMember(scores, name);
        if (bucket.contains(*key)) {
            Json kept = Json::object();
            kept[*key] = bucket[*key];
            bucket = std::move(kept);
        } else {
            bucket[*key] = 0;
        }
        setNumber(bucket, *key, number(bucket, *key, 0) + credits);
    }
}

}  // namespace game::records
