#pragma once

#include <string>

#include "game/app/settings.h"

// The display configuration given to the platform before anything runs.
namespace game {

struct DisplayConfig {
    int contentWidth = 720;
    int contentHeight = 1280;
    bool portrait = true;
    int framesPerSecond = 60;
    std::string appName = "Orvanti";
    std::string appVersion = "1.300";
    std::string mode = "release";
    std::string packageIdentifier;  // a setting of the build
};

// The configuration with the build's package identifier.
DisplayConfig displayConfig(const Settings& settings);

}  // namespace game
