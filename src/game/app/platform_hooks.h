#pragma once

namespace game {

struct StartupHooks;

// Start-up's loading of the phone services: `notifications` (with the alerts, the ad plugin
// and the store, the desktop's stand-ins here) and `adClass` over the ad plugin.
void installPlatformHooks(StartupHooks& hooks);

}  // namespace game
