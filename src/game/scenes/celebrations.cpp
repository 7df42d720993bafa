/*
 * Registers a factory for each of the round's three celebration scenes, all bound to the same
 * CelebrationsGone object, which installCelebrations takes from the machine.
 */
#include "game/scenes/celebrations.h"

#include <memory>

#include "engine/app/app.h"
#include "engine/scenes/scene_manager.h"
#include "game/core/round/celebrations.h"
#include "game/core/services.h"
#include "game/scenes/coinexplode2.h"
#include "game/scenes/fiveinrow.h"
#include "game/scenes/freespins.h"

namespace game::scenes {

void registerCelebrations(engine::SceneManager& scenes, core::CelebrationsGone& round) {
    // The factories keep this pointer and use it whenever a scene is made, so the object must
    // outlive their registration and the scenes they build.
    core::CelebrationsGone* gone = &round;
    scenes.registerScene(core::kCoinExplodeScene, [gone] {
        return std::make_unique<coinexplode2::CoinExplodeScene>(*gone);
    });
    scenes.registerScene(core::kFiveInRowScene,
                         [gone] { return std::make_unique<fiveinrow::FiveInRowScene>(*gone); });
    scenes.registerScene(core::kFreeSpinsScene,
                         [gone] { return std::make_unique<freespins::FreeSpinsScene>(*gone); });
}

void installCelebrations(engine::App& app, core::Services& services) {
    registerCelebrations(app.scenes(), services.machine.celebrations());
}

}  // namespace game::scenes
