#include "game/app/init.h"

#include <memory>

#include "engine/app/app.h"
#include "engine/display/display.h"
#include "engine/events/event_bus.h"
#include "engine/scenes/scene_manager.h"
#include "game/app/fonts.h"
#include "game/app/globals.h"
#include "game/app/hooks.h"
#include "game/app/scene_keys.h"
#include "game/scenes/splashScene.h"
#include "game/utilities/developer_log.h"
#include "game/utilities/save_policy.h"

namespace game {

namespace {

constexpr bool kApplePlatform =
#if defined(__APPLE__)
    true;
#else
    false;
#endif

// Start-up's part once the splash has gone.
class AfterSplash final : public scenes::SplashHandOver {
  public:
    explicit AfterSplash(engine::App& app) : app_(app) {}
    void splashHidden() override { onSplashComplete(app_); }

  private:
    engine::App& app_;
};

}  // namespace

void init(engine::App& app) {
    Globals& g = globals();
    auto& hooks = g.hooks;
    auto& variables = app.scenes().variables();

    // The game-server client first: later steps send requests through it.
    hooks.server().load(app);

    const double splashTimer = g.isDebug ? kSplashDebugMs : kSplashMs;
    g.didTapYesOnAd = false;
    g.OS = kApplePlatform ? "ios" : "android";

    hooks.load(ModuleName::adClass, app);

    // Requests whose answers come later; start-up does not wait.
    if (variables.get<bool>(scene_keys::kSwitchAccount, false))
        hooks.server().submitUsersData(false, false);
    if (variables.get<bool>(scene_keys::kIsFirstRun, false)) hooks.server().restoreUsersData();
    hooks.server().getMachineConfigs();

    g.isIOS = kApplePlatform;
    g.sessionStartSpins = g.storeTable.stats.spins;
    g.deviceTable.freeSpins = 0;  // free spins left when the app stopped are dropped
    g.storeTable.timesplayed += 1;
    g.fonts = fontList();
    installFontAliases(app.display().fonts());

    // The machine, with the splash above it.
    hooks.machine().enterMachineScene(app, g.machineName);
    scenes::registerSplashScene(app, std::make_shared<AfterSplash>(app));
    engine::SceneOptions splash;
    splash.isModal = true;
    splash.params.set("splashTimer", splashTimer);
    app.scenes().showOverlay(scenes::SplashScene::kName, std::move(splash));

    g.saves.saveAt(SaveOccasion::initDone);
}

void onSplashComplete(engine::App& app) {
    Globals& g = globals();
    // The splash can still be up when the game shuts down; its records are gone by then.
    if (g.app != &app) return;
    std::string line = "Device ID: ";
    line.append(g.deviceTable.deviceID);
    utility::print(line);
    g.hooks.machine().onSplashSceneHide();
    app.events().dispatch("countlyListener", "init");
    g.saves.saveAt(SaveOccasion::splashComplete);
}

}  // namespace game
