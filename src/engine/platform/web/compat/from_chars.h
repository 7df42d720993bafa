// std::from_chars of floating-point numbers for a standard library that has only the integer
// ones (Emscripten 3.1.6's libc++ 14). strtod in the C locale reads the same numbers; what it
// takes beyond them (leading spaces, a '+', hexadecimal) is refused here as from_chars does.
#pragma once

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <string>
#include <system_error>

#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 17000
namespace std {

namespace orvanti_compat {
template <typename T>
inline from_chars_result parseFloating(const char* first, const char* last, T& value) {
    const char* digits = first != last && *first == '-' ? first + 1 : first;
    if (digits == last || *digits == ' ' || *digits == '+' || *digits == '\t' || *digits == '\n')
        return {first, errc::invalid_argument};
    std::string text(first, last);
    if (digits + 1 < last && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X'))
        text.resize(static_cast<size_t>(digits - first) + 1);  // "0x..." reads as 0
    char* end = nullptr;
    errno = 0;
    const long double parsed = std::strtold(text.c_str(), &end);
    if (end == text.c_str()) return {first, errc::invalid_argument};
    const char* stop = first + (end - text.c_str());
    if (errno == ERANGE) return {stop, errc::result_out_of_range};
    value = static_cast<T>(parsed);
    return {stop, errc{}};
}
}  // namespace orvanti_compat

inline from_chars_result from_chars(const char* first, const char* last, double& value,
                                    chars_format = chars_format::general) {
    return orvanti_compat::parseFloating(first, last, value);
}
inline from_chars_result from_chars(const char* first, const char* last, float& value,
                                    chars_format = chars_format::general) {
    return orvanti_compat::parseFloating(first, last, value);
}

}  // namespace std
#endif
