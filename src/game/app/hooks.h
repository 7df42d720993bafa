#pragma once

#include <functional>
#include <string>

namespace engine {
class App;
}

namespace game {

// Where start-up meets modules that are optional in a build: the machine scene, the
// game-server client, the ad wrapper, analytics, the on-screen log. Each is set by its module
// when it is linked in; an unset hook is reported in the developer log and skipped, so the
// game starts and plays offline without them.
struct StartupHooks {
    // Enters the machine scene with the scene parameter levelPath. Unset: the scene registered
    // as "core" is entered, if any.
    std::function<void(engine::App&, const std::string& levelPath)> enterMachineScene;
    // `onSplashSceneHide` of the machine scene's `functions`.
    std::function<void()> onSplashSceneHide;
    // The machine's `areReelsSpinning` of `boolean` (developer key "p").
    std::function<bool()> reelsSpinning;

    // Game-server client `networkCalls`.
    std::function<void(engine::App&)> loadNetworkCalls;
    std::function<void(bool openLeaderboard, bool showNotices)> submitUsersData;
    std::function<void()> restoreUsersData;
    std::function<void()> getMachineConfigs;
    std::function<void()> showSupportOverlay;

    // Modules loaded by start-up.
    std::function<void(engine::App&)> loadOnScreenLog;    // utilities/onscreenprint
    std::function<void(engine::App&)> loadABtest;         // utilities/ABtest
    std::function<void(engine::App&)> loadNotifications;  // the local-notification plugin
    std::function<void(engine::App&)> loadSocialLogin;    // reports the install on load
    std::function<void(engine::App&)> loadAdClass;        // utilities/adClass
};

}  // namespace game
