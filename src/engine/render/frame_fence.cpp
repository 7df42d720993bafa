/*
 * Limits how far the GPU can lag by waiting on GL sync objects. The constructor looks up the GL
 * functions and leaves finish_ null when the renderer is not GL, which turns each later call into
 * a no-op. With fences, afterPresent marks the new frame and waits for the previous one; without
 * them it drains the GPU every time.
 */
#include "engine/render/frame_fence.h"

#include <SDL.h>

#include <chrono>
#include <string>

namespace engine {

namespace {

// From the GL headers (ARB_sync, core since GL 3.2 and GLES 3.0).
constexpr unsigned kSyncGpuCommandsComplete = 0x9117;
constexpr unsigned kSyncFlushCommandsBit = 0x00000001;
constexpr unsigned kWaitFailed = 0x911D;
constexpr unsigned long long kWaitForeverNs = 5'000'000'000ULL;  // a stuck driver ends a wait

double msSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

}  // namespace

FrameFence::FrameFence(SDL_Renderer* renderer) {
    SDL_RendererInfo info;
    if (!renderer || SDL_GetRendererInfo(renderer, &info) != 0 || !info.name) return;
    // A prefix test, so "opengl" and "opengles2" both match.
    if (std::string(info.name).rfind("opengl", 0) != 0) return;
    // The function lookups below need a current context.
    if (!SDL_GL_GetCurrentContext()) return;
    finish_ = reinterpret_cast<void (*)()>(SDL_GL_GetProcAddress("glFinish"));
    fenceSync_ =
        reinterpret_cast<Sync (*)(unsigned, unsigned)>(SDL_GL_GetProcAddress("glFenceSync"));
    clientWaitSync_ = reinterpret_cast<unsigned (*)(Sync, unsigned, unsigned long long)>(
        SDL_GL_GetProcAddress("glClientWaitSync"));
    deleteSync_ = reinterpret_cast<void (*)(Sync)>(SDL_GL_GetProcAddress("glDeleteSync"));
    // Fences need ARB_sync (core in GL 3.2); without them every frame is finished whole.
    const bool hasSync = SDL_GL_ExtensionSupported("GL_ARB_sync");
    // Fences are used with all their functions or not at all; a null fenceSync_ is what sends
    // afterPresent down the glFinish path.
    if (!hasSync || !fenceSync_ || !clientWaitSync_ || !deleteSync_) fenceSync_ = nullptr;
}

FrameFence::~FrameFence() {
    if (previous_ && deleteSync_) deleteSync_(previous_);
}

double FrameFence::afterPresent() {
    if (!finish_) return 0;
    const auto start = std::chrono::steady_clock::now();
    if (!fenceSync_) {
        finish_();
        return msSince(start);
    }
    Sync current = fenceSync_(kSyncGpuCommandsComplete, 0);
    if (previous_) {
        // The flush bit makes sure the fence has been submitted, or the wait could be for a
        // command still sitting in the queue. A timeout is not a failure: after 5 seconds the old
        // fence is deleted and the loop goes on.
        if (clientWaitSync_(previous_, kSyncFlushCommandsBit, kWaitForeverNs) == kWaitFailed)
            finish_();
        deleteSync_(previous_);
    }
    previous_ = current;
    if (!current) finish_();  // no fence made: do not let frames pile up
    return msSince(start);
}

double FrameFence::finish() {
    if (!finish_) return 0;
    const auto start = std::chrono::steady_clock::now();
    finish_();
    if (previous_) {
        // glFinish has already passed this fence, so it is deleted without a wait and the next
        // afterPresent starts with none.
        deleteSync_(previous_);
        previous_ = nullptr;
    }
    return msSince(start);
}

}  // namespace engine
