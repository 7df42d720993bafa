#pragma once

namespace engine::physics {

// Turns frame times into a whole number of fixed steps, carrying the remainder to the next
// frame, so the simulation runs the same at 30 or 60 frames per second. A long stall (a
// suspended app, a debugger) runs at most maxSteps and drops the rest instead of catching up.
class FixedStep {
  public:
    explicit FixedStep(double stepMs, int maxSteps = 8) : stepMs_(stepMs), maxSteps_(maxSteps) {}

    // How many steps elapsedMs owes now.
    int take(double elapsedMs);
    double stepMs() const { return stepMs_; }
    double carriedMs() const { return carriedMs_; }
    void reset() { carriedMs_ = 0; }

  private:
    double stepMs_;
    int maxSteps_;
    double carriedMs_ = 0;
};

}  // namespace engine::physics
