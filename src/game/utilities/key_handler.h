#pragma once

#include "engine/core/connection.h"

namespace engine {
class App;
struct KeyEvent;
}  // namespace engine

namespace game::utility {

// The app-wide key handler. It never takes a key, so the overlays' back-key handlers still
// see every one. On release: in debug mode "s" captures the screen into the pictures folder
// with a flash, "p" logs whether the reels spin, "o" asks the machine for the odds simulation;
// in any mode Tab switches the developer log on for the rest of the run.
engine::Connection installKeyHandler(engine::App& app);

// What the handler does with one key event (exposed for tests); always false.
bool handleAppKey(engine::App& app, const engine::KeyEvent& event);

}  // namespace game::utility
