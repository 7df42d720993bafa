#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/scenes/scene.h"
#include "game/core/app_environment.h"
#include "game/core/definition.h"
#include "game/core/events.h"
#include "game/core/features.h"
#include "game/core/machine_parts.h"
#include "game/core/services.h"
#include "game/core/types.h"

namespace game {
struct StartupHooks;
}

namespace engine {
class App;
class Group;
class Image;
class SpriteSheet;
}  // namespace engine

// The machine scene `core`: the hub of the app. It is created once, when start-up goes to it,
// and stays for the whole run; every other screen is an overlay above it. It builds the machine
// in a fixed order, and answers the app event "coreListener" and the end of the splash screen.
namespace game::core {

struct SceneState;

inline constexpr const char* kMachineSceneName = "core";

// The machine's shared state (`boolean`, `number`, `tables`, `groups`). It exists before the
// scene does and lives as long as the app.
SceneState& sceneState();
// Back to the tables' start values (the scene's destruction; tests).
void resetSceneState();

// The machine's folder name under machines/ (`levelPath`), read by every overlay that loads
// machine files.
const std::string& levelPath();
// The scene's view, published on every show (`mainSceneGroup`); effects are inserted into it.
std::shared_ptr<engine::Group> mainSceneGroup();
// The machine's overrides (machines/<levelPath>/overrides.json); an empty object when the
// machine has none. Nothing reads it yet.
const Json& overrides();
// The machine definition of the running scene; null without a scene or machine data.
const MachineDefinition* machineDefinition();

// `updateEverything`: refreshes the text fields, the diamond bar and the thumbnail (after a
// server restore of the player record; the developer panel).
void updateEverything();

// Registers the scene `core` with the app's scene manager. The features are installed, in
// order, once the scene has built the machine.
void registerMachineScene(engine::App& app, std::vector<FeatureInstall> features = {});
// Registers the scene and goes to it with the scene parameter `levelPath`. The scene builds
// itself at once; returns false when the scene manager refused.
bool enterMachineScene(engine::App& app, const std::string& levelPath,
                       std::vector<FeatureInstall> features = {});

// Connects start-up to the machine: entering the scene, the splash hand-over and the spin lock
// (`enterMachineScene`, `onSplashSceneHide`, `reelsSpinning` of the hooks).
// features are installed into the machine scene once it is built.
void installStartupHooks(StartupHooks& hooks, std::vector<FeatureInstall> features = {});

class CoreScene final : public engine::Scene, public MachineSurface {
  public:
    explicit CoreScene(std::vector<FeatureInstall> features = {});
    ~CoreScene() override;

    void create(const engine::SceneParams& params) override;
    void show(engine::ScenePhase phase) override;
    void destroy() override;

    // `onSplashSceneHide`: called once by start-up when the splash overlay has gone.
    void onSplashSceneHide();
    // `coreListener`: the handler of the app event of that name.
    void coreListener(const std::string& intent);
    void updateEverything();
    // A round holds the machine (the HUD is blocked).
    bool locked() const;

    // What the scene built; null where creation stopped before it.
    Reels* reels() const { return reelsBuilt_ ? &parts_->reels : nullptr; }
    SpinCycle* spinCycle() const { return parts_ ? &parts_->spin : nullptr; }
    Hud* hud() const { return parts_ ? &parts_->hud : nullptr; }
    payout::Winning* winning() const { return parts_ ? &parts_->winning : nullptr; }
    MinigameLaunch* minigames() const { return parts_ ? &parts_->minigames : nullptr; }
    const DefinitionLoad& definitionLoad() const { return load_; }
    const std::shared_ptr<engine::Image>& backgroundImage() const { return background_; }

    // What the features are given; valid from creation on.
    Services& services() { return *services_; }
    Events& events() { return events_; }
    Features& features() { return features_; }

  private:
    class SceneMachine;

    void createLayers();
    void loadSounds();
    void showNotices();
    bool setupReels();
    void stackLayers();
    void handleLaunchNotification();
    void showRateUsPrompt();
    void installServices();
    bool atRest() const;

    // MachineSurface.
    std::shared_ptr<engine::DisplayObject> pictureAt(int column, int slot) const override;
    std::shared_ptr<engine::Group> reelWindow() const override;
    std::shared_ptr<engine::Group> sceneView() const override;
    std::shared_ptr<engine::DisplayObject> background() const override;
    std::shared_ptr<engine::DisplayObject> winTextField() const override;
    void playSound(const std::string& name) override;
    void saveRecords() override;

    DefinitionLoad load_;
    bool noticesShown_ = false;
    bool reelsBuilt_ = false;
    std::shared_ptr<engine::SpriteSheet> reelSheet_;
    std::shared_ptr<engine::Image> background_;
    AppEnvironment hudEnvironment_;

    std::vector<FeatureInstall> featureInstalls_;
    Events events_;
    Features features_;
    std::unique_ptr<Overlays> overlays_;
    std::unique_ptr<RestQueue> rest_;
    std::unique_ptr<SceneMachine> machine_;
    std::unique_ptr<Services> services_;
    std::unique_ptr<MachineParts> parts_;
};

}  // namespace game::core
