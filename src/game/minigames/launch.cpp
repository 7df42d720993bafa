#include "game/minigames/launch.h"

#include <cmath>
#include <filesystem>
#include <memory>

#include "engine/app/app.h"
#include "engine/display/display.h"
#include "engine/render/texture_cache.h"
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

Minigames::Minigames(engine::App& app, core::SceneState& state,
                     const core::MachineDefinition* definition, core::PayoutControl& payout)
    : app_(app), state_(state), definition_(definition), payout_(payout) {
    engine::SceneManager& scenes = app_.scenes();
    const MinigameMachine machine{state_, payout_};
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
    // Their large pictures take longer to decode than a frame may: decoded on the side now,
    // they cost the frame that opens a minigame only their upload.
    if (definition_) {
        engine::TextureCache& textures = app_.display().textures();
        for (const std::string& name : definition_->machineData.minigames) {
            const std::string folder = "minigames/" + name + "/images/";
            std::error_code ec;
            for (const auto& entry :
                 std::filesystem::directory_iterator(textures.resolve(folder), ec))
                if (entry.path().extension() == ".png")
                    textures.prefetch(folder + entry.path().filename().string());
        }
    }
}

void Minigames::setUp(bool up) {
    up_ = up;
    state_.boolean.isInMinigame = up;
}

void Minigames::minigameEnded() {
    setUp(false);
}

bool Minigames::startMinigame() {
    if (up_) return true;
    setUp(true);

    const std::vector<std::string> names =
        definition_ ? availableMinigames(app_, definition_->machineData.minigames)
                    : std::vector<std::string>{};
    if (names.empty()) {
        // Nothing to open: it must not stay up, or every later request would be dropped.
        setUp(false);
        utility::print("no minigame can open");
        return false;
    }
    const int k = globals().random().random(1, static_cast<int>(names.size()));
    engine::SceneOptions options;
    options.effect = engine::SceneEffect::scene;
    options.timeMs = kTransitionMs;
    options.isModal = true;
    if (!app_.scenes().showOverlay(sceneName(names[static_cast<size_t>(k - 1)]),
                                   std::move(options))) {
        setUp(false);
        return false;
    }
    return true;
}

}  // namespace game::minigames
