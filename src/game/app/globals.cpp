#include "game/app/globals.h"

namespace game {

namespace {
Globals& instance() {
    static Globals value;
    return value;
}
}  // namespace

Globals& globals() { return instance(); }

void resetGlobals() { instance() = Globals(); }

}  // namespace game
