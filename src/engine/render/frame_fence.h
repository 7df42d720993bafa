#pragma once

struct SDL_Renderer;

namespace engine {

// Keeps the GPU at most one frame behind. A GL driver queues presented frames without waiting,
// and Mesa's llvmpipe keeps the data of every queued frame until it has rasterised it, so a
// loop that presents faster than the rasteriser runs grows without bound. After each present
// this marks the frame and waits until the frame before it has finished. Renderers that are not
// GL (the software renderer) finish each frame as they draw it: there is nothing to wait for.
class FrameFence {
  public:
    explicit FrameFence(SDL_Renderer* renderer);
    ~FrameFence();
    FrameFence(const FrameFence&) = delete;
    FrameFence& operator=(const FrameFence&) = delete;

    // Call right after presenting. Returns the milliseconds spent waiting for the GPU.
    double afterPresent();
    // Waits until everything sent so far has been drawn (before the renderer goes).
    double finish();
    bool active() const { return finish_ != nullptr; }

  private:
    using Sync = void*;
    Sync (*fenceSync_)(unsigned condition, unsigned flags) = nullptr;
    unsigned (*clientWaitSync_)(Sync sync, unsigned flags, unsigned long long timeout) = nullptr;
    void (*deleteSync_)(Sync sync) = nullptr;
    void (*finish_)() = nullptr;
    Sync previous_ = nullptr;
};

}  // namespace engine
