#pragma once

#include <cstdint>
#include <string>

// What the web build's C++ asks of the page around it (orvanti_pre.js holds the other half).
namespace engine::web {

// The loop is about to take over: sp is the C stack pointer below every frame that must live on.
void pageLoopStarting(uintptr_t sp);
// The game has quit (an autoplay's end, ?frames=N): the page says so and stops drawing.
void pageLoopEnded();
// The first frame is on screen (the page notes when, for the start-up figure).
void firstFrameShown();
// Focuses (or lets go of) the page's hidden text input, which brings up a phone's keyboard.
void showKeyboard(bool show);
// The page's own origin ("http://127.0.0.1:8444").
std::string pageOrigin();

}  // namespace engine::web
