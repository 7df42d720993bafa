/*
 * Starts the machine scene for tests with power-ups, gifts, minigames and celebrations installed,
 * and gives them short access to its state. A test calls start() itself, optionally with hooks
 * that alter the stored records and machine data; the globals are then filled, the platform and
 * ads are built, and the scene is entered. After that the test moves time on frame by frame,
 * mostly through runUntil(), and looks at records, overlays, log lines and opened links. The
 * globals are shared by the whole process, so they are reset both before a start and after each
 * test.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/app/app.h"
#include "engine/display/display.h"
#include "engine/files/files.h"
#include "engine/files/paths.h"
#include "engine/input/input.h"
#include "engine/platform/platform.h"
#include "engine/scenes/scene_manager.h"
#include "engine/testing/test_app.h"
#include "game/minigames/launch.h"
#include "game/scenes/celebrations.h"
#include "game/app/fonts.h"
#include "game/app/globals.h"
#include "game/core/gift/gift.h"
#include "game/core/powerups/powerups.h"
#include "game/core/scene.h"
#include "game/core/state.h"
#include "game/scenes/feature_overlays.h"
#include "game/utilities/adClass.h"
#include "game/utilities/loadsave.h"
#include "game/utilities/records.h"
#include "game/utilities/sounds.h"
#include "game/utilities/toast.h"

namespace game::core::testing {

// What a test can change before the scene exists. The two hooks edit JSON in place and may be left
// empty; launchArgs is handed to the globals as it is; splashDone set to false leaves the scene
// waiting for onSplashSceneHide().
struct BoostsOptions {
    std::function<void(Json& store, Json& device)> records{};
    std::function<void(Json& machineData)> machineData{};
    Json launchArgs = Json::object();
    bool splashDone = true;
};

// The machine scene with the power-ups and gift features, over the desktop platform stand-ins
// (notifications in the test's documents folder, drawn alerts, an ad provider that answers
// quickly, a store whose opener only records), in a headless app on manual clocks.
class BoostsTest : public ::testing::Test {
  protected:
    using Options = BoostsOptions;

    // Called by each test instead of running from SetUp, so that options can be passed. The order
    // matters: the app comes first, then the globals that refer to its services, and the scene
    // last.
    void start(const Options& options = Options()) {
        resetGlobals();
        resetSceneState();
        const char* env = std::getenv("ORVANTI_RESOURCES");
        const std::filesystem::path resources = env ? env : ORVANTI_DEFAULT_RESOURCES;
        engine::TestApp::Options appOptions;
        appOptions.resourceDir = resources;
        app_ = std::make_unique<engine::TestApp>(appOptions);
        engine::App& a = app_->app();

        Globals& g = globals();
        // Log lines are kept in the fixture for logged(). The callback holds this, so it must not
        // outlive the test; TearDown's resetGlobals comes before the fixture is gone.
        g.logOutput = [this](std::string_view line) { log.emplace_back(line); };
        g.isDebug = true;
        g.app = &a;
        g.resourceDirectory = resources;
        g.documentsDirectory = a.files().documentsDir();
        g.fonts = fontList();
        installFontAliases(a.display().fonts());
        const int64_t now = app_->wallClock().nowSeconds();
        // The records as stored JSON first, so a test can put damaged values through the reader.
        Json storeJson = Json::object(), deviceJson = Json::object();
        if (options.records) options.records(storeJson, deviceJson);
        g.storeTable = records::readPlayer(storeJson, now, g.random());
        g.deviceTable = records::readDevice(deviceJson, now, "test");
        g.sounds = std::make_shared<SoundManager>(&a.audio(), &a.events(), &a.timers(), resources);
        g.toast = std::make_shared<Toasts>(a);
        if (auto json = engine::readJsonFile(resources / "machines/ostrel/machinedata.json")) {
            // The hook edits the parsed data before it reaches the globals, and so before the
            // scene is entered.
            if (options.machineData) options.machineData(*json);
            g.machineData = *json;
        }
        g.launchArgs = options.launchArgs;

        engine::DesktopPlatformOptions platform;
        platform.notificationsFile = g.documentsDirectory / "notifications.json";
        platform.packageId = "com.orvanti.slots";
        // Times in milliseconds on the app's manual clock: the provider is ready after a few
        // frames, and a video ends only once a test has run 3000 ms.
        platform.ads.initMs = 10;
        platform.ads.loadMs = 10;
        platform.ads.videoMs = 3000;
        // No browser is started. The address is stored in opened, and true tells the caller that
        // opening worked.
        platform.opener = [this](const std::string& url) {
            opened.push_back(url);
            return true;
        };
        g.platform = std::make_shared<engine::Platform>(engine::makeDesktopPlatform(a, platform));
        // Takes the ads service out of the platform made just above, so the platform has to be in
        // place first.
        g.adClass = std::make_shared<AdClass>(a, g.platform->ads,
                                              AdClass::Options{false, true, true, std::string()});

        // Shared by the power-up and gift installers, so both features register with the same set
        // of screens.
        auto screens = std::make_shared<scenes::FeatureScreens>();
        // A failure here returns from start() only, and the test body would carry on; a test can
        // check HasFatalFailure() after the call.
        ASSERT_TRUE(enterMachineScene(a, "ostrel",
                                      {game::minigames::install, game::scenes::installCelebrations,
                                       powerups::install(screens),
                                       gift::install(screens)}));
        app_->frames(1);
        // Tells the scene that the splash is gone, after one frame has run. Without it the test
        // stays at the stage before the splash hides.
        if (options.splashDone) scene()->onSplashSceneHide();
    }

    void TearDown() override {
        Globals& g = globals();
        // The ad class was built from the platform's ads, so it goes before the platform. All four
        // objects were built on the app's services and are dropped while app_ still exists.
        g.adClass.reset();
        g.platform.reset();
        g.sounds.reset();
        g.toast.reset();
        app_.reset();
        resetGlobals();
        resetSceneState();
    }

    engine::TestApp& app() { return *app_; }
    SceneState& state() { return sceneState(); }
    // Null when the current scene is not a CoreScene, so check it after a scene change.
    CoreScene* scene() { return dynamic_cast<CoreScene*>(app_->app().scenes().currentScene()); }
    records::PlayerRecord& store() { return globals().storeTable; }
    records::DeviceRecord& device() { return globals().deviceTable; }
    int64_t now() { return app_->wallClock().nowSeconds(); }
    double credits() { return store().credits.toDouble(); }
    std::string overlay() {
        return app_->app().scenes().overlayShown() ? app_->app().scenes().overlayName() : "";
    }
    // The unchecked cast holds because start() always installs the desktop platform; call this
    // only after start().
    engine::DesktopNotifications& notifications() {
        return static_cast<engine::DesktopNotifications&>(*globals().platform->notifications);
    }
    engine::DrawnAlerts& alerts() {
        return static_cast<engine::DrawnAlerts&>(*globals().platform->alerts);
    }
    void system(engine::SystemEventType type) { app_->app().input().system({type, {}}); }

    // Tests the condition before each frame, so one that already holds returns true without time
    // moving. The limit is measured on the app's clock, not in real time, and the condition gets a
    // last look once it has passed.
    bool runUntil(const std::function<bool()>& pred, double maxMs = 30000) {
        const double end = app_->now() + maxMs;
        while (app_->now() < end) {
            if (pred()) return true;
            app_->frames(1);
        }
        return pred();
    }
    // Idle means that no reel spins and no overlay is up. That also holds before a spin begins, so
    // call it after the spin has started, or it returns at once.
    bool runUntilIdle(double maxMs = 60000) {
        return runUntil(
            [this] {
                return !state().boolean.areReelsSpinning && !app_->app().scenes().overlayShown();
            },
            maxMs);
    }
    bool logged(const std::string& part) const {
        for (const auto& line : log)
            if (line.find(part) != std::string::npos) return true;
        return false;
    }

    std::vector<std::string> log;
    std::vector<std::string> opened;

  private:
    std::unique_ptr<engine::TestApp> app_;
};

}  // namespace game::core::testing
