#pragma once

namespace game::core::free_spins {

// Scatters may win more free spins during a series this many times; after that they win none
// until the series has ended, so machine data that retriggers on every spin still ends. Play
// and the odds both keep to it.
inline constexpr int kMaxRetriggersPerSeries = 10;

}  // namespace game::core::free_spins
