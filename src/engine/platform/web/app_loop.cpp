// The browser's loop: one turn per animation frame.
//
// run() does not return. The browser owns the loop, so main() is left by a JavaScript throw
// (Emscripten's simulated infinite loop) and the frames on the way, the app's above all, stay
// where they are with no destructor run: the turns that follow go on using them. The page's
// script keeps the C stack pointer below those frames from then on (Module.orvantiLoopStack),
// so later calls into the program cannot write over them.
#include <SDL.h>
#include <emscripten.h>
#include <emscripten/stack.h>

#include <algorithm>

#include "engine/app/app.h"
#include "engine/core/clock.h"
#include "engine/input/input.h"
#include "engine/platform/web/page.h"
#include "engine/render/renderer.h"
#include "engine/scenes/scene_manager.h"

namespace engine {

namespace {

struct Loop {
    App* app = nullptr;
    int64_t maxFrames = -1;
    int64_t turns = 0;
    bool typing = false;
    bool shown = false;
};
Loop loop;

// What the turns cost since the page last asked (orvanti.frames() in orvanti_pre.js): turns,
// frames drawn, the sum and the longest of the turns' own times and of the drawing in them (ms);
// the frames drawn right after a turn that drew too (the picture moving on, as while the reels
// spin), the time since that turn summed, and how many of them came a display frame or more
// late; and the share of the screen the drawn frames redrew, summed.
struct TurnReport {
    double turns = 0, drawn = 0, turnMs = 0, longestTurnMs = 0, drawMs = 0;
    double movingFrames = 0, movingMs = 0, lateFrames = 0, redrawnShare = 0;
};
TurnReport report;
double lastTurnAt = -1;
bool lastTurnDrew = false;

// A hidden tab is a phone app sent to the background: the game hears suspend and resume.
int tabVisibility(void*, SDL_Event* event) {
    if (event->type == SDL_WINDOWEVENT) {
        if (event->window.event == SDL_WINDOWEVENT_HIDDEN)
            event->window.event = SDL_WINDOWEVENT_MINIMIZED;
        else if (event->window.event == SDL_WINDOWEVENT_SHOWN)
            event->window.event = SDL_WINDOWEVENT_RESTORED;
    }
    return 1;
}

}  // namespace

void App::pace() {
    // The animation frame paces the real clock; a manual one (?virtual-time) moves one frame.
    if (manualClock_)
        manualClock_->set(headlessBaseMs_ + static_cast<double>(frame_) * 1000.0 / 60.0);
}

int64_t App::run(int64_t maxFrames) {
    // A page is never quit by the back key: the browser's own back leaves it.
    config_.backKeyQuits = false;
    SDL_SetEventFilter(tabVisibility, nullptr);
    loop = {this, maxFrames, 0, false, false};
    web::pageLoopStarting(emscripten_stack_get_current());
    emscripten_set_main_loop_arg(
        [](void*) {
            App& app = *loop.app;
            if (app.quitting_ || (loop.maxFrames >= 0 && loop.turns >= loop.maxFrames)) {
                emscripten_cancel_main_loop();
                app.scenes_->collectGarbage();
                web::pageLoopEnded();
                return;
            }
            const double began = emscripten_get_now();
            app.step();
            const bool drew = app.lastFrame().drawn;
            if (drew && lastTurnDrew && lastTurnAt >= 0) {
                const double since = began - lastTurnAt;
                report.movingFrames += 1;
                report.movingMs += since;
                if (since > 1.5 * kFrameMs) report.lateFrames += 1;
            }
            lastTurnAt = began;
            lastTurnDrew = drew;
            ++loop.turns;
            app.pace();
            const double took = emscripten_get_now() - began;
            report.turns += 1;
            report.turnMs += took;
            report.longestTurnMs = std::max(report.longestTurnMs, took);
            if (app.lastFrame().drawn) {
                report.drawn += 1;
                report.drawMs += app.lastFrame().drawMs;
                report.redrawnShare += app.renderer().context().lastRedrawnShare();
            }
            if (!loop.shown && app.lastFrame().drawn) {
                loop.shown = true;
                web::firstFrameShown();
            }
            // A text field that takes keys shows the phone's keyboard through the page's input.
            const bool typing = app.input().textEntryActive();
            if (typing != loop.typing) web::showKeyboard(typing);
            loop.typing = typing;
        },
        nullptr, 0, 1);
    return loop.turns;  // not reached
}

// The report so far, and a fresh one from here.
extern "C" EMSCRIPTEN_KEEPALIVE const double* orvanti_turn_report() {
    static TurnReport taken;
    taken = report;
    report = {};
    return &taken.turns;
}

// One turn at once, outside the animation frames (the page runs one when the tab hides, so
// the game hears of it and saves before the browser stops calling).
extern "C" EMSCRIPTEN_KEEPALIVE void orvanti_turn_now() {
    if (!loop.app || loop.app->quitting()) return;
    loop.app->step();
    ++loop.turns;
}

}  // namespace engine
