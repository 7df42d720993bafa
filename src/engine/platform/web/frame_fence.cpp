// The browser paces WebGL itself and keeps at most a frame or so in flight: nothing to wait for.
#include "engine/render/frame_fence.h"

namespace engine {

FrameFence::FrameFence(SDL_Renderer*) {}

FrameFence::~FrameFence() = default;

double FrameFence::afterPresent() {
    return 0;
}

double FrameFence::finish() {
    return 0;
}

}  // namespace engine
