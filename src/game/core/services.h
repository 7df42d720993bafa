#pragma once

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/scenes/scene.h"
#include "game/core/events.h"
#include "game/core/features.h"
#include "game/core/hand_ins.h"
#include "game/core/round/celebrations.h"
#include "game/core/round/rest_queue.h"

namespace engine {
class App;
class Group;
}  // namespace engine

// What the machine scene hands to the features above it. A feature is a module with one
// `install(engine::App&, Services&)`: it subscribes to the typed events, calls the machine's
// operations, opens overlays, and may put its own object in place of a do-nothing feature.
namespace game::core {

struct MachineDefinition;
class PayoutControl;
struct SceneState;
struct DeveloperFlags;

// The machine's own operations, as the features reach them.
class Machine {
  public:
    using Json = nlohmann::ordered_json;
    virtual ~Machine() = default;

    // The payout flow: an amount of credits (a number or its text; anything else counts as 0)
    // joins the win still to be paid, and the flow carries the round on to its end. An overlay
    // that pays or ends something calls it once when it has gone.
    virtual void runPayout(const Json& specialWinAmount = Json()) = 0;
    // The same payout, as what hands a prize to it (a minigame) takes it.
    virtual PayoutControl& payout() = 0;
    // Opens a random minigame of the machine; a request while one is up is dropped (true).
    virtual bool startMinigame() = 0;
    // Adds free spins and opens the free-spins popup.
    virtual void showFreeSpinPopup(double totalFreeSpins) = 0;
    // The mega-win celebration for creditsWon (it credits nothing itself).
    virtual void coinExplode(int tier, double creditsWon) = 0;

    // Refreshes the HUD's text fields, the diamond bar, or both and the thumbnail.
    virtual void updateTextFields() = 0;
    virtual void updateDiamondBar() = 0;
    virtual void updateEverything() = 0;

    virtual bool isDoubleDiamonds() const = 0;
    virtual bool isDoubleCredits() const = 0;

    // Starts a paid spin as a tap on the spin button at rest does; false when the machine is
    // locked or has no reels.
    virtual bool spin() = 0;

    // Blocks the HUD as a spin does, until the payout flow that follows reaches the end of the
    // round (a grant of credits, free spins or a minigame).
    virtual void lock() = 0;
    virtual bool locked() const = 0;
    // A minigame is up (`isInMinigame`).
    virtual bool isInMinigame() const = 0;
    // The developer panel's switches for the next spin.
    virtual DeveloperFlags& developerFlags() = 0;

    // Saves the player and the device record.
    virtual void saveRecords() = 0;

    // What overlays, gifts and boosts hand back to the round.
    virtual RoundHandIns& handIns() = 0;
    // What the celebrations hand back when they have gone.
    virtual CelebrationsGone& celebrations() = 0;
    // A gift popup is owed (the level-up overlay, a notification, the developer panel).
    virtual bool isGiftOwed() const = 0;
    // No round, payout, minigame or overlay is under way.
    virtual bool atRest() const = 0;

    // The machine's flags and tables (the owed gift, owed free spins, the pending minigame,
    // the display layers), its definition, and the scene's view (`mainSceneGroup`).
    virtual SceneState& state() = 0;
    virtual const MachineDefinition& definition() const = 0;
    virtual std::shared_ptr<engine::Group> view() const = 0;
};

// Opens the overlays above the machine: modal, built anew, with a fade when asked. Every
// opening is announced as OverlayShown.
class Overlays {
  public:
    Overlays(engine::App& app, Events& events) : app_(app), events_(events) {}

    // False when no overlay of that name is registered.
    bool show(const std::string& name, engine::SceneParams params = {}, bool fade = false);
    // Registers an overlay's factory with the scene manager.
    void add(const std::string& name, std::function<std::unique_ptr<engine::Scene>()> factory);
    bool shown() const;

  private:
    engine::App& app_;
    Events& events_;
};

struct Services {
    engine::App& app;
    Events& events;
    Machine& machine;
    Overlays& overlays;
    RestQueue& rest;
    Features& features;

    // Runs grant once the machine is at rest: no spin, payout, minigame or overlay running.
    // Anything that arrives late (a restore, a gift on resume, a tapped notification, a video
    // reward) comes in this way. source names it in the log.
    void whenAtRest(std::string source, std::function<void()> grant) {
        rest.whenAtRest(std::move(source), std::move(grant));
    }
};

// A feature module's installation, called once when the machine scene has been built.
using FeatureInstall = std::function<void(engine::App&, Services&)>;

}  // namespace game::core
