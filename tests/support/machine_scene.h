#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "engine/app/app.h"
#include "engine/audio/audio.h"
#include "engine/display/display.h"
#include "engine/files/files.h"
#include "engine/files/paths.h"
#include "engine/scenes/scene_manager.h"
#include "engine/testing/test_app.h"
#include "game/minigames/launch.h"
#include "game/scenes/celebrations.h"
#include "game/app/fonts.h"
#include "game/app/globals.h"
#include "game/core/machine/hud.h"
#include "game/core/machine/push_button.h"
#include "game/core/machine/reels.h"
#include "game/core/scene.h"
#include "game/core/state.h"
#include "game/core/round/spin_cycle.h"
#include "game/utilities/loadsave.h"
#include "game/utilities/records.h"
#include "game/utilities/sounds.h"
#include "game/utilities/toast.h"

namespace game::core::testing {

namespace fs = std::filesystem;

// How a test's machine differs from the shipped one.
struct MachineOptions {
    // Edits of the decoded machine files before the game reads them.
    std::function<void(Json&)> machineData;
    std::function<void(Json&)> winningCombos;
    // Files of the machine folder replaced by this text, or removed (nullopt).
    std::map<std::string, std::optional<std::string>> files;
    bool soundOff = false;
    uint64_t seed = 1;
    // Features installed into the scene once it is built.
    std::vector<FeatureInstall> features;
};

// The whole machine scene over the generated resources in a headless app on a manual clock,
// entered the way start-up enters it: records with their defaults, the sound manager, the
// toasts and start-up's decoded machinedata.json in the globals.
class MachineTest : public ::testing::Test {
  protected:
    static fs::path shippedResources() {
        const char* fromEnvironment = std::getenv("ORVANTI_RESOURCES");
        return fromEnvironment ? fs::path(fromEnvironment) : fs::path(ORVANTI_DEFAULT_RESOURCES);
    }

    void start(const MachineOptions& options = {}) {
        resetGlobals();
        resetSceneState();
        const fs::path resources = prepareResources(options);
        engine::TestApp::Options appOptions;
        appOptions.resourceDir = resources;
        appOptions.seed = options.seed;
        app_ = std::make_unique<engine::TestApp>(appOptions);

        Globals& g = globals();
        g.logOutput = [](std::string_view) {};
        g.app = &app_->app();
        g.resourceDirectory = resources;
        g.documentsDirectory = app_->app().files().documentsDir();
        g.fonts = fontList();
        installFontAliases(app_->app().display().fonts());
        g.storeTable =
            records::readPlayer(Json::object(), app_->wallClock().nowSeconds(), g.random());
        g.deviceTable = records::readDevice(Json::object(), app_->wallClock().nowSeconds(), "test");
        g.storeTable.username = "Player123456";
        if (options.soundOff) g.storeTable.soundeffects = false;
        g.sessionStartSpins = g.storeTable.stats.spins;
        g.sounds = std::make_shared<SoundManager>(&app_->app().audio(), &app_->app().events(),
                                                  &app_->app().timers(), resources);
        g.toast = std::make_shared<Toasts>(app_->app());
        if (auto json = engine::readJsonFile(resources / "machines/ostrel/machinedata.json");
            json && json->is_object())
            g.machineData = *json;

        // The celebrations are the game's own overlays: every machine here has them.
        std::vector<FeatureInstall> features = options.features;
        features.insert(features.begin(), game::scenes::installCelebrations);
        features.insert(features.begin(), game::minigames::install);
        ASSERT_TRUE(enterMachineScene(app_->app(), "ostrel", features));
        app_->frames(1);
    }

    void TearDown() override {
        // The sound manager and the toasts use the app's services: they go first.
        globals().sounds.reset();
        globals().toast.reset();
        app_.reset();
        resetGlobals();
        resetSceneState();
        if (!tempResources_.empty()) {
            std::error_code ec;
            fs::remove_all(tempResources_, ec);
        }
    }

    engine::TestApp& app() { return *app_; }
    SceneState& state() { return sceneState(); }
    CoreScene* scene() { return dynamic_cast<CoreScene*>(app_->app().scenes().currentScene()); }
    const MachineDefinition& definition() { return *machineDefinition(); }
    Reels& reels() { return *scene()->reels(); }
    records::PlayerRecord& store() { return globals().storeTable; }
    records::DeviceRecord& device() { return globals().deviceTable; }
    int64_t spins() { return store().stats.spins; }
    double credits() { return store().credits.toDouble(); }
    int columns() { return state().number.reelColumns; }

