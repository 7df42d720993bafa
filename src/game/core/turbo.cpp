/*
 * Looks the setting up anew on each call; a missing or non-boolean value counts as off.
 */
#include "game/core/turbo.h"

#include "game/app/globals.h"

namespace game::core::turbo {

bool on() {
    const auto* value = globals().storeTable.other(kSetting);
    return value && value->is_boolean() && value->get<bool>();
}

double scaled(double ms) {
    return on() ? ms * kFactor : ms;
}

}  // namespace game::core::turbo
