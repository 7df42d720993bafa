/*
 * Builds the desktop services from one set of options and ties their lifetimes together, with a
 * single alerts object shared by the platform and the store.
 */
#include "engine/platform/platform.h"

namespace engine {

Platform makeDesktopPlatform(App& app, DesktopPlatformOptions options) {
    Platform platform;
    auto alerts = std::make_shared<DrawnAlerts>(app, options.style);
    platform.alerts = alerts;
    platform.notifications = std::make_shared<DesktopNotifications>(app, options.notificationsFile,
                                                                    options.launchNotification);
    if (options.withAds) {
        // One look for everything: this replaces any style already set in the ad options.
        options.ads.style = options.style;
        platform.ads = std::make_shared<DesktopAdProvider>(app, options.ads);
    }
    // The store holds the alerts by reference: keep them alive together.
    struct StoreWithAlerts : DesktopAppStore {
        // The base is initialised first, while the pointer is still set; moving it into keep
        // afterwards leaves the alerts object where it is, so the base's reference stays valid.
        StoreWithAlerts(std::shared_ptr<Alerts> a, std::string id, UrlOpener o)
            : DesktopAppStore(*a, std::move(id), std::move(o)), keep(std::move(a)) {}
        std::shared_ptr<Alerts> keep;
    };
    platform.store = std::make_shared<StoreWithAlerts>(alerts, options.packageId, options.opener);
    return platform;
}

}  // namespace engine