    std::shared_ptr<PushButton> button(const std::string& id) {
        Hud* hud = scene() ? scene()->hud() : nullptr;
        return hud ? hud->button(id) : nullptr;
    }
    bool tapSpin() {
        auto spin = button("spinButton");
        return spin && app_->tap(*spin);
    }

    // Runs frames until the machine is released (or maxMs of app time have passed).
    bool runUntilIdle(double maxMs = 60000) {
        const double end = app_->now() + maxMs;
        while (app_->now() < end) {
            app_->frames(1);
            if (!state().boolean.areReelsSpinning && !app_->app().scenes().overlayShown())
                return true;
        }
        return false;
    }

    // Runs frames until pred holds; false after maxMs.
    bool runUntil(const std::function<bool()>& pred, double maxMs = 30000) {
        const double end = app_->now() + maxMs;
        while (app_->now() < end) {
            if (pred()) return true;
            app_->frames(1);
        }
        return pred();
    }

    // Every next spin lands this result grid (rows from grid row 1, the bottom visible row).
    void landGrid(const std::vector<std::vector<int>>& rows) {
        scene()->spinCycle()->landGrids({gridOf(rows)});
    }
    static ResultGrid gridOf(const std::vector<std::vector<int>>& rows) {
        ResultGrid grid(static_cast<int>(rows.size()), static_cast<int>(rows[0].size()));
        for (size_t r = 0; r < rows.size(); ++r)
            for (size_t c = 0; c < rows[r].size(); ++c)
                grid.at(static_cast<int>(r) + 1, static_cast<int>(c) + 1) = rows[r][c];
        return grid;
    }

    // The texts of the notices on screen, in the order they were made.
    std::vector<std::string> noticesOnScreen() {
        std::vector<std::string> texts;
        collectTexts(app_->app().display().stage(), texts);
        std::vector<std::string> notices;
        for (const std::string& text : texts)
            if (isNotice(text)) notices.push_back(text);
        return notices;
    }

    // The topmost of the two sound buttons (they stand on the same spot).
    std::string soundButtonOnTop() {
        const auto& children = state().groups.buttonGroup->children();
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            if ((*it)->name == "soundButton" || (*it)->name == "soundButtonMute")
                return (*it)->name;
        return "";
    }

  private:
    static bool isNotice(const std::string& text) {
        return text.find("MISSING") != std::string::npos ||
               text.find("winningcombos.json") != std::string::npos;
    }

    static void collectTexts(const engine::Group& group, std::vector<std::string>& texts) {
        for (const auto& child : group.children()) {
            if (auto text = std::dynamic_pointer_cast<engine::Text>(child)) {
                texts.push_back(text->text());
            } else if (child->isGroup()) {
                collectTexts(static_cast<const engine::Group&>(*child), texts);
            }
        }
    }

    // The shipped resources, or a copy of them made of links with the machine's files
    // changed as the test asks.
    fs::path prepareResources(const MachineOptions& options) {
        const fs::path shipped = shippedResources();
        if (!options.machineData && !options.winningCombos && options.files.empty()) return shipped;
        tempResources_ = fs::temp_directory_path() /
                         ("orvanti-machine-" + std::to_string(std::random_device{}()));
        fs::create_directories(tempResources_ / "machines/ostrel");
        for (const auto& entry : fs::directory_iterator(shipped)) {
            if (entry.path().filename() == "machines") continue;
            fs::create_symlink(entry.path(), tempResources_ / entry.path().filename());
        }
        const fs::path machine = tempResources_ / "machines/ostrel";
        for (const auto& entry : fs::directory_iterator(shipped / "machines/ostrel"))
            fs::create_symlink(entry.path(), machine / entry.path().filename());
        auto edit = [&](const std::string& name, const std::function<void(Json&)>& change) {
            if (!change) return;
            Json json = *engine::readJsonFile(shipped / "machines/ostrel" / name);
            change(json);
            fs::remove(machine / name);
            engine::writeFileAtomic(machine / name, json.dump(2));
        };
        edit("machinedata.json", options.machineData);
        edit("winningcombos.json", options.winningCombos);
        for (const auto& [name, content] : options.files) {
            fs::remove(machine / name);
            if (content) engine::writeFileAtomic(machine / name, *content);
        }
        return tempResources_;
    }

    std::unique_ptr<engine::TestApp> app_;
    fs::path tempResources_;
};

}  // namespace game::core::testing
