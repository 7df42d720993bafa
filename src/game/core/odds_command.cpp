#include "game/core/odds_command.h"

#include <chrono>
#include <cstdio>
#include <ostream>
#include <thread>

namespace game::core {

namespace {

uint64_t clockSeed() {
    return static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch() /
                                 std::chrono::microseconds(1));
}

std::string elapsedLine(double seconds, long long spins, int threads) {
    char buffer[160];
    std::snprintf(buffer, sizeof buffer, "Elapsed: %.3f s (%.0f spins per second on %d thread%s)\n",
                  seconds, seconds > 0 ? spins / seconds : 0.0, threads, threads == 1 ? "" : "s");
    return buffer;
}

}  // namespace

int runOddsCommand(const OddsCommandOptions& options, std::ostream& out, std::ostream& err) {
    if (options.spins < 1) {
        err << "--odds needs a number of spins of at least 1\n";
        return 2;
    }
    const auto load = loadDefinition(machineFolder(options.resources, options.levelPath));
    for (const std::string& notice : load.notices) err << notice << "\n";
    for (const std::string& line : load.log) err << line << "\n";
    if (!load.ready()) return 1;

    const uint64_t seed = options.seed.value_or(clockSeed());
    const int threads = options.threads > 0
                            ? options.threads
                            : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));

    const auto start = std::chrono::steady_clock::now();
    const OddsTally tally =
        simulateInBlocks(load.definition, options.spins, seed, threads, false, true);
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;

    out << "Odds simulation of machine " << options.levelPath << ": " << options.spins
        << " spins, seed " << seed << "\n";
    out << oddsReport(tally) << "\n";
    out << designerFigures(load.definition, tally);
    out << wholeGameFigures(load.definition, tally.wholeGame);
    out << elapsedLine(elapsed.count(), options.spins, threads);
    return 0;
}

}  // namespace game::core
