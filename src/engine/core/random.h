#pragma once

#include <cstdint>
#include <random>

namespace engine {

// The game's one random generator. Seeded once at start-up (tests seed it themselves), so a
// run is repeatable for a seed.
class Random {
  public:
    explicit Random(uint64_t seed = 1) : engine_(seed) {}

    void seed(uint64_t seed) { engine_.seed(seed); }

    // A whole number from a to b, both included. With b < a the ends are swapped.
    int random(int a, int b);

    // A fraction in [0, 1).
    double randomFraction();

    std::mt19937_64& generator() { return engine_; }

  private:
    std::mt19937_64 engine_;
};

}  // namespace engine
