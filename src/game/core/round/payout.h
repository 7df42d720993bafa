#pragma once

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "game/core/definition.h"
#include "game/core/operations.h"
#include "game/core/round/celebrations.h"
#include "game/core/types.h"
#include "game/core/types.h"

namespace engine {
class App;
class DisplayObject;
class Group;
}  // namespace engine

// The payout flow: after evaluation, and whenever an overlay that may pay has closed, it takes
// one decision per call until the spin is over. The arithmetic it shows and credits with lives
// here too, as plain functions, so the numbers can be checked without a screen.
namespace game::core {

struct SceneState;
class Events;
class MachineEnvironment;
namespace payline_display {
class PaylineDisplay;
}
namespace specials {
class Badges;
}
}  // namespace game::core

namespace game::core::payout {

using Json = nlohmann::ordered_json;

// An amount handed to the flow: a number, or a text holding one; anything else counts as 0.
// Not-a-number and infinities count as 0 as well, so they can never reach the credits.
double amountFrom(const Json& value);

enum class WinTier { none, big, awesome, mega };

// Tiers by the share of T = maxWin x bet the win reaches: mega from 3/4, awesome from 1/2,
// big from 1/4, each bound included.
WinTier winTier(double win, double maxWin, double bet);

// The counted presentation of a win in "count" mode.
struct CountPlan {
    double runningMs = 0;
    int steps = 0;
    double increment = 0;  // credited each step
    double remainder = 0;  // credited at the finish: win - steps x increment
};
CountPlan countPlan(double bet, double win);

// The free-spin pot step of the flow. With free spins left the spin's win joins the pot and
// the next free spin follows; when the series has just ended the pot becomes the win.
struct PotStep {
    bool respin = false;      // start the next free spin
    double pot = 0;           // the pot after the step
    double spinWin = 0;       // the spin's win after the step
    bool zeroHudWin = false;  // the series ended: the HUD's win amount goes to 0
};
PotStep potStep(double freeSpinsLeft, double pot, double spinWin);

// Whether the free-spin pot step applies at all.
inline bool potStepApplies(double freeSpinsLeft, double pot) {
    return freeSpinsLeft > 0 || pot > 0;
}

// What the payout flow, the payline display, the special icons, the free spins and the
// celebrations reach of the machine. Every member is required; the scene binds the real parts,
// a test of the flow binds recorders.
struct MachineLink {
    engine::App& app;
    Events& events;
    SceneState& state;
    const MachineDefinition& definition;
    MachineSurface& surface;
    SpinControl& spin;
    HudControl& hud;
    MinigameControl& minigames;
    PresentationReport& report;
    MachineEnvironment& environment;
};

class PayoutFlow;

// What the round owes the player, each taken by its step of the flow: a minigame (a landed
// minigame icon, the gift popup, the level-up overlay), free spins (the gift popup), a gift
// popup (the level-up overlay, a notification), a level reached (the diamond bar).
struct Owed {
    bool minigame = false;
    int freeSpins = 0;
    bool gift = false;
    bool levelUp = false;
    friend bool operator==(const Owed&, const Owed&) = default;
};

// The parts that follow a spin's evaluation: the payout flow, the payline display, the badges
// of special icons, the free-spin series and the celebrations, which are opened by name (see
// celebrations.h) and tell it when they have gone.
class Winning final : public RoundPayout,
                      public FreeSpinControl,
                      public WinPresentation,
                      public CelebrationsGone {
  public:
    Winning(const MachineLink& link, FreeSpinControl& freeSpins);
    ~Winning() override;
    Winning(const Winning&) = delete;
    Winning& operator=(const Winning&) = delete;

    void celebrationGone() override;
    void freeSpinsAwardGone() override;

    // `runPayout`: one call of the flow.
    void runPayout(const Json& specialWinAmount = Json()) override;

    // What the round owes (handed in) and where its payout stands.
    void freeSpinsOwed(int count) override;
    void minigameOwed() override;
    void giftOwed() override;
    void giftGiven() override;
    void levelReached() override;
    diamonds::Climb collectDiamonds() override;
    bool isGiftOwed() const override;
    bool payoutRunning() const override;
    bool finishPayoutNow() override;
    void roundStarted() override;
    void roundEnded() override;
    const Owed& owed() const;
    double amountWon() const override;
    double freeSpinWinnings() const override;
    double spinWin() const override;

    void showFreeSpinPopup(double totalFreeSpins) override;
    void runRespins() override;
    void changeToFreespinBG() override;
    void removeFreespinBG() override;

    void drawBadges(const SpinOutcome& outcome, const std::vector<ResultIcon>& visible) override;
    void drawBoxes(const std::vector<ResultIcon>& tmpReelIcons,
                   const std::vector<WinningPayline>& paylines) override;
    void clearWinPresentation() override;
    void coinExplode(int tier, double creditsWon) override;

    // The name of the flow's step that decided the last call ("" before the first).
    const std::string& lastStep() const;

  private:
    std::shared_ptr<MachineLink> link_;
    std::shared_ptr<payline_display::PaylineDisplay> paylines_;
    std::shared_ptr<specials::Badges> badges_;
    FreeSpinControl& freeSpins_;
    std::unique_ptr<PayoutFlow> flow_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace game::core::payout
