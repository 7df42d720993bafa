#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace engine {

// One line to the log (stderr by default). The engine reports missing files, fallbacks and
// device trouble here; it never shows them to the player.
void logLine(std::string_view line);

// Replaces where log lines go (the on-screen log, a test capture). An empty function restores
// stderr. Returns the previous sink.
using LogSink = std::function<void(std::string_view)>;
LogSink setLogSink(LogSink sink);

}  // namespace engine
