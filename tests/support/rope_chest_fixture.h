#pragma once

#include "game/minigames/cut_rope/cut_rope.h"
#include "game/minigames/pharaoh_chest/pharaoh_chest.h"
#include "support/minigame_fixture.h"

namespace rope_chests_test {

using Json = nlohmann::ordered_json;
// The shared minigame fixture: the machine's real payout flow records every prize.
using minigames_test::MinigameFixture;

}  // namespace rope_chests_test
