/*
 * Reads both effect switches from the player's record on each call, keeping no copy.
 */
#include "game/core/machine/environment.h"

#include "game/utilities/records.h"

namespace game::core {

bool MachineEnvironment::specialEffectsOn() {
    return store().specialeffects;
}

bool MachineEnvironment::soundEffectsOn() {
    return store().soundeffects;
}

}  // namespace game::core
