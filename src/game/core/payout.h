#pragma once

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "game/core/definition.h"
#include "game/core/state.h"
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
class Events;
}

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

// Step 8 of the flow, the free-spin pot. With free spins left the spin's win joins the pot and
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
// celebrations reach of the machine scene. The scene fills it when it is created and passes it
// to installWinning(); a hook left empty makes the step that needs it do nothing.
struct MachineLink {
    engine::App* app = nullptr;
    Events* events = nullptr;  // the machine's typed events; none in a flow-only test
    SceneState* state = nullptr;
    const MachineDefinition* definition = nullptr;

    // The picture of a reel slot (column from 1, slot 1 above the window, 2.. the visible rows).
    std::function<std::shared_ptr<engine::DisplayObject>(int column, int slot)> pictureAt;
    // The reel window (the clipping container the badges group lives in).
    std::function<std::shared_ptr<engine::Group>()> reelWindow;
    // The machine scene's view (`mainSceneGroup`) and its background picture.
    std::function<std::shared_ptr<engine::Group>()> sceneView;
    std::function<std::shared_ptr<engine::DisplayObject>()> background;
    // The HUD's win field (`winTextField`).
    std::function<std::shared_ptr<engine::DisplayObject>()> winTextField;
    // Plays a sound effect of the machine by name ("payout", "payoutbig", "wildspread").
    std::function<void(const std::string& name)> playSound;
    // Saves the player and the device record.
    std::function<void()> saveRecords;
};

// Installs runPayout, drawBoxes, coinExplode, drawBadges, clearWinPresentation,
// showFreeSpinPopup, runRespins, changeToFreespinBG and removeFreespinBG into
// `functions` of the link's state, and registers the overlays "scenes/coinexplode2",
// "scenes/fiveinrow" and "scenes/freespins" with the app's scene manager.
void installWinning(const MachineLink& link);

// One call of the flow (what `runPayout` of `functions` runs).
void runPayout(const std::shared_ptr<MachineLink>& link, const Json& specialWinAmount);

}  // namespace game::core::payout
