/*
 * Builds enough of a slot machine around a minigame for a test to start one, play it and see what
 * it pays. Set-up binds fresh globals to the test app, installs the payout flow on the scene
 * state, wraps that flow so amounts are noted, and then installs the minigames. A started game
 * appears as the scene manager's overlay, and the amount it hands in passes through the wrapper
 * into the real flow. Time moves only when a test advances the app, and tear-down closes the
 * scenes before it clears the globals.
 */
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/app/app.h"
#include "engine/display/display.h"
#include "engine/files/paths.h"
#include "engine/input/events.h"
#include "engine/particles/particle_emitter.h"
#include "engine/scenes/scene_manager.h"
#include "engine/testing/test_app.h"
#include "engine/time/timers.h"
#include "engine/time/tweens.h"
#include "game/app/globals.h"
#include "game/core/definition.h"
#include "game/core/payout.h"
#include "game/core/state.h"
#include "game/minigames/launch.h"
#include "game/utilities/records.h"
#include "game/utilities/sounds.h"
#include "support/game_globals.h"

namespace minigames_test {

using Json = nlohmann::ordered_json;

// The machine around a minigame: the records, the real payout flow (payout mode "show"), a
// recorder for the end of the spin, the sound manager and the launch.
class MinigameFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        // The globals outlive a single test, so they are cleared before this test's app is bound
        // to them.
        game::resetGlobals();
        game::Globals& g = game::testing::bindGlobalsToTestApp(app);
        g.storeTable = game::records::readPlayer(Json{{"credits", 1000},
                                                      {"betAmount", 10},
                                                      {"level", 1},
                                                      {"specialeffects", true},
                                                      {"soundeffects", true}},
                                                 0, g.random());
        g.deviceTable = game::records::readDevice(Json{{"freeSpins", 0}}, 0, "test");
        // The manager is given pointers into app, which is why TearDown lets go of it while app
        // still exists.
        g.sounds = std::make_shared<game::SoundManager>(&app->audio(), &app->events(),
                                                        &app->timers(), app->files().resourceDir());

        definition.machineData.payoutMode = "show";
        definition.machineData.minigames = {"select_card", "vertical_wheel"};
        definition.derived.maxWin = 1e9;  // no win tiers: prizes are shown and credited plainly
        state.number.maxWin = 1e9;

        scene = app->display().newGroup();
        scene->toBack();  // below the overlays, as the machine scene is
        state.groups.bigWin = app->display().newGroup(scene.get());
        auto& f = state.functions;
        // Counts the ends of spins instead of starting anything new.
        f.roundOver = [this] { ++roundOvers; };
        f.isDoubleCredits = [] { return false; };
        f.updateTextFields = [] {};

        game::core::payout::MachineLink link;
        link.app = &app.app();
        link.state = &state;
        link.definition = &definition;
        // There are no reels here: picture and win text lookups answer null, and one scene group
        // serves as both reel window and scene view.
        link.pictureAt = [](int, int) -> std::shared_ptr<engine::DisplayObject> { return nullptr; };
        link.reelWindow = [this] { return scene; };
        link.sceneView = [this] { return scene; };
        link.winTextField = []() -> std::shared_ptr<engine::DisplayObject> { return nullptr; };
        link.playSound = [](const std::string&) {};
        link.saveRecords = [] {};
        game::core::payout::installWinning(link);
        // Every prize a minigame hands in (the flow's own calls carry no amount).
        auto flow = f.runPayout;
        // The flow is copied out before the slot is overwritten; calling f.runPayout from inside
        // the wrapper would make it call itself without end. Only a null amount goes unrecorded,
        // so a game that pays 0 still adds an entry.
        f.runPayout = [this, flow](const game::core::Json& amount) {
            if (!amount.is_null()) prizes.push_back(amount);
            flow(amount);
        };

        // Comes last, when the state's functions and the wrapped payout are already in place.
        game::minigames::installMinigames({&app.app(), &state, &definition});
    }

    // Scenes are shut down while the sounds and the app can still be reached through the globals;
    // the reverse order would pull both from under a closing scene.
    void TearDown() override {
        app->scenes().shutdown();
        game::globals().sounds.reset();
        game::globals().app = nullptr;
    }

    // Call this before start(): with one name in the list there is just one game to start.
    void only(const std::string& minigame) { definition.machineData.minigames = {minigame}; }
    // The cast drops any fraction, so 7.9 becomes level 7.
    void setLevel(double level) { game::globals().storeTable.level = static_cast<int64_t>(level); }
    void setEffects(bool on) { game::globals().storeTable.specialeffects = on; }
    double credits() const { return game::globals().storeTable.credits.toDouble(); }
    bool start() { return state.functions.startMinigame(); }

    // Gives null when the overlay is of another type or there is none, so callers assert the
    // result before using it.
    template <typename T>
    T* overlay() {
        return dynamic_cast<T*>(app->scenes().overlay());
    }

    // Waits until the overlay has gone and the payout flow has paid and ended the spin.
    void settle() { app.advance(3000); }

    // Counts the object itself and then everything below it, group by group. The static cast
    // relies on the isGroup() check before it.
    static int countEmitters(const engine::DisplayObject& object) {
        int n = dynamic_cast<const engine::ParticleEmitter*>(&object) ? 1 : 0;
        if (object.isGroup()) {
            for (const auto& child : static_cast<const engine::Group&>(object).children())
                n += countEmitters(*child);
        }
        return n;
    }

    // Declared first so that it is destroyed last, after the scene and state that hold objects
    // made by its display.
    engine::TestApp app;
    game::core::SceneState state;
    game::core::MachineDefinition definition;
    std::shared_ptr<engine::Group> scene;
    // Amounts in the order they were handed in. They pile up over all games of one test, so a test
    // that plays several clears the list or looks at the last entry.
    std::vector<Json> prizes;
    int roundOvers = 0;
};

}  // namespace minigames_test
