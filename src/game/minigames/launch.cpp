/*
 * Connects the minigames to the engine: install() takes the machine's state and payout from the
 * services and hands them to registerMinigames(), which stores one factory per scene name. A scene
 * object is built only when its factory runs.
 */
#include "game/minigames/launch.h"

#include <memory>

#include "engine/app/app.h"
#include "engine/scenes/scene_manager.h"
#include "game/app/globals.h"
#include "game/core/round/minigame_launch.h"
#include "game/core/services.h"
#include "game/minigames/cut_rope/cut_rope.h"
#include "game/minigames/minigame.h"
#include "game/minigames/pharaoh_chest/pharaoh_chest.h"
#include "game/minigames/select_card/select_card.h"
#include "game/minigames/vertical_wheel/vertical_wheel.h"
#include "game/utilities/records.h"

namespace game::minigames {

std::string sceneName(const std::string& minigame) {
    return core::minigameScene(minigame);
}

// Returned as a double so that dividing by five in levelFactor() keeps its fraction before
// rounding up.
double playerLevel() {
    return static_cast<double>(globals().storeTable.level);
}

// Each factory captures its own copy of machine, so it does not depend on the argument outliving
// this call. The scene names must match those the launch uses to open them, which is why both go
// through sceneName().
void registerMinigames(engine::SceneManager& scenes, const MinigameMachine& machine) {
    scenes.registerScene(sceneName(select_card::kName), [machine] {
        return std::make_unique<select_card::SelectCardScene>(machine);
    });
    scenes.registerScene(sceneName(vertical_wheel::kName), [machine] {
        return std::make_unique<vertical_wheel::VerticalWheelScene>(machine);
    });
    scenes.registerScene(sceneName(pharaoh_chest::kName), [machine] {
        return std::make_unique<pharaoh_chest::PharaohChestScene>(machine);
    });
    scenes.registerScene(sceneName(cut_rope::kName),
                         [machine] { return std::make_unique<cut_rope::CutRopeScene>(machine); });
}

void install(engine::App& app, core::Services& services) {
    registerMinigames(app.scenes(),
                      MinigameMachine{services.machine.state(), services.machine.payout()});
}

}  // namespace game::minigames
