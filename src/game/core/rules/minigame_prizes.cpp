#include "game/core/rules/minigame_prizes.h"

#include <cmath>
#include <functional>

#include "engine/core/random.h"
#include "game/minigames/launch.h"
#include "game/minigames/pharaoh_chest/pharaoh_chest.h"
#include "game/minigames/select_card/cards.h"
#include "game/minigames/vertical_wheel/strip.h"

namespace game::core {

namespace {

// One play's prize for a minigame name; empty where it cannot be played without a player.
std::function<double(engine::Random&)> prizeOf(const std::string& name, int level) {
    using namespace game::minigames;
    if (name == "select_card")
        return [l = levelFactor(level)](engine::Random& r) { return select_card::playPrize(l, r); };
    if (name == "vertical_wheel")
        return
            [l = levelFactor(level)](engine::Random& r) { return vertical_wheel::playPrize(l, r); };
    if (name == "pharaoh_chest")
        return [l = chestLevelFactor(level)](engine::Random& r) {
            return pharaoh_chest::playPrize(l, r);
        };
    // cut_rope: where the ball falls depends on when the player cuts the ropes.
    return {};
}

}  // namespace

MinigamePrizes measureMinigamePrizes(const MachineDefinition& def, int level, double bet,
                                     uint64_t seed, int plays) {
    MinigamePrizes out;
    out.level = level;
    out.bet = bet;
    double sum = 0, varianceOfSum = 0;
    int measured = 0;
    uint64_t stream = seed;
    for (const std::string& name : def.machineData.minigames) {
        MinigamePrize prize;
        prize.name = name;
        stream = stream * 6364136223846793005ULL + 1442695040888963407ULL;
        const auto play = prizeOf(name, level);
        if (play && plays > 1) {
            engine::Random random(stream);
            double s = 0, squares = 0;
            for (int i = 0; i < plays; ++i) {
                const double x = play(random);
                s += x;
                squares += x * x;
            }
            const double n = plays;
            prize.measured = true;
            prize.mean = s / n;
            const double variance =
                std::max(0.0, (squares - n * prize.mean * prize.mean) / (n - 1));
            prize.margin = 1.96 * std::sqrt(variance / n);
            sum += prize.mean;
            varianceOfSum += (prize.margin / 1.96) * (prize.margin / 1.96);
            ++measured;
        } else {
            out.allMeasured = false;
        }
        out.byEntry.push_back(prize);
    }
    if (measured > 0) {
        out.mean = sum / measured;
        out.margin = 1.96 * std::sqrt(varianceOfSum) / measured;
    }
    return out;
}

}  // namespace game::core
