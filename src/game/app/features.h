#pragma once

#include <vector>

#include "game/core/services.h"

// The features this build plugs into the machine: power-ups, gifts and notifications, the
// menu screens, the server client, analytics, ads, developer tools. Each is a module with one
// install(engine::App&, core::Services&); a new feature adds its install to this list.
namespace game {

std::vector<core::FeatureInstall> gameFeatures();

}  // namespace game
