#pragma once

#include <cstdint>

#include "game/app/run_app.h"

namespace game {

// `--autoplay N`: runs the game and plays N spins by itself. An autoplay is a check as much as
// a game, so it ends non-zero when it could not play its spins (a machine that does not load,
// one that stalls) or when its last save of the records failed. Start-up hooks must be installed.
int runAutoplay(AppOptions options, int64_t spins);

}  // namespace game
