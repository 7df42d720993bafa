#pragma once

#include <chrono>

namespace engine {

// Monotonic milliseconds for the loop, timers and tweens. Injected, so tests and headless runs
// step time exactly instead of reading the system.
class Clock {
  public:
    virtual ~Clock() = default;
    virtual double nowMs() const = 0;
};

// Follows the steady system clock, counted from construction.
class RealClock final : public Clock {
  public:
    RealClock() : start_(std::chrono::steady_clock::now()) {}
    double nowMs() const override;

  private:
    std::chrono::steady_clock::time_point start_;
};

// Stands where it is put. The loop advances it by whole frames in headless runs and tests.
class ManualClock final : public Clock {
  public:
    explicit ManualClock(double startMs = 0) : now_(startMs) {}
    double nowMs() const override { return now_; }
    void set(double ms) { now_ = ms; }
    void advance(double ms) { now_ += ms; }

  private:
    double now_;
};

// One frame at 60 frames per second.
inline constexpr double kFrameMs = 1000.0 / 60.0;

}  // namespace engine
