#include "game/utilities/scores.h"

#include "game/app/globals.h"
#include "game/utilities/clock_time.h"
#include "game/utilities/loadsave.h"
#include "game/utilities/records.h"

namespace game {

void updateScores(double credits, bool skipSaving) {
    Globals& g = globals();
    const auto keys = records::scoreKeys(utility::getTimezoneTime(g.wallClock()));
    records::addScore(g.storeTable, credits, keys);
    if (!skipSaving) loadsave::saveTable(g.storeTable, records::kStoreFile);
}

}  // namespace game
