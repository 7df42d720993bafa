/*
 * Runs the on-screen log inside a test app and reads back what it keeps. Lines come in through
 * utility::print or newStatement, wait in the pending list that getPrintStatements returns, and
 * move to the shown list when the view opens or refreshes. The fixture resets the globals, builds
 * the app and then the log on top of it, so a print in a test reaches that log. Tests call
 * app.advance wherever a refresh or a line from another thread has to arrive before the check.
 */
#include "game/utilities/onscreenprint.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <thread>

#include "engine/display/display.h"
#include "engine/events/event_bus.h"
#include "engine/testing/test_app.h"
#include "engine/widgets/scroll_view.h"
#include "game/app/globals.h"
#include "game/utilities/developer_log.h"
#include "support/screen_check.h"

namespace game {
namespace {

// Fresh globals before the log is made: the log registers its listener there.
struct FreshGlobals {
    FreshGlobals() { resetGlobals(); }
};

class OnScreenLogTest : public ::testing::Test {
  protected:
    void SetUp() override {
        globals().isDebug = true;
        // A sink that drops its text, so printed lines are looked for in the log alone.
        globals().logOutput = [](std::string_view) {};
    }
    // Runs while app and log still exist, because gtest calls TearDown before it destroys the
    // fixture.
    void TearDown() override { resetGlobals(); }

    // Everything after the "hh:mm:ss : " prefix.
    static std::string textOf(const std::string& line) { return line.substr(11); }

