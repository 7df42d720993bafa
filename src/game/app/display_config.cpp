/*
 * Starts from the struct's defaults and replaces only the package identifier.
 */
#include "game/app/display_config.h"

namespace game {

DisplayConfig displayConfig(const Settings& settings) {
    DisplayConfig config;
    config.packageIdentifier = settings.packageId;
    return config;
}

}  // namespace game
