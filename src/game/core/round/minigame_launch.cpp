/*
 * Draws one of the machine's minigames at random and opens its scene as a modal overlay.
 * Construction queues the pictures for decoding; startMinigame then raises the running flag,
 * filters the names to registered scenes, draws and shows. The flag stays up until minigameEnded,
 * and is lowered at once if nothing opened.
 */
#include "game/core/round/minigame_launch.h"

#include <filesystem>
#include <memory>

#include "engine/app/app.h"
#include "engine/core/random.h"
#include "engine/display/display.h"
#include "engine/render/texture_cache.h"
#include "engine/scenes/scene_manager.h"
#include "game/core/definition.h"
#include "game/core/machine/environment.h"
#include "game/core/state.h"
#include "game/utilities/developer_log.h"

namespace game::core {

std::string minigameScene(const std::string& minigame) {
    return "minigames/" + minigame + "/" + minigame;
}

std::vector<std::string> availableMinigames(engine::App& app,
                                            const std::vector<std::string>& names) {
    std::vector<std::string> available;
    for (const std::string& name : names) {
        if (app.scenes().hasScene(minigameScene(name))) {
            available.push_back(name);
        } else {
            utility::print("minigame " + name + " is not in this build; left out of the draw");
        }
    }
    return available;
}

MinigameLaunch::MinigameLaunch(engine::App& app, SceneState& state,
                               const MachineDefinition* definition,
                               MachineEnvironment& environment)
    : app_(app), state_(state), definition_(definition), environment_(environment) {
    // Their large pictures take longer to decode than a frame may: decoded on the side now,
    // they cost the frame that opens a minigame only their upload.
    if (!definition_) return;
    engine::TextureCache& textures = app_.display().textures();
    for (const std::string& name : definition_->machineData.minigames) {
        const std::string folder = "minigames/" + name + "/images/";
        // With the error code, a folder that cannot be opened gives an empty loop instead of an
        // exception, so a minigame without pictures does not stop the launch from being built.
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(textures.resolve(folder), ec))
            if (entry.path().extension() == ".png")
                textures.prefetch(folder + entry.path().filename().string());
    }
}

void MinigameLaunch::setUp(bool up) {
    up_ = up;
    state_.boolean.isInMinigame = up;
}

// The payout flow calls this at the start of each run, minigame or not, so it has to stay harmless
// when none is up.
void MinigameLaunch::minigameEnded() {
    setUp(false);
}

bool MinigameLaunch::startMinigame() {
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
    // The list is not empty here, so the range is valid. The draw counts from 1, hence the k - 1
    // below: k = 1 takes names[0].
    const int k = environment_.random().random(1, static_cast<int>(names.size()));
    engine::SceneOptions options;
    options.effect = engine::SceneEffect::scene;
    options.timeMs = kMinigameCurtainsMs;
    options.isModal = true;
    if (!app_.scenes().showOverlay(minigameScene(names[static_cast<size_t>(k - 1)]),
                                   std::move(options))) {
        // Left up, the flag would make the next request return true without opening anything.
        setUp(false);
        return false;
    }
    return true;
}

}  // namespace game::core
