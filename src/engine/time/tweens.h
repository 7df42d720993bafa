#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/clock.h"
#include "engine/time/easing.h"

namespace engine {

class DisplayObject;

// The properties a tween can move. Unset members stay untouched.
struct TweenProps {
    std::optional<float> x{}, y{};
    std::optional<float> xScale{}, yScale{};
    std::optional<float> rotation{};  // degrees, clockwise
    std::optional<float> alpha{};
    std::optional<float> width{}, height{};
    std::optional<float> filterIntensity{};  // the object's filter (brightness intensity, ...)

    TweenProps& scale(float s) {
        xScale = s;
        yScale = s;
        return *this;
    }
};

struct TweenOptions {
    double timeMs = 500;
    double delayMs = 0;
    Easing easing = Easing::linear;
    std::string tag{};
    // The values are offsets from where the object stands when the tween starts.
    bool delta = false;
    // How many times the tween runs (a new pass starts from the same start values); <= 0 runs
    // without end.
    int iterations = 1;
    // The tween animates an idle ornament (a throb or a flip that repeats while the machine is at
    // rest): while it runs, its target draws as a decoration (DisplayObject::isDecoration), so
    // a window that shows nothing else moving redraws it at the lower decoration rate.
    bool decoration = false;
    std::function<void()> onStart{};     // after the delay, when the start values are taken
    std::function<void()> onComplete{};  // after the last pass; not called when cancelled
};

class TweenHandle {
  public:
    TweenHandle() = default;
    void cancel() const;
    bool running() const;  // not yet complete, cancelled or ended with its target
    explicit operator bool() const { return !state_.expired(); }

  private:
    friend class Tweens;
    struct State;
    explicit TweenHandle(std::weak_ptr<State> state) : state_(std::move(state)) {}
    std::weak_ptr<State> state_;
};

// Tweens move display-object properties over time; the loop advances them in step 3 of every
// frame, after the timers. A tween holds its target weakly: when the target is removed from
// the display tree or destroyed, the tween simply ends (no onComplete). The start values are
// taken when the delay has passed. A tween of duration d whose delay ended at time t reaches its
// end values on the first frame at or after t + d, and its onComplete runs on that frame.
class Tweens {
  public:
    explicit Tweens(const Clock& clock) : clock_(&clock) {}

    TweenHandle to(const std::shared_ptr<DisplayObject>& target, TweenProps props,
                   TweenOptions options = {});
    // Jumps to props now and tweens back to the present values.
    TweenHandle from(const std::shared_ptr<DisplayObject>& target, TweenProps props,
                     TweenOptions options = {});

    void cancel(const TweenHandle& handle) { handle.cancel(); }
    void cancelTag(const std::string& tag);
    void cancelTarget(const DisplayObject& target);
    void cancelAll();
    void pauseTag(const std::string& tag);
    void resumeTag(const std::string& tag);

    // Step 3 of the loop.
    void update(double nowMs);

    size_t runningCount() const;

  private:
    // Drops the target's count of decoration tweens for a tween that has ended.
    static void release(TweenHandle::State& state);

    const Clock* clock_;
    std::vector<std::shared_ptr<TweenHandle::State>> tweens_;
    std::vector<std::shared_ptr<TweenHandle::State>> added_;  // started during update()
    bool updating_ = false;
};

}  // namespace engine
