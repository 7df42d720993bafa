#include "game/app/run_app.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <random>

#include "engine/app/app.h"
#include "engine/core/wall_clock.h"
#include "engine/files/base64.h"
#include "engine/files/files.h"
#include "game/app/globals.h"
#include "game/core/autoplay.h"
#include "game/core/scene.h"

namespace game {
namespace {

// The whole app headless: settings from a file and the command line, start-up, the splash,
// both records on disk at the end.
TEST(RunApp, HeadlessRunWritesBothRecords) {
    resetGlobals();
    const auto dir = std::filesystem::temp_directory_path() /
                     ("orvanti-run-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(dir);
    engine::writeFileAtomic(dir / "settings.json", R"({"packageId": "com.example.test"})");
    std::vector<std::string> lines;
    globals().logOutput = [&](std::string_view line) { lines.emplace_back(line); };

    AppOptions options;
    options.headless = true;
    options.documentsDir = dir;
    if (const char* res = std::getenv("ORVANTI_RESOURCES")) options.resourcesDir = res;
    options.seed = 3;
    options.simulator = true;  // debug mode: a 1000 ms splash, and the log is on
    options.deviceId = "run-app-device";
    options.settings = {"analyticsKey=" + std::string(40, 'c')};
    options.maxFrames = 90;  // 1.5 s
    EXPECT_EQ(runApp(options), 0);

    EXPECT_EQ(globals().settings.packageId, "com.example.test");
    for (const char* name : {"gamestore.json", "devicestore.json"}) {
        const auto content = engine::readFile(dir / name);
        ASSERT_TRUE(content) << name;
        EXPECT_TRUE(engine::base64Decode(*content)) << name;
    }
    bool sawDeviceId = false;
    for (const auto& line : lines) {
        EXPECT_EQ(line.find(std::string(40, 'c')), std::string::npos) << line;
        sawDeviceId = sawDeviceId || line.find("Device ID: run-app-device") != std::string::npos;
    }
    EXPECT_TRUE(sawDeviceId);
    resetGlobals();
    std::filesystem::remove_all(dir);
}

// What an autoplayed run leaves behind: both records, decoded, and how many frames it drew.
struct AutoplayRun {
    nlohmann::json store, device;
    int64_t framesRun = 0, framesDrawn = 0;
    // With a quiet time: the frames drawn in its last 10 s, the machine at rest and untouched.
    int64_t drawnWhenQuiet = -1;
};

AutoplayRun autoplay(int64_t spins, bool renderEveryFrame,
                     std::function<void(AppOptions&)> tune = {}, double quietMs = 0) {
    resetGlobals();
    core::installStartupHooks(globals().hooks);
    globals().logOutput = [](std::string_view) {};
    const auto dir = std::filesystem::temp_directory_path() /
                     ("orvanti-autoplay-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(dir);
    AppOptions options;
    options.headless = true;
    options.renderEveryFrame = renderEveryFrame;
    options.documentsDir = dir;
    if (const char* res = std::getenv("ORVANTI_RESOURCES")) options.resourcesDir = res;
    options.seed = 11;
    options.deviceId = "autoplay-device";
    options.wallClock = std::make_shared<engine::ManualWallClock>(1'750'000'000);
    AutoplayRun run;
    // Kept by the app until its loop ends, so it reads the counts while the app still exists.
    struct Session {
        Session(engine::App& a, int64_t spins, AutoplayRun& r, double quietMs)
            : app(a), autoplay(core::startAutoplay(a, spins)), run(r) {
            if (quietMs <= 0) return;
            autoplay->onFinished = [this, quietMs] {
                app.timers().after(quietMs - 10000, [this] {
                    const int64_t before = app.framesDrawn();
                    app.timers().after(10000, [this, before] {
                        run.drawnWhenQuiet = app.framesDrawn() - before;
                        app.quit();
                    });
                });
            };
        }
        engine::App& app;
        std::unique_ptr<core::Autoplay> autoplay;
        AutoplayRun& run;
        ~Session() {
            run.framesRun = app.frameCount();
            run.framesDrawn = app.framesDrawn();
        }
    };
    if (tune) tune(options);
    options.afterStartup = [&](engine::App& app) -> std::shared_ptr<void> {
        return std::make_shared<Session>(app, spins, run, quietMs);
    };
    EXPECT_EQ(runApp(options), 0);
    for (auto [name, into] :
         {std::pair{"gamestore.json", &run.store}, std::pair{"devicestore.json", &run.device}}) {
        const auto text = engine::readFile(dir / name);
        const auto decoded = text ? engine::base64Decode(*text) : std::nullopt;
        if (decoded) *into = nlohmann::json::parse(*decoded, nullptr, false);
        EXPECT_TRUE(into->is_object()) << name;
    }
    resetGlobals();
    std::filesystem::remove_all(dir);
    return run;
}

// Headless runs draw only what is seen; drawing or not must not change what is played.
TEST(RunApp, AutoplayEndsWithTheSameRecordsWhetherFramesAreDrawnOrNot) {
    const AutoplayRun unseen = autoplay(3, false);
    const AutoplayRun drawn = autoplay(3, true);
    EXPECT_EQ(unseen.framesDrawn, 0);
    EXPECT_GT(unseen.framesRun, 3 * 60);
    EXPECT_EQ(drawn.framesDrawn, drawn.framesRun);
    EXPECT_EQ(drawn.framesRun, unseen.framesRun);
    EXPECT_GE(drawn.store.value("stats", nlohmann::json{}).value("spins", 0), 3);
    EXPECT_EQ(drawn.store, unseen.store);
    EXPECT_EQ(drawn.device, unseen.device);
}

// A machine left at rest draws nothing after a while, whatever ornaments its last spin left on
// screen: here a wild's badge, which flips and sparkles for as long as it is shown. (Drawing only what
// changed, as a window does.)
TEST(RunApp, TheMachineAtRestDrawsNoFramesAfterItsSpins) {
    const AutoplayRun run = autoplay(
        1, false,
        [](AppOptions& options) {
            options.drawChangedFrames = true;
            options.simulator = true;  // for the forced grid
            options.forceGrid = "1,4,2,3,5,2,5,6,1,3,3,4,5,2,1";  // no win
        },
        40000);
    EXPECT_GT(run.framesDrawn, 60);
    EXPECT_EQ(run.drawnWhenQuiet, 0);
}

}  // namespace
}  // namespace game
