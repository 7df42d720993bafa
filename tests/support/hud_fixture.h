#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/app/app.h"
#include "engine/display/display.h"
#include "engine/files/paths.h"
#include "engine/testing/test_app.h"
#include "game/app/fonts.h"
#include "game/app/globals.h"
#include "game/core/app_environment.h"
#include "game/core/definition.h"
#include "game/core/events.h"
#include "game/core/machine/hud.h"
#include "game/core/machine/push_button.h"
#include "game/core/round/charge.h"
#include "game/core/round/levels.h"
#include "game/core/round/spin_cycle.h"
#include "game/core/state.h"
#include "game/utilities/loadsave.h"
#include "game/utilities/records.h"

namespace game::core::testing {

// The generated resources, also when the program runs outside CTest.
inline std::filesystem::path generatedResources() {
    const char* fromEnvironment = std::getenv("ORVANTI_RESOURCES");
    return fromEnvironment ? fromEnvironment : ORVANTI_DEFAULT_RESOURCES;
}

// The HUD over the shipped machine in a headless app, with a stand-in for the spin cycle: it
// takes the lock, counts the spin and opens the stop requests, as the reels do.
class HudFixture : public ::testing::Test {
    // The app's services, recorded. The sound manager tells the scene, whose listener raises
    // the matching button.
    struct Environment final : AppEnvironment {
        HudFixture& f;
        explicit Environment(HudFixture& fixture) : f(fixture) {}
        void toast(const std::string& text, double ms) override { f.toasts_.push_back({text, ms}); }
        void playSound(const std::string& name) override { f.sounds_.push_back(name); }
        bool showOverlay(const std::string& scene, bool fade) override {
            // The fade flag is folded into the recorded text, so one string comparison covers both
            // arguments. The return value true tells the HUD that the overlay opened.
            f.overlays_.push_back(scene + (fade ? " (fade)" : ""));
            return true;
        }
        void mute() override {
            ++f.mutes_;
            // Calls back into the HUD within the same call, so hud_ must be set before a sound
            // button is used.
            f.hud_->onMute();
        }
        void unmute() override {
            ++f.unmutes_;
            f.hud_->onUnmute();
        }
    };

