/*
 * Builds the gift popup, welcome, level-up and power-ups shop scenes from the round, the boosts
 * and the machine definition passed in. The level-up also receives this object as its record,
 * through which it can have the player saved and uploaded. The machine's data is reduced first to
 * what a screen needs: a ladder for the level-up, a list of named entries for the shop.
 */
#include "game/scenes/feature_overlays.h"

#include <algorithm>

#include "game/app/globals.h"
#include "game/core/definition.h"
#include "game/core/features.h"
#include "game/core/scene.h"
#include "game/scenes/giftpopup.h"
#include "game/scenes/powerups.h"
#include "game/scenes/welcome.h"
#include "game/utilities/save_policy.h"

namespace game::scenes {

namespace {

// Reads the raw machine data defensively: if a level is missing or has the wrong type,
// levelsNeededToNextBet keeps its default. For raw data that is not an object, end() stands for
// "not found".
levelup::LevelUpLadder ladderOf(const core::MachineData& data) {
    levelup::LevelUpLadder ladder;
    const auto& raw = data.raw;
    const auto bets = raw.is_object() ? raw.find("betAmounts") : raw.end();
    if (bets != raw.end() && bets->is_object()) {
        const auto needed = bets->find("levelsNeededToNextBet");
        if (needed != bets->end() && needed->is_number())
            // The stored value itself: 0 or less means no maximum-bet notice, not every level.
            ladder.levelsNeededToNextBet =
                static_cast<int>(std::clamp(needed->get<double>(), -1.0, 1.0e6));
    }
    ladder.ladderValues = static_cast<int>(data.betValues.size());
    ladder.diamondsEnabled = data.diamonds.enabled;
    return ladder;
}

}  // namespace

core::FeatureOverlays::Built FeatureScreens::giftPopup(core::RoundHandIns& round) {
    return std::make_unique<giftpopup::GiftPopupScene>(round);
}

core::FeatureOverlays::Built FeatureScreens::welcome(core::RoundHandIns& round) {
    return std::make_unique<welcome::WelcomeScene>(round);
}

core::FeatureOverlays::Built FeatureScreens::levelUp(core::RoundHandIns& round,
                                                     core::BoostHandIn& boosts,
                                                     const core::MachineDefinition& machine) {
    return std::make_unique<levelup::LevelUpScene>(
        levelup::LevelUpLink{round, boosts, *this, ladderOf(machine.machineData)});
}

core::FeatureOverlays::Built FeatureScreens::powerupsShop(core::PowerUps& boosts,
                                                          const core::MachineDefinition& machine) {
    std::vector<core::PowerUp> entries;
    // The list ends at its first gap: an entry without a name.
    for (const auto& entry : machine.machineData.powerUps) {
        // With entries named A, B, "" and C, the shop gets A and B only.
        if (entry.name.empty()) break;
        entries.push_back(entry);
    }
    // The shop takes over this filtered copy of the list, while the boosts are passed on from the
    // caller.
    return std::make_unique<powerups::PowerupsScene>(
        powerups::PowerupsLink{std::move(entries), core::levelPath(), boosts});
}

void FeatureScreens::savePlayer() {
    globals().saves.saveAt(SaveOccasion::playerChange);
}

void FeatureScreens::upload() {
    globals().hooks.server().submitUsersData(false, false);
}

}  // namespace game::scenes
