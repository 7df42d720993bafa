/*
 * Runs minigame scenes against the real payout flow and the real launch in a headless test app,
 * with recorders for the rest of the machine. A prize goes from the minigame to PrizeRecorder,
 * which notes it and passes it to Winning; the end of the spin comes back through the recorders
 * and raises roundOvers. Tests enter a minigame either through start(), which asks the launch, or
 * through open(), which shows the overlay directly. SetUp builds Winning before the scenes and the
 * free-spin series that refer to it, and TearDown closes the scenes while those objects still
 * exist.
 */
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/app/app.h"
#include "engine/display/display.h"
#include "engine/events/event_bus.h"
#include "engine/files/paths.h"
#include "engine/input/events.h"
#include "engine/particles/particle_emitter.h"
#include "engine/scenes/scene_manager.h"
#include "engine/testing/test_app.h"
#include "engine/time/timers.h"
#include "engine/time/tweens.h"
#include "game/scenes/celebrations.h"
#include "game/app/globals.h"
#include "game/core/app_environment.h"
#include "game/core/definition.h"
#include "game/core/events.h"
#include "game/core/round/free_spins.h"
#include "game/core/round/payout.h"
#include "game/core/state.h"
#include "game/core/round/minigame_launch.h"
#include "game/minigames/launch.h"
#include "game/minigames/minigame.h"
#include "game/utilities/records.h"
#include "game/utilities/sounds.h"
#include "support/game_globals.h"
#include "support/machine_recorders.h"

namespace minigames_test {

using Json = nlohmann::ordered_json;

// The machine around a minigame, for every minigame test: the records, the real payout flow
// (payout mode "show"), a recorder for the end of the spin and for every prize handed in, the
// sound manager, the launch with the minigame scenes, and the ad banner's intents.
class MinigameFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        game::resetGlobals();
        game::Globals& g = game::testing::bindGlobalsToTestApp(app);
        // The time passed is a constant 0, not the app's clock, so the records do not depend on
        // when the test runs.
        g.storeTable = game::records::readPlayer(Json{{"credits", 1000},
                                                      {"betAmount", 10},
                                                      {"level", 1},
                                                      {"specialeffects", true},
                                                      {"soundeffects", true}},
                                                 0, g.random());
        g.deviceTable = game::records::readDevice(Json{{"freeSpins", 0}}, 0, "test");
        g.sounds = std::make_shared<game::SoundManager>(&app->audio(), &app->events(),
                                                        &app->timers(), app->files().resourceDir());

        definition.machineData.payoutMode = "show";
        definition.machineData.minigames = {"select_card", "vertical_wheel"};
        definition.derived.maxWin = 1e9;  // no win tiers: prizes are shown and credited plainly
        state.number.maxWin = 1e9;