    // The rest of the machine: the spin cycle takes the lock, counts the spin and opens the
    // stop requests, as the reels do; the payout flow and the celebrations count their calls.
    struct Machine final : SpinControl, RoundPayout, WinPresentation, StopRequests {
        HudFixture& f;
        explicit Machine(HudFixture& fixture) : f(fixture) {}
        // The round's charge as the spin cycle takes it, then the spin as below.
        PaidSpin startPaidSpin(float tapX, float tapY) override {
            PaidSpin spin;
            if (f.state_.number.reelColumns <= 0) return spin;  // no reels: no charge
            Globals& g = globals();
            // Uses the real charging rule with the wallet and bet from the globals, so credits in
            // the record change as they would in play.
            const auto decision = charge::take(g.wallet, g.saves, g.storeTable.betAmount,
                                               f.definition_->machineData.betValues);
            f.hud_->updateTextFields();
            // With a top-up no spin starts: the spin counter, the lock and the stop schedule stay
            // untouched, and the caller learns of it from toppedUp.
            if (decision.kind == charge::Decision::Kind::topUp) {
                spin.toppedUp = true;
                return spin;
            }
            startReelsSpinning();
            // Runs the diamond payout only where the machine has diamonds. The bet is doubled
            // while double diamonds are on, so a bet of 50 is passed as 100.
            if (f.definition_->machineData.diamonds.enabled)
                f.hud_->runDiamondPayout(
                    tapX, tapY, decision.bet.toDouble() * (f.hud_->isDoubleDiamonds() ? 2 : 1));
            // Must come after startReelsSpinning(), which marks the columns as running; requests
            // for columns that are not running are ignored.
            schedulePaidStops();
            spin.started = true;
            return spin;
        }
        void startReelsSpinning() override {
            ++f.spinsStarted_;
            f.state_.boolean.areReelsSpinning = true;
            globals().storeTable.stats.spins += 1;
            // Both lists get one entry per column, so the index check in requestStop() against
            // reelsToSpin also covers stopRequests_.
            f.stopRequests_.assign(f.state_.number.reelColumns, 0);
            f.state_.tables.reelsToSpin.assign(f.state_.number.reelColumns, true);
            f.hud_->updateTextFields();
        }
        void schedulePaidStops() override {
            // Uses the game's own stop schedule, with this object as the receiver, so requests
            // arrive in requestStop() as the app's time advances.
            core::schedulePaidStops(f.app_.app(), f.stopTimers_, *this,
                                    f.definition_->machineData.reels, f.app_->random());
        }
        void roundOver() override {}
        bool instantStop() override {
            return core::instantStop(f.stopTimers_, *this, f.definition_->machineData.reels,
                                     *this);
        }
        // The reels: a running column takes the request.
        void requestStop(int column) override {
            // Columns count from 1 and the lists from 0: column 1 sets entry 0. With five columns,
            // 0 and 6 are ignored, as is a column that no longer spins.
            const auto& spinning = f.state_.tables.reelsToSpin;
            if (column < 1 || column > static_cast<int>(spinning.size()) || !spinning[column - 1])
                return;
            f.stopRequests_[column - 1] = 1;
        }
        int columnCount() const override {
            return static_cast<int>(f.state_.tables.reelsToSpin.size());
        }
        void runPayout(const Json&) override { ++f.payoutCalls_; }
        void freeSpinsOwed(int) override {}
        void minigameOwed() override {}
        void giftOwed() override {}
        void giftGiven() override {}
        void levelReached() override { ++f.levelsReached_; }
        // The round's level rule, as the payout flow applies it.
        diamonds::Climb collectDiamonds() override {
            Globals& g = globals();
            const diamonds::Climb climb =
                raiseLevel(g.storeTable, f.definition_->machineData, g.saves, f.events_);
            // Counts one call per climb, so gaining two levels at once adds 1 to levelsReached_.
            if (climb.levelsGained > 0) levelReached();
            return climb;
        }
        bool isGiftOwed() const override { return false; }
        bool payoutRunning() const override { return f.payoutRunning_; }
        bool finishPayoutNow() override {
            // Accepts the request only while a payout is marked as running. It leaves
            // payoutRunning_ set, so a test has to clear that flag to play the end of the payout.
            if (!f.payoutRunning_) return false;
            f.finishRequested_ = true;
            return true;
        }
        void roundStarted() override {}
        void roundEnded() override {}
        double amountWon() const override { return f.state_.number.amountWon; }
        double freeSpinWinnings() const override { return f.state_.number.freeSpinWinnings; }
        double spinWin() const override { return f.state_.number.totalSpinWinnings; }
        bool areReelsSpinning() const override { return f.state_.boolean.areReelsSpinning; }
        void startFreeSpin() override {}
        void drawBadges(const SpinOutcome&, const std::vector<ResultIcon>&) override {}
        void drawBoxes(const std::vector<ResultIcon>&, const std::vector<WinningPayline>&) override {}
        void clearWinPresentation() override {}
        void coinExplode(int tier, double credits) override {
            f.celebrations_.push_back({tier, credits});
        }
    };

  protected:
    // The options go through withResources() on their way to app_, because the app takes its
    // resource folder at construction.
    explicit HudFixture(engine::TestApp::Options options = {}) : app_(withResources(options)) {}

    static engine::TestApp::Options withResources(engine::TestApp::Options options) {
        // Fills in the folder only where a derived fixture has not chosen one.
        if (options.resourceDir.empty()) options.resourceDir = generatedResources();
        return options;
    }

