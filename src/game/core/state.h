#pragma once

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/time/timers.h"
#include "game/core/definition.h"
#include "game/core/forced_grid.h"
#include "game/core/types.h"

namespace engine {
class Group;
}

// The machine scene's shared state: the flags, counters, lists and display layers that the
// scene and the overlays above it read. They are plain members so the compiler checks every
// name. The machine's operations are methods of the parts that own them (see operations.h and
// services.h), not entries of a table.
namespace game::core {

// The flags; all false when the scene module loads.
struct Boolean {
    bool isInMinigame = false;
    bool areReelsSpinning = false;
    bool isFiveInARow = false;
    bool didCoinExplodeRun = false;
    bool isWildOrbMoving = false;
    bool isDrumroll = false;

    friend bool operator==(const Boolean&, const Boolean&) = default;
};

// The developer panel's switches, each shaping the next spin (or owing a gift popup); the
// spin that uses one clears it.
struct DeveloperFlags {
    bool isDebugGiftPopup = false;
    bool isDebugMinigame = false;
    bool isDebugFiveRow = false;
    bool isDebugFreeSpins = false;
    bool isDebugLevelUp = false;
    bool isDebugMegaWin = false;

    friend bool operator==(const DeveloperFlags&, const DeveloperFlags&) = default;
};

// The counters; all 0 when the scene module loads.
struct Number {
    int reelColumns = 0;
    int reelRows = 0;
    int scatterIcons = 0;
    double maxWin = 0;
    double totalSpinWinnings = 0;
    int bonusIcons = 0;
    double freeSpinWinnings = 0;
    int stoppedReels = 0;
    double amountWon = 0;
    int orbIcons = 0;

    friend bool operator==(const Number&, const Number&) = default;
};

// The lists; all empty when the scene module loads. Per-column entries are indexed by
// column - 1.
struct Tables {
    std::vector<bool> reelsToSpin;
    ResultGrid reelCombos;
    std::vector<std::vector<ResultIcon>> reelImages;  // per column, slots 1 .. rows + 1
    WinningCombos winningCombos;
    std::vector<int> minComboForPayout;  // per icon, 0: never pays
    std::vector<WinningPayline> winningPaylines;
    std::vector<ResultIcon> tmpReelIcons;  // per grid position - 1
    ForcedGrid forcedGrid;  // a developer's grid for the next paid spin
};

// The display layers. The scene creates them when it loads and stacks them in its order; the
// boost badges are added by the power-ups when they show.
struct Groups {
    std::shared_ptr<engine::Group> buttonGroup;
    std::shared_ptr<engine::Group> textFieldsGroup;
    std::shared_ptr<engine::Group> bonusesGroup;
    std::shared_ptr<engine::Group> topBarGroup;
    std::shared_ptr<engine::Group> bigWin;
    std::shared_ptr<engine::Group> doubleDiamondTimerPopup;
    std::shared_ptr<engine::Group> doubleCreditsTimerPopup;
    std::shared_ptr<engine::Group> miniGameTimerPopup;
};

struct SceneState {
    Boolean boolean;
    DeveloperFlags developer;
    Number number;
    Tables tables;
    Groups groups;
};

// Copies the loaded definition's pay table and derived values into the tables the overlays
// read: `reelColumns`, `reelRows`, `maxWin`, `winningCombos`, `minComboForPayout`.
void publishDefinition(const MachineDefinition& definition, SceneState& state);

}  // namespace game::core
