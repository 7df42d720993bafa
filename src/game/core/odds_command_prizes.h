#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

#include "game/core/definition.h"
#include "game/core/rules/minigame_prizes.h"

// The minigame prizes of the odds command. Measuring them plays each minigame many times (the
// rope in the physics engine), which costs far more than the spins of a short run, so the
// measurement is kept in a cache file, keyed by what it depends on: the machine's data files and
// the program itself (whose minigame rules and physics produce the prizes). It is seeded from
// that key too, so a figure read from the cache is exactly the one a new measurement would give.
namespace game::core {

inline constexpr int kPrizePlays = 20000;  // each minigame but the rope
inline constexpr int kRopePrizePlays = 300;

struct PrizeMeasurement {
    MinigamePrizes prizes;
    bool fromCache = false;
    double seconds = 0;  // spent measuring or reading
};

// cacheDir empty: measured every time, nothing written.
PrizeMeasurement measureOrReadPrizes(const MachineDefinition& definition,
                                     const std::filesystem::path& machineFolder, int threads,
                                     const std::filesystem::path& cacheDir);

// $XDG_CACHE_HOME/orvanti, else ~/.cache/orvanti; empty when neither is known.
std::filesystem::path defaultOddsCacheDir();

// What the measurement depends on, as one number; nullopt when the program or a machine file
// cannot be read (then nothing is cached).
std::optional<uint64_t> prizeCacheKey(const std::filesystem::path& machineFolder);

}  // namespace game::core
