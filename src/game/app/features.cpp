/*
 * Collects the install functions of the game's modules into one list, in a fixed order, for the
 * caller to run against the app and the machine's services.
 */
#include "game/app/features.h"

#include "game/core/auto_spin.h"
#include "game/core/gift/gift.h"
#include "game/core/powerups/powerups.h"
#include "game/minigames/launch.h"
#include "game/scenes/adPopup.h"
#include "game/scenes/celebrations.h"
#include "game/scenes/feature_overlays.h"
#include "game/scenes/menu.h"
#include "game/utilities/debugger.h"
#include "game/utilities/networkcalls.h"

namespace game {

std::vector<core::FeatureInstall> gameFeatures() {
    std::vector<core::FeatureInstall> features;
    // One FeatureScreens object goes to both the power-ups and the gifts, so the two work on the
    // same screens; each call makes a new one.
    auto screens = std::make_shared<scenes::FeatureScreens>();
    features.push_back(minigames::install);
    features.push_back(scenes::installCelebrations);
    features.push_back(scenes::installMenu);
    features.push_back(core::powerups::install(screens));
    features.push_back(core::gift::install(screens));
    features.push_back(networkcalls::install);
    features.push_back(core::auto_spin::installAutoSpin);
    features.push_back(scenes::adpopup::install);
    features.push_back(debugger::install);
    return features;
}

}  // namespace game