    void SetUp() override {
        // Runs before anything is assigned, so nothing from an earlier test remains. Reading
        // records from an empty object then gives a player and device with the reader's defaults.
        resetGlobals();
        Globals& g = globals();
        g.logOutput = [](std::string_view) {};
        g.app = &app_.app();
        g.documentsDirectory = app_->files().documentsDir();
        g.fonts = fontList();
        installFontAliases(app_->display().fonts());
        g.storeTable =
            records::readPlayer(Json::object(), app_.wallClock().nowSeconds(), g.random());
        g.deviceTable = records::readDevice(Json::object(), app_.wallClock().nowSeconds(), "test");
        g.storeTable.username = "Player123456";

        auto load = loadDefinition(machineFolder(app_->files().resourceDir(), "ostrel"));
        ASSERT_TRUE(load.ready()) << "the shipped machine loads from "
                                  << app_->files().resourceDir();
        definition_ = std::make_unique<MachineDefinition>(std::move(load.definition));
        publishDefinition(*definition_, state_);

        auto& display = app_->display();
        // Gives the HUD's three layers real groups. They must exist before build(), and
        // soundButtonOnTop() reads the button layer too.
        for (auto* layer : {&state_.groups.buttonGroup, &state_.groups.textFieldsGroup,
                            &state_.groups.topBarGroup})
            *layer = display.newGroup();
    }

    void TearDown() override {
        // Released before the globals are reset, while the app, state and definition it refers to
        // are still alive.
        hud_.reset();
        resetGlobals();
    }

    // Builds the HUD in the scene's order.
    void build() {
        hud_ = makeHud();
        hud_->correctStartupDiamonds();
        hud_->setupTopBar();
        hud_->setupDiamondBar();
        hud_->setupButtons();
        hud_->setupTextFields();
    }

    // Only constructs the HUD, without setting it up or storing it. machine_ appears three times
    // because the link takes three separate interfaces that this one object implements.
    std::shared_ptr<Hud> makeHud() {
        return std::make_shared<Hud>(HudLink{app_.app(), events_, state_, *definition_,
                                             environment_, machine_, machine_, machine_});
    }

    records::PlayerRecord& store() { return globals().storeTable; }
    records::DeviceRecord& device() { return globals().deviceTable; }
    double credits() { return store().credits.toDouble(); }
    double bet() { return store().betAmount.toDouble(); }
    double collected() { return store().diamonds.totalDiamonds; }
    double level() { return static_cast<double>(store().level); }
    std::string fieldText(const std::string& id) {
        // A missing field gives a text that names the id, so a failed comparison shows which field
        // was absent instead of crashing.
        auto field = hud_->textField(id);
        return field ? field->text() : "(no field " + id + ")";
    }
    // The record as it was saved.
    Json savedStore() { return loadsave::loadTable(records::kStoreFile).value_or(Json()); }
    bool tapButton(const std::string& id) {
        auto button = hud_->button(id);
        // False both when there is no such button and when the tap was not taken.
        return button && app_.tap(*button);
    }
    // The topmost of the two sound buttons (they stand on the same spot).
    std::string soundButtonOnTop() {
        const auto& children = state_.groups.buttonGroup->children();
        // Walks from the end because later children lie above earlier ones. The first of the two
        // names found is the one the player sees; an empty string means neither is in the group.
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            if ((*it)->name == "soundButton" || (*it)->name == "soundButtonMute")
                return (*it)->name;
        return "";
    }

    struct Toast {
        std::string text;
        double ms;
    };

    engine::TestApp app_;
    SceneState state_;
    std::unique_ptr<MachineDefinition> definition_;
    Events events_;
    Environment environment_{*this};
    Machine machine_{*this};
    std::shared_ptr<Hud> hud_;
    // Tier and credits of each coin celebration, in the order of the calls.
    std::vector<std::pair<int, double>> celebrations_;
    std::vector<Toast> toasts_;
    std::vector<std::string> sounds_;
    std::vector<std::string> overlays_;
    int mutes_ = 0, unmutes_ = 0;
    int spinsStarted_ = 0;
    StopTimers stopTimers_;  // the stop schedule of the spin under way
    int payoutCalls_ = 0;
    int levelsReached_ = 0;
    // An entry turns from 0 to 1 when its column is asked to stop; the next spin sets all of them
    // back to 0.
    std::vector<int> stopRequests_;  // per column, as the reels keep them
    bool payoutRunning_ = false;   // the stand-in's payout is counting
    // Set by finishPayoutNow() and not cleared by the fixture, so a test that checks it twice has
    // to reset it in between.
    bool finishRequested_ = false;
};

}  // namespace game::core::testing
