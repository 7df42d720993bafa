/*
 * Rounds computed amounts to whole thousandths and prints them back with integer arithmetic alone,
 * so the text shows no binary fraction noise.
 */
#include "game/core/wallet/credits.h"

#include <cmath>
#include <cstdlib>

namespace game {

Credits Credits::fromDouble(double value) {
    if (std::isnan(value)) return Credits();
    const double units = std::round(value * kScale);
    // The limits are checked while the value is still a double, because casting one outside the
    // int64 range is undefined.
    if (units >= static_cast<double>(kMaxUnits)) return fromUnits(kMaxUnits);
    if (units <= -static_cast<double>(kMaxUnits)) return fromUnits(-kMaxUnits);
    return fromUnits(static_cast<int64_t>(units));
}

std::string Credits::text() const {
    const bool negative = units_ < 0;
    const uint64_t magnitude =
        negative ? static_cast<uint64_t>(-units_) : static_cast<uint64_t>(units_);
    std::string out = negative ? "-" : "";
    out += std::to_string(magnitude / kScale);
    uint64_t fraction = magnitude % kScale;
    if (fraction != 0) {
        std::string digits = std::to_string(fraction);
        // Leading zeros lost by to_string are put back: 50 thousandths becomes "050", then "05"
        // once trimmed, giving "0.05" and not "0.5".
        digits.insert(0, 3 - digits.size(), '0');
        while (digits.back() == '0') digits.pop_back();
        out += '.';
        out += digits;
    }
    return out;
}

}  // namespace game
