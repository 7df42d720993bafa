/*
 * Runs the game headless and checks what exit status runApp and runAutoplay return and what they
 * print to stderr when something stops them. The fixture gives each test its own temporary folder
 * and one AppOptions, which the test adjusts before a run. The hooks and the log sink live in the
 * globals, so a test that resets these between runs must set both up again before the next one.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <set>

#include "engine/core/wall_clock.h"
#include "engine/files/files.h"
#include "game/app/autoplay_run.h"
#include "game/app/documents_lock.h"
#include "game/app/globals.h"
#include "game/app/run_app.h"
#include "game/core/scene.h"

namespace game {
namespace {

namespace fs = std::filesystem;

class ExitCodes : public ::testing::Test {
  protected:
    void SetUp() override {
        resetGlobals();
        core::installStartupHooks(globals().hooks);
        globals().logOutput = [](std::string_view) {};
        // The random suffix keeps test processes that run side by side out of each other's files.
        dir =
            fs::temp_directory_path() / ("orvanti-exit-" + std::to_string(std::random_device{}()));
        fs::create_directories(dir);
        options.headless = true;
        // A subfolder, so that what a test puts directly in dir (a ledger, a blocking file) never
        // shows up in documents().
        options.documentsDir = dir / "documents";
        if (const char* res = std::getenv("ORVANTI_RESOURCES")) options.resourcesDir = res;
        options.seed = 5;
        options.deviceId = "exit-device";
        options.wallClock = std::make_shared<engine::ManualWallClock>(1'750'000'000);
    }
    void TearDown() override {
        resetGlobals();
        std::error_code ec;
        // With an error code a failed removal does not throw out of TearDown.
        fs::remove_all(dir, ec);
    }
    // A snapshot with one string per entry, its name and then its content, so comparing two
    // snapshots shows an added, removed or changed file. An entry that cannot be read counts as
    // empty content, and a missing folder gives an empty set.
    std::set<std::string> documents() {
        std::set<std::string> names;
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(options.documentsDir, ec))
            names.insert(entry.path().filename().string() + " " +
                         engine::readFile(entry.path()).value_or(""));
        return names;
    }
    fs::path dir;
    AppOptions options;
};

TEST_F(ExitCodes, ASecondGameOnTheSameDocumentsExitsAndTouchesNothing) {
    options.maxFrames = 30;
    ASSERT_EQ(runApp(options), 0);
    const auto before = documents();
    // Two empty snapshots would be equal too, and the comparison at the end would prove nothing.
    ASSERT_FALSE(before.empty());

    std::string error;
    // Plays the part of the other game: taken once the first run is over, and kept in scope while
    // the second one tries to start.
    const auto first = DocumentsLock::acquire(options.documentsDir, error);
    ASSERT_TRUE(first) << error;
    resetGlobals();
    core::installStartupHooks(globals().hooks);
    globals().logOutput = [](std::string_view) {};
    // Lies outside the documents, where the snapshot cannot see it, hence the separate check that
    // it was not created.
    options.ledgerFile = dir / "ledger.csv";
    ::testing::internal::CaptureStderr();
    EXPECT_NE(runApp(options), 0);
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("another game is already running on"), std::string::npos) << said;
    EXPECT_EQ(documents(), before);
    EXPECT_FALSE(fs::exists(dir / "ledger.csv"));
}

TEST_F(ExitCodes, ASettingsFileThatIsNotThereIsAnError) {
    fs::create_directories(dir / "settings-folder");
    const std::pair<fs::path, std::string> cases[] = {
        {dir / "missing.json", "missing.json does not exist"},
        {dir / "settings-folder", "settings-folder is a directory, not a settings file"},
    };
    for (const auto& [file, said] : cases) {
        // Should the file be accepted after all, the run ends after one frame and the test fails
        // instead of hanging.
        options.maxFrames = 1;
        options.settingsFile = file;
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(runApp(options), 2) << said;
        EXPECT_NE(::testing::internal::GetCapturedStderr().find(said), std::string::npos) << said;
    }
}

TEST_F(ExitCodes, AnAutoplayThatCannotPlayOrSaveFails) {
    // The machine does not load: nothing to play.
    const fs::path empty = dir / "resources";
    fs::create_directories(empty);
    // A copy, so that options keeps its working resources for the runs further down.
    AppOptions noMachine = options;
    noMachine.resourcesDir = empty;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(runAutoplay(noMachine, 3), 1);
    const std::string missing = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(missing.find("autoplay played 0 of 3 spins"), std::string::npos) << missing;
    EXPECT_NE(missing.find("the machine did not load: machinedata.json MISSING"), std::string::npos)
        << missing;
    // A machine file that is there but broken: the reason, not only the count.
    fs::create_directories(empty / "machines" / "ostrel");
    // The text breaks off inside the array: the file is found, but parsing it fails.
    engine::writeFileAtomic(empty / "machines" / "ostrel" / "machinedata.json", "{\"reels\": [1,");
    resetGlobals();
    core::installStartupHooks(globals().hooks);
    globals().logOutput = [](std::string_view) {};
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(runAutoplay(noMachine, 3), 1);
    const std::string broken = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(broken.find("machinedata.json is not valid JSON"), std::string::npos) << broken;

    // The records cannot be written: the spins are played, the run still fails.
    resetGlobals();
    core::installStartupHooks(globals().hooks);
    globals().logOutput = [](std::string_view) {};
    // (A file where the folder should be: read-only folders do not stop root.)
    AppOptions blocked = options;
    engine::writeFileAtomic(dir / "blocker", "not a folder");
    blocked.documentsDir = dir / "blocker" / "documents";
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(runAutoplay(blocked, 2), 1);
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("could not save gamestore.json"), std::string::npos) << said;
    EXPECT_NE(said.find("the last save of the records failed"), std::string::npos) << said;

    // And a good run ends with 0.
    resetGlobals();
    core::installStartupHooks(globals().hooks);
    globals().logOutput = [](std::string_view) {};
    // The runs without a machine were given this same documents folder, so nothing they left there
    // may keep a later run from succeeding.
    EXPECT_EQ(runAutoplay(options, 2), 0);
}

}  // namespace
}  // namespace game
