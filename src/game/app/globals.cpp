#include "game/app/globals.h"

#include "engine/app/app.h"

namespace game {

namespace {
Globals& instance() {
    static Globals value;
    return value;
}
}  // namespace

Globals& globals() {
    return instance();
}

engine::Random& Globals::random() {
    return app ? app->random() : standInRandom_;
}

const engine::WallClock& Globals::wallClock() const {
    return app ? app->wallClock() : *standInWallClock;
}

void resetGlobals() {
    instance() = Globals();
}

}  // namespace game
