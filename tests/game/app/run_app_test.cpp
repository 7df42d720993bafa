#include "game/app/run_app.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "engine/files/base64.h"
#include "engine/files/files.h"
#include "game/app/globals.h"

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

}  // namespace
}  // namespace game
