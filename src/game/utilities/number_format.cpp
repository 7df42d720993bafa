/*
 * Turns numbers into display text and back. The overloads that take text mostly read it with
 * parseNumber and pass the result to the numeric overload, each with its own fallback for a text
 * that holds no number; comma_value instead groups the digits of the text itself. Doubles become
 * text through numberText before they are grouped. No state is shared, so calls may come in any
 * order.
 */
#include "game/utilities/number_format.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace game::utility {

std::string numberText(double value) {
    // What printf writes for NaN and infinity varies between C libraries, so both are spelled out
    // here.
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.14g", value);
    return buffer;
}

std::optional<double> parseNumber(std::string_view text) {
    // strtod needs a terminating null, which a view does not promise.
    std::string copy(text);
    const char* begin = copy.c_str();
    while (std::isspace(static_cast<unsigned char>(*begin))) ++begin;
    if (*begin == '\0') return std::nullopt;
    char* end = nullptr;
    const double value = std::strtod(begin, &end);
    // The finite check turns away "inf", "nan" and overflow: strtod returns infinity for "1e999".
    if (end == begin || !std::isfinite(value)) return std::nullopt;
    while (std::isspace(static_cast<unsigned char>(*end))) ++end;
    if (*end != '\0') return std::nullopt;
    return value;
}

std::string comma_value(std::string_view amount) {
    size_t start = (!amount.empty() && amount[0] == '-') ? 1 : 0;
    size_t stop = start;
    while (stop < amount.size() && std::isdigit(static_cast<unsigned char>(amount[stop]))) ++stop;
    std::string out(amount.substr(0, start));
    const size_t digits = stop - start;
    // For "-1234567.89" start is 1 and digits is 7, so commas go in at i = 1 (6 digits left) and i
    // = 4 (3 left), giving "-1,234,567.89".
    for (size_t i = 0; i < digits; ++i) {
        if (i > 0 && (digits - i) % 3 == 0) out += ',';
        out += amount[start + i];
    }
    out += amount.substr(stop);
    return out;
}

std::string comma_value(double amount) {
    return comma_value(std::string_view(numberText(amount)));
}

std::string comma_value(std::optional<double> amount) {
    return amount ? comma_value(*amount) : std::string();
}

double round(double val, std::optional<int> decimal) {
    if (!decimal) return std::floor(val + 0.5);
    // A negative decimal rounds to tens or hundreds: 1234 with -2 is floor(12.34 + 0.5) / 0.01 =
    // 1200.
    const double scale = std::pow(10.0, *decimal);
    return std::floor(val * scale + 0.5) / scale;
}

double round(std::string_view val, std::optional<int> decimal) {
    const auto number = parseNumber(val);
    return number ? round(*number, decimal) : -1;
}

std::string number_format(double amount, int decimal) {
    // The whole part comes from the rounded amount so that a carry reaches it: 1.999 with 2
    // decimals has whole 2 and fraction 0, giving "2.00".
    const double whole = std::floor(std::fabs(round(amount, decimal)));
    std::string out = comma_value(whole);
    if (decimal > 0) {
        // The fraction as a count of 10^-d units: the same digits as the fraction's text
        // after its "0.", padded with zeros to d places.
        const double fraction = round(std::fabs(amount) - whole, decimal);
        const double units = std::max(0.0, std::floor(fraction * std::pow(10.0, decimal) + 0.5));
        std::string digits = numberText(units);
        // 1234.05 leaves 5 units, which must become "05" or it would read as five tenths.
        if (digits.size() < static_cast<size_t>(decimal))
            digits.insert(0, static_cast<size_t>(decimal) - digits.size(), '0');
        out += '.';
        out += digits;
    }
    return out;
}

std::string number_format(std::string_view amount, int decimal) {
    // A text that is not a number is shown as zero, "0.00" with two decimals.
    return number_format(parseNumber(amount).value_or(0.0), decimal);
}

std::string SecondsToClock(double seconds) {
    if (std::isnan(seconds) || seconds == 0) return "00:00";
    const double minutes = std::floor(seconds / 60);
    // 125.7 seconds give 2 minutes and floor(5.7) = 5, so "02:05"; flooring first keeps printf
    // from rounding 59.7 up to "60".
    const double rest = std::floor(seconds - 60 * minutes);
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%02.0f:%02.0f", minutes, rest);
    return buffer;
}

std::string SecondsToClock(std::string_view seconds) {
    const auto number = parseNumber(seconds);
    return number ? SecondsToClock(*number) : "00:00";
}

namespace math {
double round(double num, int idp) {
    // Unlike the overloads with an optional decimal, a negative idp is treated as 0 here.
    if (idp > 0) {
        const double scale = std::pow(10.0, idp);
        return std::floor(num * scale + 0.5) / scale;
    }
    return std::floor(num + 0.5);
}
}  // namespace math

}  // namespace game::utility
