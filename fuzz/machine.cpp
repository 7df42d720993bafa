// The machine definition loader, then a few spins on what it loaded. The input is the four
// machine files, in load order, each after a line "=== <file name>" (a file left out is
// missing, so the loader's partial stages are reached too). A definition that loads is played
// for a few spins through the selector and the rules, as play and the odds simulation do,
// with the developer switches and the minigame-odds boost chosen from the input.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/core/random.h"
#include "game/core/definition.h"
#include "game/core/rules/outcome.h"
#include "game/core/rules/selection.h"
#include "support.h"

using namespace game::core;

namespace {

constexpr const char* kFiles[] = {"machinedata.json", "winningcombos.json", "reeldata.json",
                                  "odds.json"};
constexpr int kSpins = 4;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::filesystem::path folder = fuzz::scratchDir() / "machine";
    std::filesystem::create_directories(folder);
    for (const char* name : kFiles) std::filesystem::remove(folder / name);

    for (const auto& [name, body] : fuzz::namedParts(input))
        for (const char* file : kFiles)
            if (name == file) fuzz::writeFile(folder / file, body);

    const DefinitionLoad load = loadDefinition(folder);
    if (!load.ready()) return 0;

    const uint64_t seed = fuzz::hashOf(input);
    engine::Random random(seed);
    const MachineRules rules(load.definition);
    SymbolSelector selector(load.definition);
    ResultGrid grid;
    VisibleGrid visible;
    SpinOutcome outcome;
    for (int spin = 0; spin < kSpins; ++spin) {
        const uint64_t bits = seed >> (spin * 8);
        DeveloperSwitches flags{(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0, (bits & 8) != 0};
        selector.drawGrid(random, flags, (bits & 16) != 0, grid);
        rules.restingGrid(grid, visible);
        rules.resolveSpin(visible, random, SpinStake{5, (bits & 32) != 0}, outcome);
    }
    return 0;
}
