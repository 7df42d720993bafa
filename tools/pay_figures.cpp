// orvanti_pay_figures MACHINE_DIR OUT_JSON SPINS SEED: the figures the pay table shows, measured
// by the odds simulation when the resources are built, so the game never simulates at run
// time. Writes {"spins", "seed", "rtp", "hitFrequency"}: the whole game's return per paid spin
// in bets (free-spin series included) and the share of spins that win on a payline.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>

#include "game/core/definition.h"
#include "game/core/rules/odds.h"

int main(int argc, char** argv) {
    if (argc != 5) {
        std::cerr << "usage: orvanti_pay_figures MACHINE_DIR OUT_JSON SPINS SEED\n";
        return 2;
    }
    const std::filesystem::path folder = argv[1], out = argv[2];
    const long long spins = std::atoll(argv[3]);
    const uint64_t seed = std::strtoull(argv[4], nullptr, 10);
    if (spins < 1) {
        std::cerr << "orvanti_pay_figures: SPINS must be a whole number above 0\n";
        return 2;
    }
    const auto load = game::core::loadDefinition(folder);
    if (!load.ready()) {
        for (const std::string& notice : load.notices) std::cerr << notice << "\n";
        return 1;
    }
    // Blocks seeded from the seed: the same figures on any machine and thread count.
    const game::core::OddsTally tally =
        game::core::simulateInBlocks(load.definition, spins, seed, 2, false, true);
    const double paid = static_cast<double>(tally.wholeGame.spins);
    nlohmann::ordered_json figures = {
        {"spins", spins},
        {"seed", seed},
        {"rtp", paid > 0 ? tally.wholeGame.whole.sum / paid : 0.0},
        {"hitFrequency", static_cast<double>(tally.winningSpins) / static_cast<double>(spins)},
    };
    std::filesystem::create_directories(out.parent_path());
    std::ofstream(out) << figures.dump(2) << "\n";
    return 0;
}
