// orvanti_pay_figures MACHINE_DIR OUT_JSON SPINS SEED: the figures the pay table shows, measured
// by the odds simulation when the resources are built, so the game never simulates at run
// time. Writes {"spins", "seed", "rtp", "rtpLevel", "rtpBet", "hitFrequency", ...}: the whole
// game's return per paid spin in bets at the ladder's top bet and the level that opens it, the
// share of spins that win on a payline, and the parts the pay table works out the return at the
// player's own bet and level from: what grows with the bet, the minigames a paid spin owes and
// what one pays per unit of the minigames' level factor and per level.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>

#include "game/core/definition.h"
#include "game/core/rules/minigame_prizes.h"
#include "game/core/rules/odds.h"
#include "game/core/rules/whole_game.h"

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
    const game::core::MinigamePrizes prizes =
        game::core::measureMinigamePrizes(load.definition, seed, 20000, 300, 2);
    const game::core::WholeGameTally& w = tally.wholeGame;
    const game::core::ReferenceStake top = game::core::referenceStake(load.definition);
    const auto share = game::core::minigameShare(load.definition, w, &prizes, top);
    double perFactor = 0, perLevel = 0;
    int measured = 0;
    for (const auto& p : prizes.byEntry)
        if (p.measured && p.plays > 0) {
            perFactor += p.sumFactor / static_cast<double>(p.plays);
            perLevel += p.sumLevel / static_cast<double>(p.plays);
            ++measured;
        }
    if (measured > 0) {
        perFactor /= measured;
        perLevel /= measured;
    }
    nlohmann::ordered_json figures = {
        {"spins", spins},
        {"seed", seed},
        {"rtp", game::core::wholeGameReturn(w, share).mean},
        {"rtpLevel", top.level},
        {"rtpBet", top.bet},
        {"hitFrequency", static_cast<double>(tally.winningSpins) / static_cast<double>(spins)},
        {"betProportional", w.whole.mean(w.spins)},
        {"minigamesPerSpin", share.perSpin},
        {"minigamePerLevelFactor", perFactor},
        {"minigamePerLevel", perLevel},
    };
    std::filesystem::create_directories(out.parent_path());
    std::ofstream(out) << figures.dump(2) << "\n";
    return 0;
}
