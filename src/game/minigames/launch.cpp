#include "game/minigames/launch.h"

#include <cmath>
#include <memory>

#include "engine/app/app.h"
#include "engine/scenes/scene_manager.h"
#include "game/app/globals.h"
#include "game/core/definition.h"
#include "game/core/state.h"
#include "game/minigames/cut_rope/cut_rope.h"
#include "game/minigames/minigame.h"
#include "game/minigames/pharaoh_chest/pharaoh_chest.h"
#include "game/minigames/select_card/select_card.h"
#include "game/minigames/vertical_wheel/vertical_wheel.h"
#include "game/utilities/developer_log.h"
#include "game/utilities/records.h"

namespace game::minigames {

std::string sceneName(const std::string& minigame) {
    return "minigames/" + minigame + "/" + minigame;
}

int levelFactor(double level) {
    return 3 * static_cast<int>(std::ceil(level / 5));
}

int chestLevelFactor(double level) {
    return static_cast<int>(level);
}

double playerLevel() {
    return static_cast<double>(globals().storeTable.level);
}

std::vector<std::string> availableMinigames(engine::App& app,
                                            const std::vector<std::string>& names) {
    std::vector<std::string> available;
    for (const std::string& name : names) {
        if (app.scenes().hasScene(sceneName(name))) {
            available.push_back(name);
        } else {
            utility::print("minigame " + name + " is not in this build; left out of the draw");
        }
    }
    return available;
}

bool startMinigame(const MinigameLink& link) {
    core::SceneState& state = *link.state;
    if (state.boolean.isInMinigame) return true;
    state.boolean.isInMinigame = true;

    const std::vector<std::string> names =
        link.definition ? availableMinigames(*link.app, link.definition->machineData.minigames)
                        : std::vector<std::string>{};
    if (names.empty()) {
        // Nothing to open: the flag must not stay set, or every later request would be dropped.
        state.boolean.isInMinigame = false;
        utility::print("no minigame can open");
        return false;
    }
    const int k = globals().random().random(1, static_cast<int>(names.size()));
    engine::SceneOptions options;
    options.effect = engine::SceneEffect::fade;
    options.timeMs = kFadeMs;
    options.isModal = true;
    if (!link.app->scenes().showOverlay(sceneName(names[static_cast<size_t>(k - 1)]),
                                        std::move(options))) {
        state.boolean.isInMinigame = false;
        return false;
    }
    return true;
}

void installMinigames(const MinigameLink& link) {
    core::SceneState* state = link.state;
    engine::SceneManager& scenes = link.app->scenes();
    scenes.registerScene(sceneName(select_card::kName), [state] {
        return std::make_unique<select_card::SelectCardScene>(*state);
    });
    scenes.registerScene(sceneName(vertical_wheel::kName), [state] {
        return std::make_unique<vertical_wheel::VerticalWheelScene>(*state);
    });
    scenes.registerScene(sceneName(pharaoh_chest::kName), [state] {
        return std::make_unique<pharaoh_chest::PharaohChestScene>(*state);
    });
    scenes.registerScene(sceneName(cut_rope::kName),
                         [state] { return std::make_unique<cut_rope::CutRopeScene>(*state); });

    core::Functions& f = state->functions;
    f.startMinigame = [link] { return startMinigame(link); };
    if (!f.getMinigameIcon && link.definition) {
        const core::MachineDefinition* definition = link.definition;
        f.getMinigameIcon = [definition] { return definition->derived.minigameIcon; };
    }
}

}  // namespace game::minigames
