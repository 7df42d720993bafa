#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/app/app.h"
#include "engine/display/display.h"
#include "engine/files/paths.h"
#include "engine/scenes/scene_manager.h"
#include "engine/testing/test_app.h"
#include "game/app/fonts.h"
#include "game/app/globals.h"
#include "game/core/app_environment.h"
#include "game/core/events.h"
#include "game/core/round/free_spins.h"
#include "game/core/operations.h"
#include "game/core/round/payout.h"
#include "game/core/rules/outcome.h"
#include "game/core/rules/visible_grid.h"
#include "game/core/round/spin_cycle.h"
#include "game/core/state.h"
#include "game/scenes/celebrations.h"
#include "game/utilities/records.h"
#include "support/game_globals.h"
#include "support/machine_recorders.h"

namespace payout_test {

using Json = nlohmann::ordered_json;
using game::testing::Recorders;

// An overlay the machine opens but this build does not register, standing in for it: it records its
// showing and, when told to, closes and calls the payout flow with an amount.
class StandInOverlay : public engine::Scene {
  public:
    explicit StandInOverlay(std::vector<std::string>* shown) : shown_(shown) {}
    void create(const engine::SceneParams& p) override {
        shown_->push_back(name() + (p.has("getLevel") ? "@" + p.values["getLevel"].dump() : ""));
    }

  private:
    std::vector<std::string>* shown_;
};

// The payout flow on its own: a small machine (5 x 3, cells 130, payout in count mode),
// the records, and the other parts of the scene as recorders.
class FlowFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        game::resetGlobals();
        game::Globals& g = game::testing::bindGlobalsToTestApp(app);
        g.storeTable = game::records::readPlayer(
            Json{{"credits", 1000}, {"betAmount", 10}, {"level", 3}, {"specialeffects", true}}, 0,
            g.random());
        g.deviceTable = game::records::readDevice(Json{{"freeSpins", 0}}, 0, "test");

        auto& d = definition;
        d.machineData.payoutMode = "count";
        d.machineData.reels.scatterIconsNeeded = 3;
        d.machineData.reels.freeSpinsFromScatters = 10;
        d.machineData.reels.spinLength = 1000;
        d.machineData.reels.lengthBetweenReelsStop = 300;
        d.machineData.paylineStrokeWidth = 6;
        d.reelData.data.reelLocationY = 280;
        d.reelData.data.reelHeight = 390;
        d.reelData.data.reelWidth = 130;
        for (int c = 0; c < 5; ++c) d.reelData.reelData.push_back({100.0 + 130 * c, 13});
        d.derived.reelColumns = 5;
        d.derived.reelRows = 3;
        d.derived.cellHeight = 130;
        d.derived.maxWin = 500;
        state.number.reelColumns = 5;
        state.number.reelRows = 3;
        state.number.maxWin = 500;

        scene = app->display().newGroup();
        scene->toBack();  // below the overlays
        window = app->display().newContainer(scene.get(), 720, 390);
        window->y = 280;
        state.groups.bigWin = app->display().newGroup(scene.get());
        state.groups.bonusesGroup = app->display().newGroup(window.get());
        state.tables.reelImages.assign(5, std::vector<game::core::ResultIcon>(4));
        pictures.assign(5, std::vector<std::shared_ptr<engine::DisplayObject>>(4));
        for (int c = 1; c <= 5; ++c) {
            for (int slot = 1; slot <= 4; ++slot) {
                putPicture(c, slot, 1 + (c * 3 + slot) % 5);
                state.tables.reelImages[c - 1][slot - 1] = {1, c, 1, nullptr, slot};
            }
        }

