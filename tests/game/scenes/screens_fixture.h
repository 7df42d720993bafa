/*
 * Common base for the screen tests: it starts the machine with the menu installed, opens a screen
 * as a modal overlay, and finds or captures what is displayed. A test calls startScreens before
 * anything that needs the running app, then open, then overlay to get the screen under its own
 * type. The text helpers walk the whole stage, while find looks only inside the overlay.
 */
#pragma once

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/scenes/scene_manager.h"
#include "support/machine_scene.h"
#include "game/scenes/menu.h"

// The machine scene with the menu screens installed, as the game runs them.
namespace game::scenes::testing {

class ScreensTest : public core::testing::MachineTest {
  protected:
    void startScreens(core::testing::MachineOptions options = {}) {
        // Added after any features the test passed in. The options are a copy, so the caller's own
        // stay unchanged.
        options.features.push_back(installMenu);
        start(options);
    }
    engine::SceneManager& scenes() { return app()->scenes(); }
    template <typename T>
    T* overlay() {
        // Null both when no overlay is up and when the one shown is of another type.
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
        // A failed assertion here leaves only this helper; the calling test goes on.
        ASSERT_FALSE(shot.empty());
        if (const char* dir = std::getenv("ORVANTI_SCREENS_DIR"))
            shot.savePng(std::filesystem::path(dir) / (name + ".png"));
    }
    // Every text on the stage (the machine's, the overlay's and the notices').
    std::vector<std::string> textsOnScreen() {
        std::vector<std::string> texts;
        gatherTexts(app()->display().stage(), texts);
        return texts;
    }
    bool textsOnScreenContain(const std::string& exact) {
        const auto texts = textsOnScreen();
        return std::find(texts.begin(), texts.end(), exact) != texts.end();
    }
    bool hasNoticeContaining(const std::string& part) {
        // Matches part of any text on the stage, so the wording searched for should be particular
        // to the notice.
        for (const std::string& text : textsOnScreen())
            if (text.find(part) != std::string::npos) return true;
        return false;
    }
    static void gatherTexts(const engine::Group& group, std::vector<std::string>& texts) {
        for (const auto& child : group.children()) {
            if (auto text = std::dynamic_pointer_cast<engine::Text>(child))
                texts.push_back(text->text());
            else if (child->isGroup())
                gatherTexts(static_cast<const engine::Group&>(*child), texts);
        }
    }
    // The object of that name in the overlay's view, searched depth first.
    std::shared_ptr<engine::DisplayObject> find(const std::string& name) {
        return scenes().overlay() ? findIn(scenes().overlay()->view(), name) : nullptr;
    }
    static std::shared_ptr<engine::DisplayObject> findIn(const engine::Group& group,
                                                         const std::string& name) {
        // A child is tested before its own children, and the first match wins when names repeat.
        // The starting group itself is not tested.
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
