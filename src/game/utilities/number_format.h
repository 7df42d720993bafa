#pragma once

#include <concepts>
#include <optional>
#include <string>
#include <string_view>

namespace game::utility {

// A number's text form as the game writes it everywhere: whole numbers without a decimal
// point, others with up to 14 significant digits ("%.14g").
std::string numberText(double value);

// A number read from a text that holds one (leading/trailing blanks allowed, "0x" hex too);
// nullopt otherwise.
std::optional<double> parseNumber(std::string_view text);

// Commas in the leading run of digits (after an optional minus), every three from the right;
// what follows the run (a decimal part) is left as it is. "" for an absent amount.
std::string comma_value(std::string_view amount);
std::string comma_value(double amount);
std::string comma_value(std::optional<double> amount);
template <std::integral T>
std::string comma_value(T amount) {
    return comma_value(std::string_view(std::to_string(amount)));
}
inline std::string comma_value(const char* amount) {
    return amount ? comma_value(std::string_view(amount)) : std::string();
}

// Halves go up: floor(val * 10^d + 0.5) / 10^d. A text that is not a number gives -1.
double round(double val, std::optional<int> decimal = std::nullopt);
double round(std::string_view val, std::optional<int> decimal = std::nullopt);

// Credit amounts on screen: comma-grouped whole part, d decimals (default 2), sign dropped.
std::string number_format(double amount, int decimal = 2);
std::string number_format(std::string_view amount, int decimal = 2);

// Seconds as "MM:SS"; minutes are not wrapped into hours (3600 gives "60:00"). Zero or
// not a number gives "00:00".
std::string SecondsToClock(double seconds);
std::string SecondsToClock(std::string_view seconds);

namespace math {
// With idp > 0 rounds to idp decimals, otherwise to a whole number; halves go up.
double round(double num, int idp = 0);
}  // namespace math

}  // namespace game::utility
