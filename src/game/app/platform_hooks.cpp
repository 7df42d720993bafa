/*
 * Supplies the start-up modules for the notifications and adClass slots. Loading notifications
 * builds the desktop platform and stores it in the globals. Loading adClass then takes its ad
 * provider from that platform, so notifications has to load first for ads to have a provider.
 */
#include "game/app/platform_hooks.h"

#include "engine/app/app.h"
#include "engine/platform/platform.h"
#include "game/app/fonts.h"
#include "game/app/globals.h"
#include "game/app/hooks.h"
#include "game/utilities/adClass.h"
#include "game/utilities/records.h"

namespace game {

namespace {

void loadPlatform(engine::App& app) {
    Globals& g = globals();
    engine::DesktopPlatformOptions options;
    options.notificationsFile = g.documentsDirectory / "notifications.json";
    options.packageId = g.settings.packageId;
    const auto fonts = fontList();
    if (fonts.size() >= 2) {
        options.style.titleFont = fonts[0];
        options.style.bodyFont = fonts[0];
    }
    // The desktop simulator has no ad plugin (every ad counts as watched).
    options.withAds = !g.isSimulator;
    engine::DesktopAdProvider::parseBehaviour(g.settings.desktopAds, options.ads.behaviour);
    // The platform is built from the finished options, so every option has to be set above this
    // line.
    g.platform = std::make_shared<engine::Platform>(engine::makeDesktopPlatform(app, options));
}

void loadAdClass(engine::App& app) {
    Globals& g = globals();
    AdClass::Options options;
    options.simulator = g.isSimulator;
    // Only the exact text "false" withholds consent.
    options.hasUserConsent = g.settings.adConsent != "false";
    options.testMode = g.isDebug;
    // The ad code per platform: the machine's key on Android, empty on Apple's.
    if (adPlatformTag() == "ios") {
        // The tests below run in order: the machine data exists, it has the key, the key is a
        // string. If one fails, appKey keeps its default.
        options.appKey = std::string();
    } else if (g.machineData && g.machineData->contains("adKey") &&
               (*g.machineData)["adKey"].is_string()) {
        options.appKey = (*g.machineData)["adKey"].get<std::string>();
    }
    g.adClass = std::make_shared<AdClass>(app, g.platform ? g.platform->ads : nullptr, options);
}

}  // namespace

// Installing only stores two small forwarding objects. The settings and globals are read when
// start-up calls load, by which time runApp has applied the settings file and the overrides.
void installPlatformHooks(StartupHooks& hooks) {
    struct Platform final : StartupModule {
        void load(engine::App& app) override { loadPlatform(app); }
    };
    struct Ads final : StartupModule {
        void load(engine::App& app) override { loadAdClass(app); }
    };
    hooks.provide(ModuleName::notifications, std::make_unique<Platform>());
    hooks.provide(ModuleName::adClass, std::make_unique<Ads>());
}

}  // namespace game
