#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "game/core/rules/odds.h"

// The odds report's chart, drawn headless by the game's own renderer in the machine's night-sky
// palette: how a spin's win in play is spread (log scales), and the running return per paid
// spin with its 95 % band as the spins add up, so a designer sees whether the run was long
// enough.
namespace game::core {

struct OddsPlot {
    std::string machine;
    long long spins = 0;
    uint64_t seed = 0;
    std::array<long long, 26> winHistogram{};  // OddsTally::winHistogram
    std::vector<OddsTracePoint> trace;         // one point per block, in run order
    // The minigames' share at the stated stake: bets per minigame owed, and the periodic
    // minigames' bets per paid spin.
    double betsPerMinigame = 0;
    double periodicBets = 0;
    ReferenceStake stake;
};

// Draws the chart and writes it as a 720 x 1280 PNG; false with a reason when it cannot.
bool writeOddsPlot(const OddsPlot& plot, const std::filesystem::path& resources,
                   const std::filesystem::path& file, std::string& error);

}  // namespace game::core
