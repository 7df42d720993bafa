// The odds simulation's speed, each spin drawn and resolved by the rules play uses: 100,000
// spins on one thread (goal: at least 2,000,000 spins a second), and the block runner on 1, 2,
// 4 and 8 threads (goal: throughput grows by at least 0.8 x the threads, as far as there are
// idle cores).
#include "game/core/rules/odds.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <stdexcept>

#include "game/core/definition.h"

namespace {

const game::core::MachineDefinition& ostrel() {
    static const game::core::MachineDefinition definition = [] {
        const char* env = std::getenv("ORVANTI_RESOURCES");
        const std::filesystem::path resources = env && *env ? env : ORVANTI_DEFAULT_RESOURCES;
        auto load = game::core::loadDefinition(game::core::machineFolder(resources, "ostrel"));
        if (!load.ready()) throw std::runtime_error("machines/ostrel does not load");
        return load.definition;
    }();
    return definition;
}

void BM_OddsOneThread(benchmark::State& state) {
    const auto& def = ostrel();
    const game::core::MachineRules rules(def);
    game::core::SymbolSelector selector(def);
    engine::Random random(1);
    const long long spins = state.range(0);
    for (auto _ : state) {
        game::core::OddsTally tally(def.iconCount());
        game::core::simulateSpins(rules, selector, random, spins, false, tally);
        benchmark::DoNotOptimize(tally.winnings);
    }
    state.SetItemsProcessed(state.iterations() * spins);
}
BENCHMARK(BM_OddsOneThread)->Arg(100000)->Unit(benchmark::kMillisecond);

// The same with the whole game measured: every free-spin series played out as well.
void BM_OddsWholeGameOneThread(benchmark::State& state) {
    const auto& def = ostrel();
    const game::core::MachineRules rules(def);
    game::core::SymbolSelector selector(def);
    engine::Random random(1), series(2);
    const long long spins = state.range(0);
    for (auto _ : state) {
        game::core::OddsTally tally(def.iconCount());
        game::core::simulateSpins(rules, selector, random, spins, false, tally, &series);
        benchmark::DoNotOptimize(tally.wholeGame.whole.sum);
    }
    state.SetItemsProcessed(state.iterations() * spins);
}
BENCHMARK(BM_OddsWholeGameOneThread)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_OddsThreads(benchmark::State& state) {
    const auto& def = ostrel();
    const long long spins = 400000;
    const int threads = static_cast<int>(state.range(0));
    uint64_t seed = 1;
    for (auto _ : state) {
        const auto tally = game::core::simulateInBlocks(def, spins, seed++, threads);
        benchmark::DoNotOptimize(tally.winnings);
    }
    state.SetItemsProcessed(state.iterations() * spins);
}
BENCHMARK(BM_OddsThreads)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
