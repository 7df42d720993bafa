// The desktop loop: turns paced to the real clock, or back to back on a manual one.
#include <chrono>
#include <thread>

#include "engine/app/app.h"
#include "engine/core/clock.h"
#include "engine/scenes/scene_manager.h"

namespace engine {

void App::pace() {
    if (manualClock_) {
        // Headless: exactly one frame of virtual time per turn, no waiting. The frame count
        // gives the time, so no rounding error builds up.
        manualClock_->set(headlessBaseMs_ + static_cast<double>(frame_) * 1000.0 / 60.0);
        return;
    }
    const double now = clock_->nowMs();
    if (nextFrameDue_ <= 0 || now - nextFrameDue_ > 100) nextFrameDue_ = now;
    nextFrameDue_ += kFrameMs;
    const double wait = nextFrameDue_ - clock_->nowMs();
    if (wait > 0) std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(wait));
}

int64_t App::run(int64_t maxFrames) {
    int64_t turns = 0;
    while (!quitting_ && (maxFrames < 0 || turns < maxFrames)) {
        step();
        ++turns;
        if (quitting_) break;
        pace();
    }
    if (quitting_) scenes_->collectGarbage();
    return turns;
}

}  // namespace engine
