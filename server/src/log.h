#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace orvanti::server {

enum class LogLevel { debug = 0, info = 1, warn = 2, error = 3 };

// Structured log: one JSON object per line on stderr, with time, level and message. Callers
// never pass a record, a body or a token.
void set_log_level(LogLevel level);
bool log_enabled(LogLevel level);
void log(LogLevel level, const std::string& message,
         nlohmann::json fields = nlohmann::json::object());

}  // namespace orvanti::server
