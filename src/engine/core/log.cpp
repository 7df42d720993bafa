/*
 * Passes log lines to the installed sink, or to stderr while none is set.
 */
#include "engine/core/log.h"

#include <cstdio>
#include <utility>

namespace engine {

namespace {
// Built on first use, so logging works during static initialisation too.
LogSink& sink() {
    static LogSink current;
    return current;
}
}  // namespace

void logLine(std::string_view line) {
    if (sink()) {
        sink()(line);
        return;
    }
    std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
}

LogSink setLogSink(LogSink next) {
    return std::exchange(sink(), std::move(next));
}

}  // namespace engine
