/*
 * Keeps one Globals in a function-local static, built on first use; resetting assigns over that
 * same object, so references to it stay valid.
 */
#include "game/app/globals.h"

#include "engine/app/app.h"
#include "game/utilities/clock_time.h"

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

// The lambdas capture nothing and look up globals() when called, so a wallet from the temporary in
// resetGlobals still reaches the live storeTable.
Wallet Globals::makeWallet() {
    return Wallet(
        []() -> records::PlayerRecord& { return globals().storeTable; },
        [] { return records::scoreKeys(utility::getTimezoneTime(globals().wallClock())); });
}

void resetGlobals() {
    instance() = Globals();
}

}  // namespace game