        scene = app->display().newGroup();
        scene->toBack();  // below the overlays, as the machine scene is
        state.groups.bigWin = app->display().newGroup(scene.get());
        // Keeps the intents of banner events only. An event without an adType reads as an empty
        // string and is skipped. The connection is held in a member for the whole test.
        banner = app->events().addListener("adListener", [this](const engine::AppEvent& e) {
            if (e.params.value("adType", "") == "banner") bannerIntents.push_back(e.intent);
            return engine::AppEventAnswer{};
        });
        recorders.view = scene;
        recorders.window = scene;
        // Answers null for every cell, as these tests have no reel pictures; left unset, the
        // function would throw when called.
        recorders.picture = [](int, int) { return std::shared_ptr<engine::DisplayObject>(); };
        recorders.onRoundOver = [this] { ++roundOvers; };
        // One recorder fills four of the five machine roles. The remaining one is the real launch,
        // so minigame calls made through the link go to it and not to Recorders::onStartMinigame.
        const game::core::payout::MachineLink link{app.app(),  events,    state,
                                                   definition, recorders, recorders,
                                                   recorders,  *launch,   recorders,
                                                   environment};
        winning = std::make_unique<game::core::payout::Winning>(link, recorders);
        game::scenes::registerCelebrations(app->scenes(), *winning);
        // The minigames are given prizeRecorder in place of winning, which is how a prize gets
        // into the list before it is paid.
        game::minigames::registerMinigames(app->scenes(), {state, prizeRecorder});
        series = std::make_unique<game::core::free_spins::FreeSpins>(link, *winning);
        recorders.series = series.get();
    }

    // Opens a minigame as the launch does (modal, with its curtains), whatever the machine's list.
    template <typename T>
    T* open(const std::string& name) {
        // Set by hand because this path skips launch->startMinigame(), which also means that
        // only() has no effect on it.
        state.boolean.isInMinigame = true;
        engine::SceneOptions options;
        options.effect = engine::SceneEffect::scene;
        options.timeMs = game::minigames::kTransitionMs;
        options.isModal = true;
        // EXPECT and not ASSERT, because gtest's ASSERT macros need a function returning void. A
        // failed showing therefore carries on, and the result is null when the overlay on screen
        // is not a T.
        EXPECT_TRUE(
            app->scenes().showOverlay(game::minigames::sceneName(name), std::move(options)));
        return dynamic_cast<T*>(app->scenes().overlay());
    }
    bool overlayShown() { return app->scenes().overlayShown(); }

    void TearDown() override {
        // Goes first, so that scenes are closed while the launch and the payout flow they were
        // given are still alive.
        app->scenes().shutdown();
        launch.reset();
        winning.reset();
        series.reset();
        // The globals outlive the fixture, but the sound manager was built on this app's audio,
        // events and timers, so it is released before the app member is destroyed.
        game::globals().sounds.reset();
        game::globals().app = nullptr;
    }

    void only(const std::string& minigame) { definition.machineData.minigames = {minigame}; }
    // The cast drops the fraction: 4.9 becomes level 4.
    void setLevel(double level) { game::globals().storeTable.level = static_cast<int64_t>(level); }
    void setEffects(bool on) { game::globals().storeTable.specialeffects = on; }
    double credits() const { return game::globals().storeTable.credits.toDouble(); }
    bool start() { return launch->startMinigame(); }

    template <typename T>
    T* overlay() {
        return dynamic_cast<T*>(app->scenes().overlay());
    }

    // Waits until the overlay has gone and the payout flow has paid and ended the spin.
    void settle() { app.advance(3000); }

    static int countEmitters(const engine::DisplayObject& object) {
        // Counts the object itself, then adds the totals of its children at every depth. A plain
        // group holding one emitter and a subgroup with two gives 0 + 1 + 2 = 3.
        int n = dynamic_cast<const engine::ParticleEmitter*>(&object) ? 1 : 0;
        if (object.isGroup()) {
            for (const auto& child : static_cast<const engine::Group&>(object).children())
                n += countEmitters(*child);
        }
        return n;
    }

    // Every prize a minigame hands in, then the real flow.
    struct PrizeRecorder final : game::core::PayoutControl {
        MinigameFixture& f;
        explicit PrizeRecorder(MinigameFixture& fixture) : f(fixture) {}
        void runPayout(const Json& amount) override {
            // A null amount is passed on but not listed, so prizes holds only calls that named an
            // amount. Listing comes before paying, so anything the flow triggers already finds the
            // prize there.
            if (!amount.is_null()) f.prizes.push_back(amount);
            f.winning->runPayout(amount);
        }
    };

    // Members are built in this order and destroyed in reverse. The app stays first because the
    // launch's initializer uses it, together with state, definition and environment, which must
    // also stay above launch.
    engine::TestApp app;
    game::core::SceneState state;
    game::core::MachineDefinition definition;
    game::core::AppEnvironment environment;
    std::shared_ptr<engine::Group> scene;
    std::vector<Json> prizes;
    std::vector<std::string> bannerIntents;
    engine::Connection banner;
    int roundOvers = 0;
    game::core::Events events;
    game::testing::Recorders recorders;
    PrizeRecorder prizeRecorder{*this};
    // Built with the fixture, before SetUp fills in the definition whose address it receives.
    std::unique_ptr<game::core::MinigameLaunch> launch =
        std::make_unique<game::core::MinigameLaunch>(app.app(), state, &definition, environment);
    std::unique_ptr<game::core::payout::Winning> winning;
    std::unique_ptr<game::core::free_spins::FreeSpins> series;
};

}  // namespace minigames_test
