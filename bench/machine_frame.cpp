// One frame of the machine scene with all five reels spinning and blurred, headless at
// 720 x 1280 on offscreen GL: the loop's update (timers, tweens, reel motion) and the draw
// together. Goal: at most 2 ms per frame. The readback variant waits for the frame to be
// finished on the GPU as well, so it bounds what a buffered driver could hide.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <stdexcept>

#include "engine/app/app.h"
#include "engine/display/display.h"
#include "engine/files/paths.h"
#include "engine/testing/test_app.h"
#include "game/app/fonts.h"
#include "game/app/globals.h"
#include "game/core/scene.h"
#include "game/utilities/records.h"
#include "game/utilities/sounds.h"
#include "game/utilities/toast.h"

namespace {

std::filesystem::path resources() {
    const char* env = std::getenv("ORVANTI_RESOURCES");
    return env && *env ? env : ORVANTI_DEFAULT_RESOURCES;
}

// The machine as start-up builds it, its reels set spinning with no stop ever asked.
class SpinningMachine {
  public:
    SpinningMachine() {
        game::resetGlobals();
        game::core::resetSceneState();
        engine::TestApp::Options options;
        options.drawEveryFrame = true;  // a frame is update and draw together
        options.resourceDir = resources();
        app_ = std::make_unique<engine::TestApp>(options);
        game::Globals& g = game::globals();
        g.logOutput = [](std::string_view) {};
        g.app = &app_->app();
        g.resourceDirectory = options.resourceDir;
        g.documentsDirectory = app_->app().files().documentsDir();
        g.fonts = game::fontList();
        game::installFontAliases(app_->app().display().fonts());
        g.storeTable = game::records::readPlayer(game::records::Json::object(),
                                                 app_->wallClock().nowSeconds(), g.random());
        g.deviceTable = game::records::readDevice(game::records::Json::object(),
                                                  app_->wallClock().nowSeconds(), "bench");
        g.storeTable.specialeffects = true;
        g.sounds = std::make_shared<game::SoundManager>(&app_->app().audio(), &app_->app().events(),
                                                        &app_->app().timers(), options.resourceDir);
        g.toast = std::make_shared<game::Toasts>(app_->app());
        if (!game::core::enterMachineScene(app_->app(), "ostrel"))
            throw std::runtime_error("the machine scene does not start");
        app_->frames(2);
        auto& functions = game::core::sceneState().functions;
        if (!functions.startReelsSpinning) throw std::runtime_error("machines/ostrel has no reels");
        functions.startReelsSpinning();
        app_->frames(30);
        if (!game::core::sceneState().boolean.areReelsSpinning)
            throw std::runtime_error("the reels do not spin");
    }
    ~SpinningMachine() {
        game::globals().sounds.reset();
        game::globals().toast.reset();
        app_.reset();
        game::resetGlobals();
        game::core::resetSceneState();
    }

    engine::TestApp& app() { return *app_; }

  private:
    std::unique_ptr<engine::TestApp> app_;
};

void BM_MachineFrameSpinning(benchmark::State& state) {
    SpinningMachine machine;
    for (auto _ : state) machine.app().frames(1);
    state.SetLabel(machine.app()->rendererName());
}
BENCHMARK(BM_MachineFrameSpinning)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_MachineFrameSpinningWithReadback(benchmark::State& state) {
    SpinningMachine machine;
    for (auto _ : state) {
        machine.app().frames(1);
        benchmark::DoNotOptimize(machine.app().capture().rgba.data());
    }
    state.SetLabel(machine.app()->rendererName());
}
BENCHMARK(BM_MachineFrameSpinningWithReadback)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