    FreshGlobals fresh;
    engine::TestApp app;
    // Declared last, so it is destroyed first and does not outlive the app it was built on.
    OnScreenLog log{app.app()};
};

TEST_F(OnScreenLogTest, StoresLogLinesMaskedWithTheTimeInFront) {
    // Set before the print, since the masking needs to know the token it replaces.
    globals().settings.serverAdminToken = "s3cr3t-token";
    utility::print("login", "token s3cr3t-token for ann.lee+x@mail.example.com");
    ASSERT_EQ(log.getPrintStatements().size(), 1u);
    const std::string line = log.getPrintStatements().front();
    ASSERT_EQ(line.substr(2, 1), ":");
    // Eight characters of time and three of separator make up the 11 that textOf cuts off.
    ASSERT_EQ(line.substr(8, 3), " : ");
    const std::string text = textOf(line);
    EXPECT_EQ(text.find("s3cr3t"), std::string::npos) << text;
    EXPECT_EQ(text.find("ann.lee"), std::string::npos) << text;
    // print joins its arguments with a tab. The token becomes three stars, while an address keeps
    // its at sign between two masked halves.
    EXPECT_NE(text.find("login\ttoken *** for ***@***"), std::string::npos) << text;
    // Both stay as they are: the first has blanks around the at sign, the second a host without a
    // dot.
    EXPECT_EQ(utility::maskEmails("a @ b, x@localhost"), "a @ b, x@localhost");
    EXPECT_EQ(log.newStatement(""), 1u);  // empty texts are ignored
}

TEST_F(OnScreenLogTest, KeepsAtMost2000LinesInEachListDroppingTheOldest) {
    for (int i = 1; i <= 2001; ++i) log.newStatement("line " + std::to_string(i));
    ASSERT_EQ(log.getPrintStatements().size(), OnScreenLog::kMaxLines);
    EXPECT_EQ(textOf(log.getPrintStatements().front()), "line 2");
    EXPECT_EQ(textOf(log.getPrintStatements().back()), "line 2001");

    log.showOnScreen();  // every pending line becomes a shown one
    EXPECT_TRUE(log.getPrintStatements().empty());
    log.newStatement("line 2002");
    app.advance(OnScreenLog::kRefreshMs + 20);
    ASSERT_EQ(log.shownLines().size(), OnScreenLog::kMaxLines);
    EXPECT_EQ(textOf(log.shownLines().front()), "line 3");
    EXPECT_EQ(log.listedLines(), OnScreenLog::kMaxLines);
    // The widget is counted too: a dropped line must also leave the scroll view, not just the list
    // behind it.
    EXPECT_EQ(log.list()->content().numChildren(), OnScreenLog::kMaxLines);
}

TEST_F(OnScreenLogTest, OpeningTwiceListsEachLineOnceAndClearEmptiesAll) {
    log.newStatement("a");
    log.newStatement("b");
    log.showOnScreen();
    EXPECT_EQ(log.listedLines(), 2u);
    log.hide();
    // Hiding keeps the shown lines, so opening again must not add them a second time: the count
    // stays 2, not 4.
    log.showOnScreen();
    EXPECT_EQ(log.listedLines(), 2u);
    EXPECT_FLOAT_EQ(log.list()->scrollY(), log.list()->maxScrollY());
    log.clearPrints();
    EXPECT_TRUE(log.shownLines().empty());
    EXPECT_EQ(log.list()->content().numChildren(), 0u);
}

TEST_F(OnScreenLogTest, LinesFromOtherThreadsArriveThroughTheMainThread) {
    std::thread worker([] { utility::print("from a worker"); });
    // After the join the print has returned, so the empty list below is no race: the line is
    // waiting for the main thread's next step.
    worker.join();
    EXPECT_TRUE(log.getPrintStatements().empty());
    app.advance(20);
    ASSERT_EQ(log.getPrintStatements().size(), 1u);
    EXPECT_NE(log.getPrintStatements().front().find("from a worker"), std::string::npos);
}

TEST_F(OnScreenLogTest, SwallowsTouchesAndCloseSwallowsTheRestOfItsTouch) {
    // A stand-in for the spin button under the top right corner and under the list.
    int spins = 0;
    // Covers the full 720 by 1280 screen, so a tap that gets past the log anywhere is counted as a
    // spin.
    auto spin = app.app().display().newRect(nullptr, 360, 640, 720, 1280);
    spin->onTap([&](const engine::TapEvent&) {
        ++spins;
        return true;
    });
    std::string banner;
    auto ads = app.app().events().addListener("adListener", [&](const engine::AppEvent& e) {
        banner = e.intent;
        return engine::AppEventAnswer{};
    });

    log.showOnScreen();
    EXPECT_EQ(banner, "hide");
    app.tapAt(360, 640);   // on the list
    app.tapAt(360, 1250);  // on the cover below it
    EXPECT_EQ(spins, 0);

    app.touch(engine::TouchPhase::began, 700, 25);  // CLOSE closes at once
    // The log is gone after the began phase, yet the finger is still down. If the moved and ended
    // phases went to the rectangle below, they would complete a tap and spin the reels.
    EXPECT_FALSE(log.isOpen());
    EXPECT_EQ(banner, "show");
    app.touch(engine::TouchPhase::moved, 690, 30);
    app.touch(engine::TouchPhase::ended, 690, 30);
    EXPECT_EQ(spins, 0);

    app.tapAt(700, 25);  // the next touch reaches the machine again
    EXPECT_EQ(spins, 1);
}

TEST_F(OnScreenLogTest, AutoScrollToggles) {
    log.showOnScreen();
    EXPECT_TRUE(log.autoScroll());
    // The top middle holds the auto-scroll switch; the same height at x 700 is CLOSE in the test
    // above.
    app.tapAt(360, 25);
    EXPECT_FALSE(log.autoScroll());
    for (int i = 0; i < 200; ++i) log.newStatement("line");
    app.advance(OnScreenLog::kRefreshMs + 20);
    // With the switch off, 200 new lines leave the view where it was instead of pulling it to the
    // end.
    EXPECT_FLOAT_EQ(log.list()->scrollY(), 0);
    app.tapAt(360, 25);
    EXPECT_TRUE(log.autoScroll());
}

// The log's view with a few lines (the README's picture): the lines are drawn as text in the
// view's upper part, not a blank panel.
TEST_F(OnScreenLogTest, ShownLinesAreDrawn) {
    utility::print("spin", 42, "bet", 25);
    utility::print("payout: step", "paylines", "win", 150);
    utility::print("networkCalls: currentrank", "200", "{\"rank\":1234}");
    utility::print("gift: notification scheduled in", 10800, "s");
    app.advance(100);
    const engine::Pixels hidden = app.capture();
    log.showOnScreen();
    app.advance(800);
    const engine::Pixels shown = app.capture();
    screen_check::keep(shown, "onscreenprint");
    // A blank panel would pass this check, because it changes the pixels too. The detail check
    // after it is the one that asks for text.
    EXPECT_GT(screen_check::changed(hidden, shown, {0, 40, 720, 200}), 0.01);
    EXPECT_GT(screen_check::detail(shown, {0, 40, 720, 200}), 0.01) << "no lines drawn";
}

}  // namespace
}  // namespace game
