// One frame of the machine scene, at rest and with all five reels spinning and blurred, headless
// at 720 x 1280 on offscreen GL: the loop's update (timers, tweens, reel motion) and the draw
// together, the GPU kept at most one frame behind. Goals: at most 2 ms of the game's own CPU per
// spinning frame, at most 10 draw batches. The readback variant also waits for each frame to be
// finished and read back, so it bounds what a buffered driver could hide.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <stdexcept>

#include "engine/app/app.h"
#include "engine/display/display.h"
#include "engine/files/paths.h"
#include "engine/scenes/scene_manager.h"
#include "engine/testing/test_app.h"
#include "game/app/fonts.h"
#include "game/app/globals.h"
#include "game/core/scene.h"
#include "game/core/state.h"
#include "game/utilities/records.h"
#include "game/utilities/sounds.h"
#include "game/utilities/toast.h"

namespace {

std::filesystem::path resources() {
    const char* env = std::getenv("ORVANTI_RESOURCES");
    return env && *env ? env : ORVANTI_DEFAULT_RESOURCES;
}

// The machine as start-up builds it, at rest or with its reels set spinning and no stop ever
// asked.
class SpinningMachine {
  public:
    explicit SpinningMachine(bool spinning) {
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
        if (!spinning) {
            app_->frames(60);
            return;
        }
        auto* scene = dynamic_cast<game::core::CoreScene*>(app_->app().scenes().currentScene());
        if (!scene || !scene->reels() || !scene->reels()->built())
            throw std::runtime_error("machines/ostrel has no reels");
        scene->spinCycle()->startReelsSpinning();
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

// Per frame: wall and CPU milliseconds, the main thread's own CPU (the game: update, tree walk,
// sending the batches), the wait for the GPU counted apart, and the draw batches.
double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}
double processCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}
double wallMs() {
    return std::chrono::duration<double, std::milli>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void runFrames(benchmark::State& state, SpinningMachine& machine) {
    engine::App& app = machine.app().app();
    double batches = 0, gpuWait = 0, drawn = 0;
    const double wall0 = wallMs(), thread0 = threadCpuMs(), process0 = processCpuMs();
    for (auto _ : state) {
        machine.app().frames(1);
        const engine::FrameStats& f = app.lastFrame();
        batches += f.batches;
        gpuWait += f.gpuWaitMs;
        drawn += f.drawn ? 1 : 0;
    }
    const double n = static_cast<double>(state.iterations());
    // The wait for the GPU sleeps; whatever it spins is taken out of the game's share.
    const double gameCpu = std::max(0.0, threadCpuMs() - thread0);
    state.counters["batches"] = batches / n;
    state.counters["wall_ms"] = (wallMs() - wall0) / n;
    state.counters["cpu_ms"] = (processCpuMs() - process0) / n;
    state.counters["game_cpu_ms"] = gameCpu / n;
    state.counters["gpu_wait_ms"] = gpuWait / n;
    state.counters["drawn"] = drawn / n;
    state.SetLabel(app.rendererName());
}

void BM_MachineFrameIdle(benchmark::State& state) {
    SpinningMachine machine(false);
    runFrames(state, machine);
}
BENCHMARK(BM_MachineFrameIdle)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_MachineFrameSpinning(benchmark::State& state) {
    SpinningMachine machine(true);
    runFrames(state, machine);
}
BENCHMARK(BM_MachineFrameSpinning)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_MachineFrameSpinningWithReadback(benchmark::State& state) {
    SpinningMachine machine(true);
    for (auto _ : state) {
        machine.app().frames(1);
        benchmark::DoNotOptimize(machine.app().capture().rgba.data());
    }
    state.SetLabel(machine.app()->rendererName());
}
BENCHMARK(BM_MachineFrameSpinningWithReadback)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
