#pragma once

#include <compare>
#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>

namespace game {

// An amount of play credits, held as a whole number of thousandths.
//
// Credits used to be binary floating point, and a balance built from bets and pay-table
// multiples such as 0.2 and 0.4 drifted (3.0000000000000004, wins of 336.00000000000006 in the
// saved score buckets). Thousandths are exact for every bet and pay-table value the machines
// use (whole bets, multipliers in tenths), sums and differences stay exact, and an int64 still
// holds balances up to nine thousand billion credits. The records keep credits as plain JSON
// numbers: an amount converts to the nearest double, which prints back as the same short
// decimal ("3.2", "336", "-5").
class Credits {
  public:
    static constexpr int64_t kScale = 1000;
    // The largest amount (four million billion credits); anything beyond saturates here, so
    // adding to a huge balance never wraps around.
    static constexpr int64_t kMaxUnits = 4'000'000'000'000'000'000;

    constexpr Credits() = default;
    template <std::integral T>
    constexpr explicit Credits(T whole) : units_(saturate(static_cast<long double>(whole))) {}
    Credits(double) = delete;  // say fromDouble: a double is rounded, never truncated

    static constexpr Credits fromUnits(int64_t units) {
        Credits c;
        c.units_ = clampUnits(units);
        return c;
    }
    // The nearest thousandth of a computed amount (a win from the pay table, a prize). A NaN
    // is zero; infinities saturate.
    static Credits fromDouble(double value);

    constexpr int64_t units() const { return units_; }
    double toDouble() const { return static_cast<double>(units_) / kScale; }
    // Plain decimal, no exponent, no trailing zeros: "1000", "-5", "0.4", "336.125".
    std::string text() const;
    constexpr bool isWhole() const { return units_ % kScale == 0; }

    constexpr Credits operator-() const { return fromUnits(-units_); }
    friend constexpr Credits operator+(Credits a, Credits b) {
        return fromUnits(add(a.units_, b.units_));
    }
    friend constexpr Credits operator-(Credits a, Credits b) { return a + -b; }
    constexpr Credits& operator+=(Credits b) { return *this = *this + b; }
    constexpr Credits& operator-=(Credits b) { return *this = *this - b; }
    friend constexpr auto operator<=>(Credits, Credits) = default;

  private:
    static constexpr int64_t clampUnits(int64_t units) {
        return units > kMaxUnits ? kMaxUnits : units < -kMaxUnits ? -kMaxUnits : units;
    }
    static constexpr int64_t saturate(long double whole) {
        const long double units = whole * kScale;
        if (units >= static_cast<long double>(kMaxUnits)) return kMaxUnits;
        if (units <= -static_cast<long double>(kMaxUnits)) return -kMaxUnits;
        return static_cast<int64_t>(units);
    }
    static constexpr int64_t add(int64_t a, int64_t b) {
        // Both lie within kMaxUnits, so the sum fits an int64 before it is clamped.
        return a + b;
    }

    int64_t units_ = 0;
};

}  // namespace game
