#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "engine/platform/ads.h"
#include "engine/platform/alerts.h"
#include "engine/platform/notifications.h"
#include "engine/platform/store.h"

namespace engine {

class App;

// The phone-only services, each behind its interface. A phone build supplies its own; the
// desktop gets the stand-ins of this folder.
struct Platform {
    std::shared_ptr<Alerts> alerts;
    std::shared_ptr<Notifications> notifications;
    std::shared_ptr<AdProvider> ads;  // null: no ad plugin
    std::shared_ptr<AppStore> store;
};

struct DesktopPlatformOptions {
    std::filesystem::path notificationsFile;        // where scheduled notifications are kept
    std::optional<std::string> launchNotification;  // launched as if by a tapped notification
    std::string packageId;
    bool withAds = true;
    DesktopAdOptions ads{};
    PlatformStyle style{};
    UrlOpener opener = systemUrlOpener();
};

Platform makeDesktopPlatform(App& app, DesktopPlatformOptions options);

}  // namespace engine
