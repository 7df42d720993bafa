#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/scenes/scene.h"
#include "engine/scenes/scene_variables.h"

namespace engine {

class App;
class Group;

// One persistent scene plus at most one overlay above it. Scenes are registered by name with a
// factory and built anew at every showing.
//
// gotoScene(name): the current scene (and any overlay) hides (will, did) and is destroyed; the
// new one is created with the parameters and shows (will, did). showOverlay(name): an overlay
// already up is hidden and destroyed at once (replacement), then the new one is created and
// shown above the scene. hideOverlay(): hide will, the fade, hide did, destroy. Fades run on the
// scene manager's own clock work, not as tweens, so cancelling every tween never stalls a scene
// change. Scene objects are deleted at the end of the frame, so a scene may hide itself from
// one of its own handlers.
class SceneManager {
  public:
    using Factory = std::function<std::unique_ptr<Scene>()>;

    SceneManager(App& app, Group& layer);
    ~SceneManager();

    void registerScene(const std::string& name, Factory factory);
    bool hasScene(const std::string& name) const { return factories_.count(name) > 0; }

    // Both return false (with a log line) for an unknown name.
    bool gotoScene(const std::string& name, SceneOptions options = {});
    bool showOverlay(const std::string& name, SceneOptions options = {});
    void hideOverlay(SceneEffect effect = SceneEffect::none, double timeMs = 500);

    Scene* currentScene() const { return current_.get(); }
    const std::string& currentSceneName() const;
    Scene* overlay() const { return overlay_.get(); }
    const std::string& overlayName() const;
    bool overlayShown() const { return overlay_ != nullptr; }
    bool transitioning() const { return !fades_.empty(); }

    SceneVariables& variables() { return variables_; }

    // Step 3 of the loop: advances fades.
    void update(double nowMs);
    // End of the frame: deletes the scenes that were destroyed during it.
    void collectGarbage();
    // Hides and destroys everything (app shutdown).
    void shutdown();

  private:
    struct Fade {
        std::weak_ptr<Group> view;
        double startMs = 0, timeMs = 0;
        float from = 0, to = 1;
        std::function<void()> done;
        Scene* stepped = nullptr;  // SceneEffect::scene: this scene draws the steps
    };
    std::unique_ptr<Scene> build(const std::string& name, SceneOptions& options, bool overlay);
    void destroyScene(std::unique_ptr<Scene> scene);
    void removeOverlayNow();
    void finishAllFades();
    void startFade(const std::shared_ptr<Group>& view, float from, float to, double timeMs,
                   std::function<void()> done, Scene* stepped = nullptr);
    static void applyFade(const Fade& fade, Group& view, float value);

    App& app_;
    Group& layer_;
    std::map<std::string, Factory> factories_;
    std::unique_ptr<Scene> current_;
    std::unique_ptr<Scene> overlay_;
    std::unique_ptr<Scene> leavingOverlay_;  // fading out
    std::unique_ptr<Scene> leavingScene_;    // fading out
    std::vector<std::unique_ptr<Scene>> graveyard_;
    std::vector<Fade> fades_;
    SceneVariables variables_;
};

}  // namespace engine
