/*
 * Passes the engine's calls to the page's script through small JavaScript stubs over hooks on
 * Module; only pageOrigin brings a value back.
 */
#include "engine/platform/web/page.h"

#include <emscripten.h>

#include <cstdlib>

// Declared by orvanti_library.js; a call keeps what SDL2 needs from Emscripten in the page.
extern "C" void orvanti_page_needs();

namespace engine::web {

namespace {

EM_JS(void, jsLoopStarting, (uintptr_t sp), { Module.orvantiLoopStarting(sp); });
EM_JS(void, jsLoopEnded, (), { Module.orvantiLoopEnded(); });
EM_JS(void, jsFirstFrame, (), { Module.orvantiFirstFrame(); });
// The flag crosses as an int, 1 or 0, and !! makes it a real boolean for the hook.
EM_JS(void, jsShowKeyboard, (int show), { Module.orvantiShowKeyboard(!!show); });
EM_JS(char*, jsPageOrigin, (), { return Module.orvantiNewString(location.origin); });

}  // namespace

void pageLoopStarting(uintptr_t sp) {
    orvanti_page_needs();
    jsLoopStarting(sp);
}

void pageLoopEnded() {
    jsLoopEnded();
}

void firstFrameShown() {
    jsFirstFrame();
}

void showKeyboard(bool show) {
    jsShowKeyboard(show ? 1 : 0);
}

std::string pageOrigin() {
    char* text = jsPageOrigin();
    // Copied before the free below, since the buffer belongs to this caller; a null gives an empty
    // origin.
    std::string origin = text ? text : "";
    std::free(text);
    return origin;
}

}  // namespace engine::web