        parts.picture = [this](int column, int slot) -> std::shared_ptr<engine::DisplayObject> {
            if (column < 1 || column > 5 || slot < 1 || slot > 4) return nullptr;
            return pictures[column - 1][slot - 1];
        };
        parts.window = window;
        parts.view = scene;
        const game::core::payout::MachineLink link{app.app(), events, state, definition, parts,
                                                   parts,     parts,  parts, parts,      environment};
        winning = std::make_unique<game::core::payout::Winning>(link, parts);
        game::scenes::registerCelebrations(app->scenes(), *winning);
        series = std::make_unique<game::core::free_spins::FreeSpins>(link, *winning);
        // A free spin's stop schedule, as the spin cycle runs it, told to the recorders.
        parts.onScheduleFreeSpinStops = [this] {
            game::core::scheduleFreeSpinStops(app.app(), stopTimers, parts,
                                              definition.machineData.reels);
        };
        parts.series = series.get();
    }

    void TearDown() override {
        app->scenes().shutdown();
        winning.reset();
        series.reset();
        game::globals().app = nullptr;
    }

    // A reel picture of the shipped machine in a slot, hanging from its top edge.
    void putPicture(int column, int slot, int icon) {
        if (auto old = pictures[column - 1][slot - 1]) old->removeSelf();
        auto picture = app->display().newImage(window.get(),
                                               std::string("machines/ostrel/images/reels/")
                                                   .append(std::to_string(icon))
                                                   .append(".png"),
                                               100.0f + 130 * (column - 1), (slot - 2) * 130.0f);
        picture->setAnchor(0.5f, 0);
        pictures[column - 1][slot - 1] = picture;
    }

    // Registers a stand-in for an overlay that this part of the game does not build.
    void standIn(const std::string& name) {
        app->scenes().registerScene(name,
                                    [this] { return std::make_unique<StandInOverlay>(&overlays); });
    }

    double credits() const { return game::globals().storeTable.credits.toDouble(); }
    void setFreeSpins(double n) { game::globals().deviceTable.freeSpins = static_cast<int64_t>(n); }
    double freeSpins() const { return static_cast<double>(game::globals().deviceTable.freeSpins); }
    void pay(const Json& amount = Json()) { winning->runPayout(amount); }
    // The reels at rest on the pictures' cells: the outcome from the visible grid, put into the
    // tables as the spin cycle does, then shown by the badges.
    game::core::SpinOutcome drawBadges() {
        state.tables.tmpReelIcons.clear();
        for (int row = 1; row <= 3; ++row)
            for (int column = 1; column <= 5; ++column)
                state.tables.tmpReelIcons.push_back(state.tables.reelImages[column - 1][row]);
        const game::core::SpinOutcome outcome = game::core::resolveSpin(
            definition, game::core::visibleGrid(state.tables.tmpReelIcons, 3, 5), app->random(),
            {game::globals().storeTable.betAmount.toDouble(), doubleDiamonds});
        game::core::applyOutcome(outcome, state, *winning);
        winning->drawBadges(outcome, state.tables.tmpReelIcons);
        return outcome;
    }
    std::string overlayName() {
        return app->scenes().overlayShown() ? app->scenes().overlayName() : "";
    }

    // ORVANTI_RESOURCES when set, else the build's generated resource directory.
    static engine::TestApp::Options appOptions() {
        engine::TestApp::Options options;
        const char* dir = std::getenv("ORVANTI_RESOURCES");
        options.resourceDir = dir && *dir ? dir : ORVANTI_DEFAULT_RESOURCES;
        return options;
    }

    engine::TestApp app{appOptions()};
    game::core::SceneState state;
    game::core::MachineDefinition definition;
    game::core::AppEnvironment environment;
    std::shared_ptr<engine::Group> scene;
    std::shared_ptr<engine::Container> window;
    std::vector<std::vector<std::shared_ptr<engine::DisplayObject>>> pictures;
    std::vector<std::string> overlays;
    game::core::Events events;
    Recorders parts;
    std::unique_ptr<game::core::payout::Winning> winning;
    std::unique_ptr<game::core::free_spins::FreeSpins> series;
    game::core::StopTimers stopTimers;  // a free spin's stop schedule
    // What the recorders saw, by the names the tests use.
    int& roundOvers = parts.roundOvers;
    int& hudRefreshes = parts.hudRefreshes;
    int& saves = parts.saves;
    int& orbReports = parts.orbReports;
    bool& doubleCredits = parts.doubleCredits;
    bool& doubleDiamonds = parts.doubleDiamonds;
    std::vector<std::string>& sounds = parts.sounds;
    std::vector<Recorders::DiamondPayout>& diamondPayouts = parts.diamondPayouts;
    std::shared_ptr<engine::DisplayObject>& background = parts.backgroundPicture;
};

}  // namespace payout_test
