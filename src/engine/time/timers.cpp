/*
 * Keeps timers as shared states that Timers owns and handles refer to weakly. start() registers a
 * state with its due time; update() collects the due ones, sorts them, runs their callbacks and
 * then removes those that are no longer live. Cancelling only marks a state, so a callback may
 * cancel timers without changing the list.
 */
#include "engine/time/timers.h"

#include <algorithm>
#include <utility>

namespace engine {

namespace {
// Frame times are sums of 1000/60; a due time that lands a hair after a frame still counts.
constexpr double kTimeEpsilon = 1e-6;
}  // namespace

struct TimerHandle::State {
    double delay = 0;
    double due = 0;
    int count = 1;  // <= 0: endless
    int fired = 0;
    uint64_t sequence = 0;
    bool cancelled = false;
    bool finished = false;
    double pausedRemaining = -1;  // >= 0 while paused
    std::function<void(int)> fn;
    std::string tag;
    std::weak_ptr<const void> owner;
    bool hasOwner = false;

    // hasOwner is needed because a weak_ptr that was never set also counts as expired; without it,
    // timers with no owner would be dead from the start.
    bool live() const { return !cancelled && !finished && !(hasOwner && owner.expired()); }
};

void TimerHandle::cancel() const {
    if (auto s = state_.lock()) {
        s->cancelled = true;
        // Releases whatever the function captured now, though the state stays listed until the
        // next update().
        s->fn = nullptr;
    }
}

void TimerHandle::pause(double nowMs) const {
    // Stores the time left: due at 500 and paused at 300 keeps 200, and a resume at 1000 makes it
    // due at 1200. An overdue timer keeps 0, and a second pause changes nothing.
    if (auto s = state_.lock(); s && s->live() && s->pausedRemaining < 0)
        s->pausedRemaining = std::max(0.0, s->due - nowMs);
}

void TimerHandle::resume(double nowMs) const {
    if (auto s = state_.lock(); s && s->pausedRemaining >= 0) {
        s->due = nowMs + s->pausedRemaining;
        s->pausedRemaining = -1;
    }
}

bool TimerHandle::pending() const {
    auto s = state_.lock();
    return s && s->live();
}

int TimerHandle::firings() const {
    auto s = state_.lock();
    return s ? s->fired : 0;
}

double TimerHandle::dueMs() const {
    auto s = state_.lock();
    return s ? s->due : 0;
}

TimerHandle Timers::after(double delayMs, std::function<void()> fn, TimerOptions options) {
    return start(
        delayMs, 1, [fn = std::move(fn)](int) { fn(); }, std::move(options));
}

TimerHandle Timers::every(double delayMs, int count, std::function<void(int)> fn,
                          TimerOptions options) {
    // Endless counts become 0, which update() recognises by its count > 0 test.
    return start(delayMs, count <= 0 ? 0 : count, std::move(fn), std::move(options));
}

TimerHandle Timers::start(double delayMs, int count, std::function<void(int)> fn,
                          TimerOptions options) {
    auto state = std::make_shared<TimerHandle::State>();
    state->delay = std::max(0.0, delayMs);
    state->due = clock_->nowMs() + state->delay;
    state->count = count;
    state->sequence = nextSequence_++;
    state->fn = std::move(fn);
    state->tag = std::move(options.tag);
    state->owner = std::move(options.owner);
    state->hasOwner = options.hasOwner;
    timers_.push_back(state);
    return TimerHandle(state);
}

void Timers::cancelTag(const std::string& tag) {
    for (auto& t : timers_)
        if (t->tag == tag) {
            t->cancelled = true;
            t->fn = nullptr;
        }
}

void Timers::cancelAll() {
    for (auto& t : timers_) {
        t->cancelled = true;
        t->fn = nullptr;
    }
}

void Timers::pauseTag(const std::string& tag) {
    const double now = clock_->nowMs();
    for (auto& t : timers_)
        if (t->tag == tag) TimerHandle(t).pause(now);
}

void Timers::resumeTag(const std::string& tag) {
    const double now = clock_->nowMs();
    for (auto& t : timers_)
        if (t->tag == tag) TimerHandle(t).resume(now);
}

void Timers::update(double nowMs) {
    // Only timers that exist now may fire in this pass; those started by callbacks wait.
    std::vector<std::shared_ptr<TimerHandle::State>> due;
    for (const auto& t : timers_)
        if (t->live() && t->pausedRemaining < 0 && t->due <= nowMs + kTimeEpsilon) due.push_back(t);
    std::sort(due.begin(), due.end(), [](const auto& a, const auto& b) {
        return a->due != b->due ? a->due < b->due : a->sequence < b->sequence;
    });
    for (const auto& t : due) {
        // An earlier callback in this pass may also have paused this timer or let its owner go.
        if (!t->live() || t->pausedRemaining >= 0) continue;  // cancelled by an earlier one
        // Counted before the call, so firings() already includes the running one.
        ++t->fired;
        const int firing = t->fired;
        if (t->count > 0 && t->fired >= t->count) {
            t->finished = true;
        } else {
            // Added to the old due time and not to now, so lateness does not build up: a 100 ms
            // timer due at 100 that fires at 116.7 is next due at 200. The minimum step moves the
            // due time on even when the delay is 0.
            t->due += std::max(t->delay, kTimeEpsilon * 10);
        }
        // Keep the function alive while it runs, even if it cancels its own timer.
        auto fn = t->finished ? std::move(t->fn) : t->fn;
        if (fn) fn(firing);
    }
    // Removal waits until the callbacks are done, and also takes out timers whose owner has gone.
    std::erase_if(timers_, [](const auto& t) { return !t->live(); });
}

size_t Timers::pendingCount() const {
    // Cancelled states can still be in the list, so its size would be too high. Paused timers
    // count as pending.
    return static_cast<size_t>(
        std::count_if(timers_.begin(), timers_.end(), [](const auto& t) { return t->live(); }));
}

}  // namespace engine
