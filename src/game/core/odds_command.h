#pragma once

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>

#include "game/core/rules/odds.h"

// `orvanti --odds [N] [--seed S] [--threads T] [--json] [--plot FILE.png]`: the odds simulation for
// a machine designer, without a window. Prints the developer report for N spins, then the
// designer's figures and the whole game's; with --json all of it as one JSON object, for tools.
namespace game::core {

struct OddsCommandOptions {
    std::filesystem::path resources;  // the resource directory holding machines/
    std::string levelPath = "ostrel";
    long long spins = kOddsSpins;
    std::optional<uint64_t> seed;  // none: seeded from the clock, and the seed is printed
    int threads = 0;               // 0: one per core
    bool json = false;             // the whole report as one JSON object instead of text
    std::filesystem::path plot;    // non-empty: the report's chart is drawn to this PNG
    // Where the minigame prizes' measurement is kept between runs; empty: measured each run.
    std::filesystem::path cacheDir;
};

// Loads the machine, runs the simulation and prints it to out; load notices go to err.
// Returns 0, or 1 when the machine cannot be loaded, 2 for a spin count below 1.
// With a given seed everything but the last line ("Elapsed ...") is the same for any threads.
int runOddsCommand(const OddsCommandOptions& options, std::ostream& out, std::ostream& err);

}  // namespace game::core
