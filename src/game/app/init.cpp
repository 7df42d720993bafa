#include "game/app/init.h"

#include <functional>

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

}  // namespace

void init(engine::App& app) {
    Globals& g = globals();
    auto& hooks = g.hooks;
    auto& variables = app.scenes().variables();

    // Step 1.
    hooks.server().load(app);

    // Steps 2 and 3.
    const double splashTimer = g.isDebug ? kSplashDebugMs : kSplashMs;
    g.didTapYesOnAd = false;
    g.OS = kApplePlatform ? "ios" : "android";

    // Step 4.
    hooks.load(ModuleName::adClass, app);

    // Steps 5 to 7: requests whose answers come later; start-up does not wait.
    if (variables.get<bool>(scene_keys::kSwitchAccount, false))
        hooks.server().submitUsersData(false, false);
    if (variables.get<bool>(scene_keys::kIsFirstRun, false)) hooks.server().restoreUsersData();
    hooks.server().getMachineConfigs();

    // Steps 8 to 12.
    g.isIOS = kApplePlatform;
    g.sessionStartSpins = g.storeTable.stats.spins;
    g.deviceTable.freeSpins = 0;  // free spins left when the app stopped are dropped
    g.storeTable.timesplayed += 1;
    g.fonts = fontList();
    installFontAliases(app.display().fonts());

    // Steps 13 and 14.
    hooks.machine().enterMachineScene(app, g.machineName);
    scenes::registerSplashScene(app);
    engine::SceneOptions splash;
    splash.isModal = true;
    splash.params.set("splashTimer", splashTimer);
    splash.params.setObject("onComplete", std::function<void()>([&app] { onSplashComplete(app); }));
    app.scenes().showOverlay(scenes::SplashScene::kName, std::move(splash));

    // Step 15.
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
