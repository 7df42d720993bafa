/*
 * Checks the developer keys against a headless app. The fixture installs the key handler, points
 * the log at a vector and counts the "odds" events sent to coreListener; the tests press keys and
 * look at these, at the globals and at the documents folder. The letter keys act in debug mode,
 * while Tab works without it.
 */
#include "game/utilities/key_handler.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/display/display.h"
#include "engine/events/event_bus.h"
#include "engine/files/paths.h"
#include "engine/testing/test_app.h"
#include "game/app/globals.h"

namespace game::utility {
namespace {

class KeyHandler : public ::testing::Test {
  protected:
    void SetUp() override {
        resetGlobals();
        globals().app = &app.app();
        globals().documentsDirectory = app->files().documentsDir();
        globals().logOutput = [this](std::string_view line) { log.emplace_back(line); };
        // Stands in for the machine: it counts the odds requests and gives an empty answer.
        odds = app->events().addListener("coreListener", [this](const engine::AppEvent& e) {
            if (e.intent == "odds") ++oddsRuns;
            return engine::AppEventAnswer{};
        });
    }
    void TearDown() override { resetGlobals(); }
    engine::TestApp app;
    // Built from app, so it has to be declared after it; members are destroyed in reverse order,
    // which drops the connection before the app.
    engine::Connection handler = installKeyHandler(app.app());
    engine::Connection odds;
    std::vector<std::string> log;
    int oddsRuns = 0;
};

TEST_F(KeyHandler, DebugKeysOnlyInDebugModeAndNeverTaken) {
    // A false result means the handler did not take the key, so others can still receive it.
    EXPECT_FALSE(app.pressKey("o"));
    EXPECT_FALSE(app.pressKey("p"));
    EXPECT_EQ(oddsRuns, 0);
    EXPECT_TRUE(log.empty());

    globals().isDebug = true;
    EXPECT_FALSE(app.pressKey("o"));
    EXPECT_EQ(oddsRuns, 1);
    app.keyDown("o");  // a press alone does nothing: the release acts
    EXPECT_EQ(oddsRuns, 1);
    app.pressKey("p");
    ASSERT_FALSE(log.empty());
    EXPECT_NE(log.back().find("areReelsSpinning\tfalse"), std::string::npos) << log.back();
}

TEST_F(KeyHandler, TabSwitchesTheLogOnInAnyMode) {
    EXPECT_FALSE(globals().debugTester);
    EXPECT_FALSE(app.pressKey("tab"));
    EXPECT_TRUE(globals().debugTester);
}

TEST_F(KeyHandler, SCapturesTheScreenWithAFlash) {
    globals().isDebug = true;
    app.frames(1);
    app.pressKey("s");
    const auto folder = app->files().documentsDir() / "pictures";
    ASSERT_TRUE(std::filesystem::exists(folder));
    int pictures = 0;
    // The comparison adds 1 for a PNG file and 0 for anything else.
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        pictures += entry.path().extension() == ".png";
    EXPECT_EQ(pictures, 1);
    // Counted while the effect is still on the stage, so two objects fewer are expected once it
    // has ended.
    const size_t during = app->display().stage().numChildren();
    app.advance(1200);  // the veil and the shrinking picture are gone again
    EXPECT_EQ(app->display().stage().numChildren(), during - 2);
}

}  // namespace
}  // namespace game::utility
