/*
 * Estimates by simulation what a machine's minigames pay, split into a part that grows with the
 * level factor and a part that grows with the level itself. measureMinigamePrizes cuts the plays
 * of an entry into separately seeded chunks, lets worker threads play them through the function
 * prizeOf returns, and then adds the tallies into byEntry. The sums, squares and products kept
 * there let mean and margin answer for any level without playing again. The rope game is played
 * out in a physics world by playRope.
 */
#include "game/core/rules/minigame_prizes.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <thread>
#include <vector>

#include "engine/core/random.h"
#include "engine/display/geometry.h"
#include "engine/physics/world.h"
#include "game/core/rules/odds.h"
#include "game/minigames/cut_rope/rig.h"
#include "game/minigames/level_factors.h"
#include "game/minigames/pharaoh_chest/chests.h"
#include "game/minigames/select_card/cards.h"
#include "game/minigames/vertical_wheel/strip.h"

namespace game::core {

namespace {

// One play's prize parts for a minigame name; empty for a name without prize rules. Pick-a-card
// and the wheel pay their level factor's multiple of the prize at factor 1, the chests their
// level's multiple of it.
std::function<MinigamePlay(engine::Random&)> prizeOf(const std::string& name) {
    using namespace game::minigames;
    if (name == "select_card")
        return [](engine::Random& r) {
            return MinigamePlay{select_card::playPrize(1, r), 0, false};
        };
    if (name == "vertical_wheel")
        return [](engine::Random& r) {
            return MinigamePlay{vertical_wheel::playPrize(1, r), 0, false};
        };
    if (name == "pharaoh_chest")
        return [](engine::Random& r) {
            // Goes into the per-level part, so a prize of 300 here counts as 900 at level 3.
            return MinigamePlay{0, pharaoh_chest::playPrize(1, r), false};
        };
    if (name == "cut_rope") return playRope;
    // An empty function tests as false, which is how measureMinigamePrizes recognises an entry it
    // cannot measure.
    return {};
}

// The rope scene's forces, as it plays them.
constexpr float kRopeGravity = 20;
constexpr double kRopePushEveryMs = 5000;
constexpr float kRopePushSideways = 600;
// Applied as negative y, since gravity pulls towards positive y.
constexpr float kRopePushUp = 400;
// A cut ball resting this long without landing has missed, as in the scene.
constexpr double kRopeRestingMissMs = 1500;
constexpr float kRopeRestingSpeed = 4;
// A ball still moving this long after the cut is counted as a miss (none does in practice).
constexpr double kRopeFallLimitMs = 30000;

}  // namespace

void MinigamePrize::add(double perFactor, double perLevel) {
    ++plays;
    sumFactor += perFactor;
    sumLevel += perLevel;
    squaresFactor += perFactor * perFactor;
    squaresLevel += perLevel * perLevel;
    // Needed by margin: the spread of the combined prize depends on how the two parts occur
    // together.
    products += perFactor * perLevel;
}

double MinigamePrize::mean(int level) const {
    if (plays <= 0) return 0;
    const double n = static_cast<double>(plays);
    // With 10 plays, sums of 5000 and 200, a level factor of 2 and level 3, this gives (10000 +
    // 600) / 10 = 1060.
    return (minigames::levelFactor(level) * sumFactor + level * sumLevel) / n;
}

// Half the width of a 95% confidence interval around mean, by the normal approximation. Fewer than
// two plays have no sample variance and give 0.
double MinigamePrize::margin(int level) const {
    if (plays < 2) return 0;
    const double n = static_cast<double>(plays);
    const double f = minigames::levelFactor(level), l = level;
    // The sum and sum of squares of f x a + l x b over the plays.
    const double sum = f * sumFactor + l * sumLevel;
    // Expands (f x a + l x b) squared over the plays. With f = 2 and l = 1, plays of (1, 0) and
    // (0, 2) both pay 2: the sum is 4, the squares 4 + 4 = 8, and the variance comes out as 0.
    const double squares = f * f * squaresFactor + l * l * squaresLevel + 2 * f * l * products;
    const double mean = sum / n;
    // Rounding can push the difference slightly below zero, which the square root must not
    // receive.
    const double variance = std::max(0.0, (squares - n * mean * mean) / (n - 1));
    return 1.96 * std::sqrt(variance / n);
}

// A plain average in which measured entries weigh the same however many plays they had: means of
// 100 and 300 give 200. Entries without a measurement are left out, not counted as zero.
double MinigamePrizes::mean(int level) const {
    double sum = 0;
    int measured = 0;
    for (const MinigamePrize& p : byEntry)
        if (p.measured) {
            sum += p.mean(level);
            ++measured;
        }
    return measured > 0 ? sum / measured : 0;
}

double MinigamePrizes::margin(int level) const {
    double variance = 0;
    int measured = 0;
    for (const MinigamePrize& p : byEntry)
        if (p.measured) {
            variance += p.margin(level) * p.margin(level);
            ++measured;
        }
    // Margins of independent entries add as squares, and the average divides by their number: 3
    // and 4 give 5 / 2 = 2.5.
    return measured > 0 ? std::sqrt(variance) / measured : 0;
}

// Steps the world until the ball lands or counts as a miss. The order of the random draws is part
// of the result, so moving one changes what a given seed plays.
MinigamePlay playRope(engine::Random& random) {
    using namespace game::minigames::cut_rope;
    namespace physics = engine::physics;
    // The scene's draws in its order: the barrels' values, the ball, then the first push.
    std::array<double, 3> values{};
    for (double& value : values) value = 250.0 * random.random(1, 5);
    const BallKind& kind = kBallKinds[static_cast<std::size_t>(
        random.random(1, static_cast<int>(kBallKinds.size())) - 1)];

    MinigamePlay play;
    bool over = false;
    physics::World world({0, kRopeGravity}, kWorldSettings);
    Rig rig = buildRig(world, kind, values);
    // Has to be held while the world steps, as the listener is what records a landing.
    const engine::Connection collisions =
        world.addCollisionListener([&](const physics::Collision& c) {
            // The first landing decides; contacts reported after it are ignored.
            if (over || c.phase != physics::ContactPhase::began) return;
            if (c.between(kBall, kSensor) || c.between(kBall, kBarrelFloor)) {
                play.perFactor = c.other(*rig.ball)->value();
                play.inBarrel = true;
                over = true;
            } else if (c.between(kBall, kFloor)) {
                // A miss pays 100 times the level, so 300 at level 3, where a barrel's value grows
                // with the level factor.
                play.perLevel = 100;
                over = true;
            }
        });

    const double cutAt = kRopeCutFromMs + random.randomFraction() * (kRopeCutToMs - kRopeCutFromMs);
    const double step = kWorldSettings.stepMs;
    // cutMs doubles as the flag for the cut: it is negative while the ball hangs. nextPush at 0
    // gives the first push before the first step.
    double now = 0, nextPush = 0, cutMs = -1, restingMs = 0;
    while (!over) {
        if (cutMs < 0 && now >= nextPush) {
            const float side = random.random(0, 1) == 0 ? -kRopePushSideways : kRopePushSideways;
            rig.ball->applyImpulse({side, -kRopePushUp}, rig.ball->position());
            nextPush += kRopePushEveryMs;
        }
        if (cutMs < 0 && now >= cutAt) {
            cutRope(world, rig);
            cutMs = now;
        }
        world.step();
        now += step;
        // While the ball hangs it cannot miss, and a landing recorded during the step must not be
        // overwritten below.
        if (over || cutMs < 0) continue;
        const engine::Vec2 p = rig.ball->position();
        const float r = kind.radius;
        const engine::Vec2 v = rig.ball->velocity();
        // Counts uninterrupted slow time; a single faster step sets it back to zero.
        restingMs = std::hypot(v.x, v.y) < kRopeRestingSpeed ? restingMs + step : 0;
        if (p.x < 0 || p.x - r > engine::kContentWidth + r || restingMs >= kRopeRestingMissMs ||
            now - cutMs > kRopeFallLimitMs) {
            play.perLevel = 100;
            over = true;
        }
    }
    return play;
}

MinigamePrizes measureMinigamePrizes(const MachineDefinition& def, uint64_t seed, int plays,
                                     int ropePlays, int threads) {
    MinigamePrizes out;
    // Every entry's plays in fixed chunks, each seeded from the seed, the entry's place and the
    // chunk's number, and added up in order: the figures do not depend on the threads.
    struct Chunk {
        std::size_t entry = 0;
        int first = 0, count = 0;
        uint64_t seed = 0;
        MinigamePrize tally;
    };
    std::vector<Chunk> chunks;
    std::vector<std::function<MinigamePlay(engine::Random&)>> rules;
    uint64_t stream = seed;
    for (const std::string& name : def.machineData.minigames) {
        MinigamePrize prize;
        prize.name = name;
        // Moves on for unmeasured entries too, so an entry's seeds depend on its place in the list
        // and not on what the others are. The unsigned arithmetic wraps by design of the type.
        stream = stream * 6364136223846793005ULL + 1442695040888963407ULL;
        rules.push_back(prizeOf(name));
        const int count = name == "cut_rope" ? ropePlays : plays;
        // At least two plays are needed for margin to have a variance.
        prize.measured = rules.back() && count > 1;
        if (!prize.measured) out.allMeasured = false;
        const int size = name == "cut_rope" ? 10 : 500;
        // 1200 plays in chunks of 500 become 500, 500 and 200, numbered 0, 1 and 2 for their
        // seeds.
        for (int first = 0; prize.measured && first < count; first += size)
            chunks.push_back({out.byEntry.size(),
                              first,
                              std::min(size, count - first),
                              blockSeed(stream, static_cast<uint64_t>(first / size)),
                              {}});
        // Added after its chunks, which took the list's size before this as the entry's index.
        out.byEntry.push_back(prize);
    }
    std::atomic<std::size_t> next{0};
    auto worker = [&] {
        // The atomic increment gives a chunk to one thread alone, and a thread writes just to its
        // own chunk's tally, so no lock is needed.
        for (std::size_t c = next++; c < chunks.size(); c = next++) {
            Chunk& chunk = chunks[c];
            engine::Random random(chunk.seed);
            for (int i = 0; i < chunk.count; ++i) {
                const MinigamePlay p = rules[chunk.entry](random);
                chunk.tally.add(p.perFactor, p.perLevel);
                chunk.tally.barrelPlays += p.inBarrel;
            }
        }
    };
    {
        std::vector<std::jthread> pool;
        // The calling thread works too, so 4 threads start 3 more. The + 1 keeps the upper bound
        // valid when there are no chunks.
        const int workers = std::clamp<int>(threads, 1, static_cast<int>(chunks.size()) + 1);
        for (int t = 1; t < workers; ++t) pool.emplace_back(worker);
        worker();
    }
    // Runs after the block above has joined its threads, so the tallies are complete. Going in
    // chunk order matters because floating-point sums depend on the order of adding.
    for (const Chunk& chunk : chunks) {
        MinigamePrize& prize = out.byEntry[chunk.entry];
        const MinigamePrize& part = chunk.tally;
        prize.plays += part.plays;
        prize.sumFactor += part.sumFactor;
        prize.sumLevel += part.sumLevel;
        prize.squaresFactor += part.squaresFactor;
        prize.squaresLevel += part.squaresLevel;
        prize.products += part.products;
        prize.barrelPlays += part.barrelPlays;
    }
    return out;
}

}  // namespace game::core
