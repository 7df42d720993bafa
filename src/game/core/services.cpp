/*
 * Opens overlays by name through the app's scene manager and announces each success on the
 * machine's events, so listeners hear only of overlays that were accepted.
 */
#include "game/core/services.h"

#include <utility>

#include "engine/app/app.h"
#include "engine/scenes/scene_manager.h"

namespace game::core {

bool Overlays::show(const std::string& name, engine::SceneParams params, bool fade) {
    engine::SceneManager& scenes = app_.scenes();
    if (!scenes.hasScene(name)) return false;
    engine::SceneOptions options;
    options.isModal = true;
    options.params = std::move(params);
    if (fade) options.effect = engine::SceneEffect::fade;
    // The manager can still refuse a registered overlay; the caller then gets false and
    // OverlayShown is not sent.
    if (!scenes.showOverlay(name, std::move(options))) return false;
    events_.emit(OverlayShown{name});
    return true;
}

void Overlays::add(const std::string& name,
                   std::function<std::unique_ptr<engine::Scene>()> factory) {
    app_.scenes().registerScene(name, std::move(factory));
}

bool Overlays::shown() const {
    return app_.scenes().overlayShown();
}

}  // namespace game::core
