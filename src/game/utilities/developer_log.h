#pragma once

#include <concepts>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "game/utilities/number_format.h"

namespace game::utility {

// The developer log. It writes only in debug mode or once the Tab key switched on
// `debugTester`; every line starts with the caller's file (without extension) and line,
// "core(12): ". Values of secret settings are masked in every line.

// True while the developer log writes.
bool logEnabled();

// The "file(line): " prefix for a caller.
std::string logPrefix(const std::source_location& where);

// Writes one finished line (prefix included) to the log output, secrets masked.
void writeLogLine(std::string_view line);

// Also hands every written line, already masked, to listener (the on-screen log); it may be
// called on any thread that logs. An empty function stops it.
void setLogListener(std::function<void(std::string_view)> listener);

// A table tree for print: one entry a line, nested tables indented by a tab a level.
std::string dumpTable(const nlohmann::ordered_json& table);
std::string dumpTable(const nlohmann::json& table);

// The text of one print argument: tables as dumps, absent values as "nil".
inline std::string logText(const nlohmann::ordered_json& value) {
    if (value.is_object() || value.is_array()) return dumpTable(value);
    if (value.is_null()) return "nil";
    if (value.is_string()) return value.get<std::string>();
    return value.dump();
}
inline std::string logText(const nlohmann::json& value) {
    return logText(nlohmann::ordered_json::parse(value.dump()));
}
inline std::string logText(std::string_view text) {
    return std::string(text);
}
inline std::string logText(const std::string& text) {
    return text;
}
inline std::string logText(const char* text) {
    return text ? text : "nil";
}
inline std::string logText(std::nullptr_t) {
    return "nil";
}
inline std::string logText(std::nullopt_t) {
    return "nil";
}
inline std::string logText(bool value) {
    return value ? "true" : "false";
}
template <typename T>
requires(std::integral<T> && !std::same_as<T, bool>) std::string logText(T value) {
    return std::to_string(value);
}
template <std::floating_point T>
std::string logText(T value) {
    return numberText(static_cast<double>(value));
}
template <typename T>
std::string logText(const std::optional<T>& value) {
    return value ? logText(*value) : "nil";
}

template <typename... Args>
std::string joinLogTexts(const Args&... args) {
    std::string line;
    bool first = true;
    auto add = [&](std::string text) {
        if (!first) line.push_back('\t');
        line.append(text);
        first = false;
    };
    (add(logText(args)), ...);
    return line;
}

// The first argument of print and printDebug, which also records where the call came from.
// The value is rendered only when the line is written, so a disabled log costs nothing.
class LogFirst {
  public:
    template <typename T>
    LogFirst(const T& value, const std::source_location& where = std::source_location::current())
        : value_(&value), render_(&renderAs<T>), where_(where) {}
    std::string text() const { return render_(value_); }
    const std::source_location& where() const { return where_; }

  private:
    template <typename T>
    static std::string renderAs(const void* value) {
        return logText(*static_cast<const T*>(value));
    }
    const void* value_;
    std::string (*render_)(const void*);
    std::source_location where_;
};

// print(a, b, ...) writes one line of its arguments, tab separated, when the log is on.
template <typename... Rest>
void print(LogFirst first, const Rest&... rest) {
    if (!logEnabled()) return;
    std::string line = logPrefix(first.where());
    line.append(first.text());
    if constexpr (sizeof...(rest) > 0) line.append(1, '\t').append(joinLogTexts(rest...));
    writeLogLine(line);
}

// printDebug(...) passes its arguments to print only in the desktop simulator; the trace
// tags ("spinOver", ...) go through it.
bool printDebugEnabled();
template <typename... Rest>
void printDebug(LogFirst first, const Rest&... rest) {
    if (printDebugEnabled()) print(std::move(first), rest...);
}

// print_r dumps a table tree ("[key] => value", nested tables indented by spaces). It writes
// in debug mode, after the Tab key, or for a player with the debug user name.
bool printREnabled();
std::string dumpTableR(const nlohmann::ordered_json& table);
void print_r(const nlohmann::ordered_json& table,
             const std::source_location& where = std::source_location::current());

// Masks every secret setting value in a text.
std::string maskSecrets(std::string text);

// The first e-mail address (local part, "@", a domain that ends in a dot and two or more
// letters) at or after `from`, as [start, end).
std::optional<std::pair<std::size_t, std::size_t>> findEmail(std::string_view text,
                                                             std::size_t from);
// Every e-mail address in a text replaced by "***@***".
std::string maskEmails(std::string_view text);

}  // namespace game::utility
