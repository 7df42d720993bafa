/*
 * Turns the diamonds in the player record into levels: the climb is worked out first, and the
 * record, the event and the save follow only if it gained a level.
 */
#include "game/core/round/levels.h"

#include "game/core/definition.h"
#include "game/core/events.h"
#include "game/utilities/records.h"
#include "game/utilities/save_policy.h"

namespace game::core {

diamonds::Climb raiseLevel(records::PlayerRecord& store, const MachineData& machine,
                           SavePolicy& saves, Events& events) {
    diamonds::Climb climb =
        diamonds::climb(static_cast<double>(store.level), store.diamonds.totalDiamonds,
                        machine.betValues, machine.levelsNeededToNextBet);
    // The climb is already computed here, so a refused one is overwritten with the record's own
    // figures; collectDiamonds announces a level whenever levelsGained is above 0.
    if (!machine.diamonds.enabled || !machine.topBarEnabled || climb.levelsGained <= 0) {
        climb.level = static_cast<double>(store.level);
        climb.collected = store.diamonds.totalDiamonds;
        climb.threshold = diamonds::nextLevelDiamonds(climb.level, machine.betValues,
                                                      machine.levelsNeededToNextBet);
        climb.levelsGained = 0;
        return climb;
    }
    store.level = static_cast<int64_t>(climb.level);
    store.diamonds.totalDiamonds = climb.collected;
    // Told once per climb, with the final level: going from 3 to 5 emits only LevelUp 5.
    events.emit(LevelUp{static_cast<int>(climb.level)});
    saves.saveAt(SaveOccasion::levelReached);
    return climb;
}

}  // namespace game::core
