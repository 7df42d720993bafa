#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/scenes/scene_manager.h"
#include "game/core/machine/machine_fixture.h"
#include "game/scenes/menu.h"

// The machine scene with the menu screens installed, as the game runs them.
namespace game::scenes::testing {

class ScreensTest : public core::testing::MachineTest {
  protected:
    void startScreens(core::testing::MachineOptions options = {}) {
        options.features.push_back(installMenu);
        start(options);
    }
    engine::SceneManager& scenes() { return app()->scenes(); }
    template <typename T>
    T* overlay() {
        return dynamic_cast<T*>(scenes().overlay());
    }
    bool open(const std::string& name) {
        engine::SceneOptions options;
        options.isModal = true;
        const bool shown = scenes().showOverlay(name, std::move(options));
        app().frames(2);
        return shown;
    }
    // Writes the frame to $ORVANTI_SCREENS_DIR/<name>.png when that is set.
    void snapshot(const std::string& name) {
        app().frames(1);
        const engine::Pixels shot = app().capture();
        ASSERT_FALSE(shot.empty());
        if (const char* dir = std::getenv("ORVANTI_SCREENS_DIR"))
            shot.savePng(std::filesystem::path(dir) / (name + ".png"));
    }
    // The object of that name in the overlay's view, searched depth first.
    std::shared_ptr<engine::DisplayObject> find(const std::string& name) {
        return scenes().overlay() ? findIn(scenes().overlay()->view(), name) : nullptr;
    }
    static std::shared_ptr<engine::DisplayObject> findIn(const engine::Group& group,
                                                         const std::string& name) {
        for (const auto& child : group.children()) {
            if (child->name == name) return child;
            if (child->isGroup())
                if (auto found = findIn(static_cast<const engine::Group&>(*child), name))
                    return found;
        }
        return nullptr;
    }
};

}  // namespace game::scenes::testing
