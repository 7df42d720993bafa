#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/clock.h"

namespace engine {

class Timers;

// Options of a timer. A timer with an owner is cancelled as soon as the owner is gone, so a
// timer started by an object or scene never runs after it (pass obj or a scene's lifetime()).
struct TimerOptions {
    std::string tag{};
    std::weak_ptr<const void> owner{};
    bool hasOwner = false;  // set by withOwner(); an expired owner only counts when set

    template <typename T>
    TimerOptions& withOwner(const std::shared_ptr<T>& o) {
        owner = std::static_pointer_cast<const void>(std::shared_ptr<const T>(o));
        hasOwner = true;
        return *this;
    }
};

// A started timer. Copyable; cancelling through any copy cancels the timer. Outliving the
// Timers service is harmless.
class TimerHandle {
  public:
    TimerHandle() = default;
    void cancel() const;
    void pause(double nowMs) const;
    void resume(double nowMs) const;
    bool pending() const;  // not yet finished or cancelled
    int firings() const;   // how often it has fired so far
    double dueMs() const;  // when it fires next (meaningless once finished)
    explicit operator bool() const { return !state_.expired(); }

  private:
    friend class Timers;
    struct State;
    explicit TimerHandle(std::weak_ptr<State> state) : state_(std::move(state)) {}
    std::weak_ptr<State> state_;
};

// One-shot and repeating timers, fired by the loop in step 3 of every frame. A timer of delay d
// started at time t fires on the first frame whose time is at least t + d; timers due on the
// same frame fire in order of their due time, then of their start. A timer started during a
// frame's firing fires no earlier than the next frame. A repeating timer fires at most once per
// frame and keeps its rhythm (the next due time is the last due time plus the delay).
class Timers {
  public:
    explicit Timers(const Clock& clock) : clock_(&clock) {}

    // Fires fn once after delayMs.
    TimerHandle after(double delayMs, std::function<void()> fn, TimerOptions options = {});

    // Fires fn every delayMs, count times (count <= 0: without end). fn receives the firing
    // number, 1 first.
    TimerHandle every(double delayMs, int count, std::function<void(int)> fn,
                      TimerOptions options = {});

    void cancel(const TimerHandle& handle) { handle.cancel(); }
    void cancelTag(const std::string& tag);
    void cancelAll();
    void pauseTag(const std::string& tag);
    void resumeTag(const std::string& tag);

    // Step 3 of the loop: fires every timer that is due at clock time now.
    void update(double nowMs);

    size_t pendingCount() const;
    double nowMs() const { return clock_->nowMs(); }

  private:
    TimerHandle start(double delayMs, int count, std::function<void(int)> fn, TimerOptions options);

    const Clock* clock_;
    std::vector<std::shared_ptr<TimerHandle::State>> timers_;
    uint64_t nextSequence_ = 0;
};

}  // namespace engine
