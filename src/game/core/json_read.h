#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

// Small typed reads of machine-file members: a missing member or one of the wrong type gives
// the default, so a malformed file never throws.
namespace game::core::json_read {

using Json = nlohmann::ordered_json;

// The member, or null when json is not an object or lacks it.
inline const Json& member(const Json& json, std::string_view key) {
    static const Json none;
    if (!json.is_object()) return none;
    auto it = json.find(key);
    return it == json.end() ? none : *it;
}

// The member when it is a list, else an empty list.
inline const Json& list(const Json& json, std::string_view key) {
    static const Json empty = Json::array();
    const Json& value = member(json, key);
    return value.is_array() ? value : empty;
}

// Data flags count when present and not false (null counts as absent).
inline bool truthy(const Json& value) {
    if (value.is_null()) return false;
    if (value.is_boolean()) return value.get<bool>();
    return true;
}

inline bool flag(const Json& json, std::string_view key) {
    return truthy(member(json, key));
}

inline double number(const Json& json, std::string_view key, double fallback) {
    const Json& value = member(json, key);
    return value.is_number() ? value.get<double>() : fallback;
}

inline std::string text(const Json& json, std::string_view key, std::string fallback = {}) {
    const Json& value = member(json, key);
    return value.is_string() ? value.get<std::string>() : fallback;
}

// Walks a HUD layout file (textfields.json, buttons.json): a collection, object or array, of
// entries. Entries without numeric `x` and `y`, or without a true `enabled`, are skipped; every
// other entry goes to build(entry), which returns false when it cannot be built. Returns false
// when the file or an entry is malformed; the walk stops there, keeping what came before.
template <class Build>
bool forEachPlacedEntry(const Json& file, Build&& build) {
    if (!file.is_object() && !file.is_array()) return false;
    for (const Json& item : file) {
        if (!item.is_object()) return false;
        if (!member(item, "x").is_number() || !member(item, "y").is_number()) continue;
        const Json& enabled = member(item, "enabled");
        if (!enabled.is_boolean() || !enabled.get<bool>()) continue;
        if (!build(item)) return false;
    }
    return true;
}

// A whole number from a JSON number; fractions are cut towards zero and huge values clamped,
// so a designer's 2.0 still reads as 2 and nothing overflows.
inline int wholeNumber(const Json& value, int fallback) {
    if (!value.is_number()) return fallback;
    if (value.is_number_unsigned()) {
        const auto wide = value.get<unsigned long long>();
        return wide > 1'000'000'000ULL ? 1'000'000'000 : static_cast<int>(wide);
    }
    if (value.is_number_integer()) {
        const auto wide = value.get<long long>();
        if (wide > 1'000'000'000LL) return 1'000'000'000;
        if (wide < -1'000'000'000LL) return -1'000'000'000;
        return static_cast<int>(wide);
    }
    const double d = value.get<double>();
    if (!(d == d)) return fallback;
    if (d > 1e9) return 1'000'000'000;
    if (d < -1e9) return -1'000'000'000;
    return static_cast<int>(d);
}

inline int wholeNumber(const Json& json, std::string_view key, int fallback) {
    return wholeNumber(member(json, key), fallback);
}

}  // namespace game::core::json_read
