/*
 * Moves numeric properties of display objects over time. to() records the wanted values in a
 * shared state; update() reads the start values when the delay is over, writes the blended values
 * on each frame and runs the callbacks. Handles refer to the states weakly, and cancelling only
 * marks a state as done. The sweep at the end of update() removes done states and gives back their
 * decoration count, so that count stays raised until then.
 */
#include "engine/time/tweens.h"

#include <algorithm>
#include <array>

#include "engine/display/display_object.h"

namespace engine {

namespace {

// Frame times carry rounding errors; a frame that lands a hair before a start or end time counts
// as having reached it.
constexpr double kTimeEpsilon = 1e-6;

// A new property also needs a case in field(), a line in collect() and in from(), and room in the
// two arrays of nine in State.
enum class Prop : uint8_t { x, y, xScale, yScale, rotation, alpha, width, height, filter };

// Returns a reference, so begin() reads and apply() writes through the same mapping.
float& field(DisplayObject& o, Prop p) {
    switch (p) {
        case Prop::x:
            return o.x;
        case Prop::y:
            return o.y;
        case Prop::xScale:
            return o.xScale;
        case Prop::yScale:
            return o.yScale;
        case Prop::rotation:
            return o.rotation;
        case Prop::alpha:
            return o.alpha;
        case Prop::width:
            return o.width;
        case Prop::height:
            return o.height;
        case Prop::filter:
            return o.filter.intensity;
    }
    return o.x;
}

struct Channel {
    Prop prop;
    float start;
    float end;
};

}  // namespace

struct TweenHandle::State {
    std::weak_ptr<DisplayObject> target;
    std::array<Channel, 9> channels;
    uint8_t channelCount = 0;
    // collect() adds a property at most once, so nine places are enough.
    std::array<std::pair<Prop, float>, 9> wanted;  // values as given, before start
    uint8_t wantedCount = 0;
    double created = 0;
    double startAt = 0;  // end of the delay
    double time = 0;
    Easing easing = Easing::linear;
    bool delta = false;
    bool started = false;
    bool done = false;
    bool decoration = false;  // counted in the target's decoration tweens until released
    int iterations = 1;
    int pass = 0;
    // Clock time at which the pause began; negative while not paused.
    double pausedAt = -1;
    std::string tag;
    std::function<void()> onStart;
    std::function<void()> onComplete;

