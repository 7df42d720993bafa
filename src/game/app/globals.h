#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/random.h"
#include "engine/core/wall_clock.h"
#include "game/app/hooks.h"
#include "game/app/settings.h"
#include "game/core/wallet/wallet.h"
#include "game/utilities/records.h"
#include "game/utilities/save_policy.h"

namespace engine {
class App;
class Connection;
class Group;
class SocialLogin;
struct Platform;
}  // namespace engine

namespace game {

class AdClass;
class SoundManager;
class Toasts;
namespace networkcalls {
class NetworkCalls;
}
namespace core {
class CoreScene;
struct SceneState;
}  // namespace core
namespace countly {
class Countly;
}

// The game's named globals, gathered in one place. Everything here lives for the whole run;
// start-up fills it and every module reads it. Nothing else in the game is global.
struct Globals {
    // Run state.
    bool isExiting = false;    // set when the platform ends the app; no server request after
    bool isDebug = false;      // debug mode: developer log, panel, trace tags, debug keys
    bool debugTester = false;  // developer log switched on by the Tab key
    bool isSimulator = false;  // running as the desktop simulator (--simulator)
    bool offline = false;      // --offline: the device reports no internet

    // The machine.
    std::string machineName = "ostrel";
    // The machine scene's shared state (its flags, counters, lists and layers), made when it is
    // first asked for, which may be before the scene exists; the machine's folder `levelPath`, its view `mainSceneGroup` and
    // its `overrides`, set by the scene; and the running scene itself.
    // Held apart so that a change to the machine's state does not rebuild every reader of
    // the globals.
    std::shared_ptr<core::SceneState> sceneState;
    std::string levelPath;
    std::shared_ptr<engine::Group> mainSceneGroup;
    nlohmann::ordered_json overrides = nlohmann::ordered_json::object();
    core::CoreScene* machineScene = nullptr;
    std::optional<nlohmann::ordered_json> machineData;  // no value: missing or unparsable

    // The records (game/utilities/records.h), read at start-up. Their credits move only
    // through the wallet; they are written by the save policy.
    records::PlayerRecord storeTable;
    records::DeviceRecord deviceTable;
    Wallet wallet = makeWallet();
    SavePolicy saves;

    // Platform.
    std::string OS = "android";  // "ios" on Apple platforms
    bool isIOS = false;
    std::string deviceId;            // this installation's identifier
    std::vector<std::string> fonts;  // 1-based in the game's texts: fonts[0] is font 1
    std::string appKey;              // analytics application key (secret)
    nlohmann::ordered_json launchArgs = nlohmann::ordered_json::object();
    bool didTapYesOnAd = false;
    int64_t sessionStartSpins = 0;
    // The A/B split (`utilities/ABtest`): "A" or "B", and the house-ad menu text that goes with it.
    std::string abSplitVersion;
    std::string houseAdMenuString;

    // Where things live.
    std::filesystem::path documentsDirectory = ".";
    std::filesystem::path resourceDirectory = ".";

    // Services.
    Settings settings;
    engine::App* app = nullptr;            // the running app, while there is one
    std::shared_ptr<SoundManager> sounds;  // `sounds`
    std::shared_ptr<Toasts> toast;         // `toast`
    StartupHooks hooks;                    // modules start-up calls (see hooks.h)
    std::shared_ptr<networkcalls::NetworkCalls> networkCalls;  // `networkCalls`, once loaded
    std::shared_ptr<engine::SocialLogin> socialLogin;          // the social-login plugin
    std::shared_ptr<countly::Countly> countly;  // `utilities/countly`, when analytics is set

    // `notifications` and the other phone services (alerts, ad plugin, store); `adClass`.
    std::shared_ptr<engine::Platform> platform;
    std::shared_ptr<AdClass> adClass;

    // Where the developer log writes; empty writes to standard output. The listener gets every
    // line too (the on-screen log, while one is loaded).
    std::function<void(std::string_view)> logOutput;
    std::function<void(std::string_view)> logListener;
    // The debug keys' registration, from start-up to shutdown.
    std::shared_ptr<engine::Connection> keyHandler;

    // The one random generator and the wall clock: the app's while it runs. Without an app
    // (tools, tests of pure logic) a generator and a clock of their own stand in; a test may
    // put a manual clock there.
    engine::Random& random();
    const engine::WallClock& wallClock() const;
    std::shared_ptr<const engine::WallClock> standInWallClock =
        std::make_shared<engine::SystemWallClock>();

  private:
    static Wallet makeWallet();
    engine::Random standInRandom_;
};

// The one instance.
Globals& globals();

// Puts every global back to its start value (start-up of a new run; tests).
void resetGlobals();

}  // namespace game
