#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/connection.h"
#include "engine/time/timers.h"
#include "game/core/services.h"

namespace engine {
class Group;
}

// Auto-spin: holding the spin button for a second starts it; it spins again each time the
// machine comes to rest, until the spin button is tapped, or by itself on a feature (free
// spins, a minigame, a win of the big tier or more), when the credits fall below the bet, or
// when the game leaves the foreground. The spin button wears a ring and "AUTO" while it runs.
namespace game::core::auto_spin {

// The pause at rest before the next spin (shortened by turbo).
inline constexpr double kGapMs = 500;

enum class Stop { none, tapped, freeSpins, minigame, bigWin, credits, background };
const char* reasonText(Stop reason);

// Why an overlay that opens stops auto-spin (none: it does not).
Stop stopForOverlay(const std::string& name);
// Why a finished round stops it: a win of the big tier or more.
Stop stopForRound(double won, double maxWin, double bet);
// Why the next spin cannot start: credits below the bet.
Stop stopForCredits(double credits, double bet);

class AutoSpin final : public AutoSpins {
  public:
    AutoSpin(engine::App& app, Services& services);
    ~AutoSpin() override;
    AutoSpin(const AutoSpin&) = delete;
    AutoSpin& operator=(const AutoSpin&) = delete;

    bool running() const override { return running_; }
    Stop lastStop() const { return lastStop_; }
    void start();
    void stop(Stop reason);

  private:
    void spinNext();
    void scheduleNext();
    void showBadge(bool shown);

    engine::App& app_;
    Services& services_;
    bool running_ = false;
    Stop lastStop_ = Stop::none;
    std::vector<engine::Connection> connections_;
    engine::TimerHandle next_;
    std::shared_ptr<engine::Group> badge_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

// The feature's installation: one AutoSpin for the machine's life, kept by its features.
void installAutoSpin(engine::App& app, Services& services);

}  // namespace game::core::auto_spin
