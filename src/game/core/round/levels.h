#pragma once

#include "game/core/diamonds.h"

namespace game {
class SavePolicy;
namespace records {
struct PlayerRecord;
}
}  // namespace game

namespace game::core {

class Events;
struct MachineData;

// Levels are the round's to raise, not the diamond bar's: the diamonds in the record (landed
// ones already added) climb as many levels as they reach, the record takes the new level and
// the surplus, it is saved and LevelUp is told. The diamond bar draws the figures it returns.
// Without the diamond bar in the machine (diamonds or top bar off) nothing climbs.
diamonds::Climb raiseLevel(records::PlayerRecord& store, const MachineData& machine,
                           SavePolicy& saves, Events& events);

}  // namespace game::core
