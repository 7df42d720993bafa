/*
 * Sets up a test app with a player record of 1000 credits at level 1, a sound manager and the
 * scenes of the two minigames, so that tests can show them without the real launch. open raises
 * isInMinigame and shows the scene as a modal overlay; when the minigame ends it pays through
 * PrizeRecorder, which clears the flag and adds the amount to prizes.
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
#include "engine/scenes/scene_manager.h"
#include "engine/testing/test_app.h"
#include "game/app/fonts.h"
#include "game/app/globals.h"
#include "game/core/operations.h"
#include "game/core/state.h"
#include "game/minigames/cut_rope/cut_rope.h"
#include "game/minigames/launch.h"
#include "game/minigames/minigame.h"
#include "game/minigames/pharaoh_chest/pharaoh_chest.h"
#include "game/utilities/records.h"
#include "game/utilities/sounds.h"
#include "support/game_globals.h"

namespace rope_chests_test {

using Json = nlohmann::ordered_json;

// The two minigames above a bare machine: the records, the sound manager and a payout flow
// that only records what it is handed.
class MinigameFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        game::resetGlobals();
        game::Globals& g = game::testing::bindGlobalsToTestApp(app);
        g.storeTable = game::records::readPlayer(
            Json{{"credits", 1000}, {"level", 1}, {"specialeffects", true}, {"soundeffects", true}},
            0, g.random());
        // The manager is given pointers into app, which is why TearDown drops it while app is
        // still alive.
        g.sounds = std::make_shared<game::SoundManager>(&app->audio(), &app->events(),
                                                        &app->timers(), app->files().resourceDir());
        banner = app->events().addListener("adListener", [this](const engine::AppEvent& e) {
            if (e.params.value("adType", "") == "banner") bannerIntents.push_back(e.intent);
            return engine::AppEventAnswer{};
        });
        using namespace game::minigames;
        app->scenes().registerScene(sceneName(pharaoh_chest::kName), [this] {
            return std::make_unique<pharaoh_chest::PharaohChestScene>(machine);
        });
        app->scenes().registerScene(sceneName(cut_rope::kName), [this] {
            return std::make_unique<cut_rope::CutRopeScene>(machine);
        });
    }

    // Scenes go first, since they may still hold sounds while closing; the sound manager follows,
    // and the global app pointer is cleared before the app itself is destroyed.
    void TearDown() override {
        app->scenes().shutdown();
        game::globals().sounds.reset();
        game::globals().app = nullptr;
    }

    // Opens a minigame as the launch does: modal, with the fade.
    template <typename T>
    T* open(const std::string& name) {
        state.boolean.isInMinigame = true;
        engine::SceneOptions options;
        options.effect = engine::SceneEffect::fade;
        options.timeMs = game::minigames::kFadeMs;
        options.isModal = true;
        EXPECT_TRUE(
            app->scenes().showOverlay(game::minigames::sceneName(name), std::move(options)));
        // Null when nothing is shown or the overlay is of another type, so callers check it before
        // use.
        return dynamic_cast<T*>(app->scenes().overlay());
    }

    void setLevel(double level) { game::globals().storeTable.level = static_cast<int64_t>(level); }
    bool overlayShown() { return app->scenes().overlayShown(); }

    // A payout flow that only records what it is handed.
    struct PrizeRecorder final : game::core::PayoutControl {
        MinigameFixture& f;
        explicit PrizeRecorder(MinigameFixture& fixture) : f(fixture) {}
        void runPayout(const game::core::Json& amount) override {
            f.state.boolean.isInMinigame = false;
            // An amount that is not a number, such as null, is recorded as 0, so the length of
            // prizes still counts every payout.
            f.prizes.push_back(amount.is_number() ? amount.get<double>() : 0);
        }
    };

    engine::TestApp app;
    game::core::SceneState state;
    PrizeRecorder recorder{*this};
    // Built from state and recorder, so both must be declared above it.
    game::minigames::MinigameMachine machine{state, recorder};
    std::vector<double> prizes;
    std::vector<std::string> bannerIntents;
    engine::Connection banner;
};

}  // namespace rope_chests_test
