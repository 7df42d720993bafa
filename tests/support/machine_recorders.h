/*
 * Stands in for the seven interfaces through which the flow drives the machine, so one object can
 * be passed wherever any of them is wanted. A call ends in a counter, a list entry or a flag the
 * test reads later, or in a std::function the test has set. Free-spin calls are the exception:
 * they go on to a real series. The picture function and the series pointer are used without a null
 * check, so a test sets them before the flow can reach them.
 */
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/display/display_object.h"
#include "engine/display/group.h"
#include "game/core/round/free_spins.h"
#include "game/core/operations.h"

namespace game::testing {

// The parts of the machine the flow reaches, as recorders. Each operation a test wants to
// replace is a std::function it may set; the rest record the call.
struct Recorders final : game::core::SpinControl,
                         game::core::StopRequests,
                         game::core::HudControl,
                         game::core::MinigameControl,
                         game::core::PresentationReport,
                         game::core::FreeSpinControl,
                         game::core::MachineSurface {
    struct DiamondPayout {
        double x, y, diamonds;
    };

    // SpinControl
    std::function<void()> onStartReelsSpinning;
    std::function<void()> onRoundOver;
    int roundOvers = 0;
    void startReelsSpinning() override {
        if (onStartReelsSpinning) onStartReelsSpinning();
    }
    // Paid and free spins both pass through startReelsSpinning, so one hook sees either kind. The
    // two arguments are ignored and the answer is fixed.
    game::core::PaidSpin startPaidSpin(float, float) override {
        startReelsSpinning();
        return {true, false};
    }
    void schedulePaidStops() override {}
    std::function<void()> onScheduleFreeSpinStops;
    void startFreeSpin() override {
        startReelsSpinning();
        if (onScheduleFreeSpinStops) onScheduleFreeSpinStops();
    }
    // Changed by the test alone: starting a spin here does not raise it.
    bool reelsSpinning = false;
    bool areReelsSpinning() const override { return reelsSpinning; }
    std::vector<int> stopRequests;  // per column: 1 once asked to stop
    void requestStop(int column) override {
        // Columns count from 1. With stopRequests sized to 5, column 5 marks index 4 and column 6
        // is ignored. The list starts empty, so until a test sizes it columnCount() is 0 and no
        // request is kept.
        if (column >= 1 && column <= static_cast<int>(stopRequests.size()))
            stopRequests[column - 1] = 1;
    }
    void roundOver() override {
        // Counted before the hook runs, so the hook already sees this round in roundOvers.
        ++roundOvers;
        if (onRoundOver) onRoundOver();
    }
    bool instantStop() override { return false; }
    int columnCount() const override { return static_cast<int>(stopRequests.size()); }

    // HudControl
    int hudRefreshes = 0;
    bool doubleCredits = false;
    bool doubleDiamonds = false;
    std::vector<DiamondPayout> diamondPayouts;
    void updateTextFields() override { ++hudRefreshes; }
    void updateDiamondBar() override {}
    bool isDoubleDiamonds() const override { return doubleDiamonds; }
    game::core::Point winFieldAt;
    game::core::Point winTextFieldLocation() const override { return winFieldAt; }
    bool isDoubleCredits() const override { return doubleCredits; }
    void runDiamondPayout(double x, double y, double n) override {
        diamondPayouts.push_back({x, y, n});
    }

    // MinigameControl
    std::function<bool()> onStartMinigame;
    // With no hook the start is refused. A hook that answers true does not set minigameIsUp; the
    // test does that itself.
    bool startMinigame() override { return onStartMinigame ? onStartMinigame() : false; }
    bool minigameIsUp = false;
    bool minigameUp() const override { return minigameIsUp; }
    void minigameEnded() override { minigameIsUp = false; }

    // PresentationReport
    int orbReports = 0;
    void orbsLanded() override { ++orbReports; }

    // FreeSpinControl: the real series, unless a test counts respins instead.
    game::core::free_spins::FreeSpins* series = nullptr;
    std::function<void()> onRunRespins;
    void showFreeSpinPopup(double n) override { series->showFreeSpinPopup(n); }
    void runRespins() override {
        if (onRunRespins) {
            onRunRespins();
        } else {
            series->runRespins();
        }
    }
    void changeToFreespinBG() override { series->changeToFreespinBG(); }
    void removeFreespinBG() override { series->removeFreespinBG(); }

    // MachineSurface
    std::function<std::shared_ptr<engine::DisplayObject>(int, int)> picture;
    std::shared_ptr<engine::Group> window, view;
    std::shared_ptr<engine::DisplayObject> backgroundPicture, winField;
    std::vector<std::string> sounds;
    int saves = 0;
    std::shared_ptr<engine::DisplayObject> pictureAt(int column, int slot) const override {
        return picture(column, slot);
    }
    std::shared_ptr<engine::Group> reelWindow() const override { return window; }
    std::shared_ptr<engine::Group> sceneView() const override { return view; }
    std::shared_ptr<engine::DisplayObject> background() const override { return backgroundPicture; }
    std::shared_ptr<engine::DisplayObject> winTextField() const override { return winField; }
    void playSound(const std::string& name) override { sounds.push_back(name); }
    void saveRecords() override { ++saves; }
};

}  // namespace game::testing