    // Runs at the end of the delay, so the tween starts from where the object is then and not from
    // where it was when to() was called.
    void begin(DisplayObject& o) {
        channelCount = 0;
        for (uint8_t i = 0; i < wantedCount; ++i) {
            const auto [p, v] = wanted[i];
            const float s = field(o, p);
            // With x at 40 and a given value of 10, a delta tween ends at 50 and a plain one at
            // 10.
            channels[channelCount++] = {p, s, delta ? s + v : v};
        }
        started = true;
    }
    void apply(DisplayObject& o, double blend) const {
        for (uint8_t i = 0; i < channelCount; ++i) {
            const Channel& c = channels[i];
            field(o, c.prop) = static_cast<float>(c.start + (c.end - c.start) * blend);
        }
    }
};

void TweenHandle::cancel() const {
    if (auto s = state_.lock()) {
        s->done = true;
        // Dropping the callbacks frees what they captured and ensures that a cancelled tween does
        // not report completion.
        s->onComplete = nullptr;
        s->onStart = nullptr;
    }
}

bool TweenHandle::running() const {
    auto s = state_.lock();
    if (!s || s->done) return false;
    auto t = s->target.lock();
    return t && !t->isRemoved();
}

namespace {

void collect(const TweenProps& p, std::array<std::pair<Prop, float>, 9>& out, uint8_t& n) {
    auto add = [&](Prop prop, const std::optional<float>& v) {
        if (v) out[n++] = {prop, *v};
    };
    add(Prop::x, p.x);
    add(Prop::y, p.y);
    add(Prop::xScale, p.xScale);
    add(Prop::yScale, p.yScale);
    add(Prop::rotation, p.rotation);
    add(Prop::alpha, p.alpha);
    add(Prop::width, p.width);
    add(Prop::height, p.height);
    add(Prop::filter, p.filterIntensity);
}

}  // namespace

TweenHandle Tweens::to(const std::shared_ptr<DisplayObject>& target, TweenProps props,
                       TweenOptions options) {
    auto s = std::make_shared<TweenHandle::State>();
    s->target = target;
    collect(props, s->wanted, s->wantedCount);
    s->created = clock_->nowMs();
    s->startAt = s->created + std::max(0.0, options.delayMs);
    s->time = std::max(0.0, options.timeMs);
    s->easing = options.easing;
    s->delta = options.delta;
    s->iterations = options.iterations;
    s->tag = std::move(options.tag);
    s->onStart = std::move(options.onStart);
    s->onComplete = std::move(options.onComplete);
    // A tween without a usable target is still listed, already done, so the caller gets a handle
    // that is not running and the next update() removes the state.
    if (!target || target->isRemoved()) {
        s->done = true;
    } else if (options.decoration) {
        s->decoration = true;
        // Paired with the decrement in release(); the flag in the state records that this tween
        // owes one.
        ++target->decorationTweens_;
    }
    (updating_ ? added_ : tweens_).push_back(s);
    return TweenHandle(s);
}

// The jump to the given values happens at once, even when a delay holds the tween itself back.
TweenHandle Tweens::from(const std::shared_ptr<DisplayObject>& target, TweenProps props,
                         TweenOptions options) {
    if (!target) return {};
    // Tween to the present values after jumping to the given ones.
    TweenProps back;
    auto swap = [&](std::optional<float>& given, std::optional<float>& out, float& present) {
        if (!given) return;
        // The present value must be saved before the next line overwrites it.
        out = present;
        present = *given;
    };
    DisplayObject& o = *target;
    swap(props.x, back.x, o.x);
    swap(props.y, back.y, o.y);
    swap(props.xScale, back.xScale, o.xScale);
    swap(props.yScale, back.yScale, o.yScale);
    swap(props.rotation, back.rotation, o.rotation);
    swap(props.alpha, back.alpha, o.alpha);
    swap(props.width, back.width, o.width);
    swap(props.height, back.height, o.height);
    swap(props.filterIntensity, back.filterIntensity, o.filter.intensity);
    // The saved values are absolute; as a delta they would be added to the position jumped to.
    options.delta = false;
    return to(target, back, std::move(options));
}

void Tweens::cancelTag(const std::string& tag) {
    // Includes added_, so a callback can cancel a tween that was started during the same update.
    for (auto* list : {&tweens_, &added_})
        for (auto& s : *list)
            if (s->tag == tag) TweenHandle(s).cancel();
}

void Tweens::cancelTarget(const DisplayObject& target) {
    for (auto* list : {&tweens_, &added_})
        for (auto& s : *list) {
            auto t = s->target.lock();
            // A target that no longer exists locks to null and cannot equal the address of a
            // living object.
            if (t.get() == &target) TweenHandle(s).cancel();
        }
}

void Tweens::cancelAll() {
    for (auto* list : {&tweens_, &added_})
        for (auto& s : *list) TweenHandle(s).cancel();
}

void Tweens::pauseTag(const std::string& tag) {
    const double now = clock_->nowMs();
    for (auto& s : tweens_)
        if (s->tag == tag && s->pausedAt < 0) s->pausedAt = now;
}

void Tweens::resumeTag(const std::string& tag) {
    const double now = clock_->nowMs();
    for (auto& s : tweens_)
        if (s->tag == tag && s->pausedAt >= 0) {
            // Shifts the start by the length of the pause: started at 200, paused at 300 and
            // resumed at 1000 gives 900, so 100 ms have still elapsed. A pause during the delay
            // lengthens the wait in the same way.
            s->startAt += now - s->pausedAt;
            s->pausedAt = -1;
        }
}

void Tweens::update(double nowMs) {
    // While this is set, to() appends to added_. Growing tweens_ here could move its elements in
    // the middle of the loop.
    updating_ = true;
    // Index loop: callbacks may start tweens (they go to added_) but never shrink tweens_.
    for (size_t i = 0; i < tweens_.size(); ++i) {
        TweenHandle::State& s = *tweens_[i];
        if (s.done || s.pausedAt >= 0) continue;
        if (nowMs + kTimeEpsilon < s.startAt) continue;
        // The locked pointer also keeps the object alive if a callback drops the last other
        // reference to it.
        auto target = s.target.lock();
        if (!target || target->isRemoved()) {
            s.done = true;
            continue;
        }
        if (!s.started) {
            s.begin(*target);
            if (s.onStart) {
                // Moved out before the call, because cancel() clears onStart and would otherwise
                // destroy the function while it runs.
                auto fn = std::move(s.onStart);
                fn();
                // onStart may have cancelled its own tween.
                if (s.done) continue;
            }
        }
        const double elapsed = nowMs - s.startAt;
        if (s.time > 0 && elapsed + kTimeEpsilon < s.time) {
            // With a start at 200, a time of 1000 and now at 450, the progress is 0.25; a linear
            // tween from 10 to 30 then stands at 15.
            s.apply(*target, ease(s.easing, elapsed / s.time));
            continue;
        }
        // This pass is over: land exactly on its final value (a loop returns to the start).
        s.apply(*target, ease(s.easing, 1.0));
        ++s.pass;
        // With 3 iterations the tween ends when pass reaches 3; zero or less repeats until it is
        // cancelled or the target goes.
        if (s.iterations <= 0 || s.pass < s.iterations) {
            // The next pass starts where this one should have ended, not at now: a 400 ms pass
            // noticed at 416.7 continues from 400. started stays true, so the pass replays the
            // same start and end values, and a delta does not add up. The minimum step covers a
            // time of 0.
            s.startAt += std::max(s.time, kTimeEpsilon * 10);
            continue;
        }
        // Set before the callback, so running() is already false inside onComplete.
        s.done = true;
        if (s.onComplete) {
            auto fn = std::move(s.onComplete);
            fn();
        }
    }
    updating_ = false;
    std::erase_if(tweens_, [](const auto& s) {
        if (s->done) release(*s);
        return s->done;
    });
    if (!added_.empty()) {
        // Joined after the loop, so a tween started by a callback gets its first step in the next
        // update().
        tweens_.insert(tweens_.end(), added_.begin(), added_.end());
        added_.clear();
    }
}

void Tweens::release(TweenHandle::State& state) {
    if (!state.decoration) return;
    // Cleared first, so a second call cannot lower the target's count twice.
    state.decoration = false;
    if (auto target = state.target.lock()) --target->decorationTweens_;
}

size_t Tweens::runningCount() const {
    size_t n = 0;
    // Delayed and paused tweens count as running, as do those whose target has gone until update()
    // notices it.
    for (const auto& s : tweens_) n += s->done ? 0 : 1;
    for (const auto& s : added_) n += s->done ? 0 : 1;
    return n;
}

}  // namespace engine
