/*
 * Checks the menu panel twice over: first the bare drag rule, fed with finger positions and no
 * app, then the whole overlay in a headless app. The overlay tests open the menu through the HUD
 * button or showMenu, let the slide-in run out, and then drag, tap or activate entries and look at
 * the overlay that is left. A test link reads the fixture's spin flag and notes the pages it was
 * asked to open. Brightness of the strip beside the panel stands for the shade, compared as a
 * ratio to the uncovered machine.
 */
#include "game/scenes/menu.h"

#include <gtest/gtest.h>

#include "engine/input/input.h"
#include "game/scenes/screens_fixture.h"
#include "game/utilities/toast.h"
#include "support/screen_check.h"

namespace game::scenes::testing {
namespace {

using menu_panel::Drag;
using menu_panel::kOpenX;

// Replays finger positions through Drag: begin takes the first, and each move gets the panel's
// last x and returns the next one. The cases put the closing distance above 73 and no higher than
// 100.
TEST(MenuPanelDrag, ReleaseClosesOnlyPastAQuarterAndNeverPassesTheOpenPosition) {
    struct Case {
        const char* what;
        std::vector<float> fingerXs;  // down, then each move
        float panelAfter;
        bool closes;
    };
    // Distance alone does not close: with 500, 700, 690 the panel goes to +200 and back to +190,
    // far past the quarter, yet stays open because the last move went left. With 500, 600, 350 the
    // panel goes to +100, and the 250 back would put it at -150, so it stops at kOpenX.
    const Case cases[] = {
        {"50 to the right slides back", {500, 525, 550}, kOpenX + 50, false},
        {"100 to the right closes", {500, 550, 600}, kOpenX + 100, true},
        {"73 exactly is not past the quarter", {500, 573}, kOpenX + 73, false},
        {"a fast drag left stops at the open position", {500, 100}, kOpenX, false},
        {"right, then back left past the start", {500, 600, 350}, kOpenX, false},
        {"far right, then a little back left: open", {500, 700, 690}, kOpenX + 190, false},
    };
    for (const Case& c : cases) {
        Drag drag;
        drag.begin(c.fingerXs.front());
        float panel = kOpenX;
        // Starts at 1 because begin has used the first position. The lower bound is checked after
        // each move, since a panel that slipped past it halfway could be back in place by the end.
        for (size_t i = 1; i < c.fingerXs.size(); ++i) {
            panel = drag.move(panel, c.fingerXs[i]);
            EXPECT_GE(panel, kOpenX) << c.what;
        }
        EXPECT_FLOAT_EQ(panel, c.panelAfter) << c.what;
        EXPECT_EQ(drag.releaseCloses(panel), c.closes) << c.what;
    }
}

class MenuTest : public ScreensTest {
  protected:
    // Returns null when showMenu refuses. Otherwise the slide-in has finished and the panel is at
    // rest. The link is a local and ends with this call, so a test that wants its urls afterwards
    // must hold a link of its own.
    MenuScene* openMenu() {
        TestLink link(*this);
        if (!showMenu(link)) return nullptr;
        app().advance(600);
        return overlay<MenuScene>();
    }
    // The game's link with the machine fixture's spin lock, and the pages it was asked to open.
    class TestLink : public GameScreensLink {
      public:
        explicit TestLink(MenuTest& test) : GameScreensLink(test.app().app()), test_(test) {}
        // Read from the fixture at the time of the call, so a spin started after the link was
        // built still counts.
        bool reelsSpinning() override { return test_.state().boolean.areReelsSpinning; }
        // Answers true, as if the page had opened, and only notes the address.
        bool openUrl(const std::string& url) override {
            urls.push_back(url);
            return true;
        }
        std::vector<std::string> urls;

      private:
        MenuTest& test_;
    };
    // A drag along the "View Paylines" row.
    void dragPanel(float fromX, float toX, float y = 380) {
        app().touch(engine::TouchPhase::began, fromX, y);
        // Five equal steps with a frame before each: 500 to 550 passes 510, 520, 530, 540 and 550.
        // The release then comes where the last move ended.
        for (int i = 1; i <= 5; ++i) {
            app().frames(1);
            app().touch(engine::TouchPhase::moved, fromX + (toX - fromX) * i / 5, y);
        }
        app().touch(engine::TouchPhase::ended, toX, y);
    }
};

// How light the machine's strip left of the open panel is (mean of r + g + b).
double leftStripLight(const engine::Pixels& frame) {
    double sum = 0;
    long count = 0;
    screen_check::eachPixel(frame, {0, 280, 280, 600}, [&](int r, int g, int b, size_t) {
        sum += r + g + b;
        ++count;
    });
    // An empty strip counts as black instead of dividing by zero.
    return count ? sum / count : 0;
}

TEST_F(MenuTest, OpensFromTheTopBarButtonSlidesInAndDragsLikeThePanelItIs) {
    startScreens();
    // Taken before the menu opens, as the base for the ratios below.
    const double machineLight = leftStripLight(app().capture());
    // The HUD's menu button (right end of the top bar) opens it.
    app().tapAt(690, 46);
    app().advance(600);
    MenuScene* menu = overlay<MenuScene>();
    ASSERT_NE(menu, nullptr);
    EXPECT_FLOAT_EQ(menu->panel()->x, kOpenX);
    // The machine beside the open panel is shaded down.
    EXPECT_LT(leftStripLight(app().capture()), 0.6 * machineLight);
    EXPECT_EQ(menu->entryLabels(),
              (std::vector<std::string>{"Power Ups", "View Leaderboards", "View Paylines",
                                        "Settings", "Close Menu"}));

    dragPanel(500, 550);  // 50: slides back
    app().advance(400);
    // The same pointer shows that the menu stayed up, not that a new one took its place.
    ASSERT_EQ(overlay<MenuScene>(), menu);
    EXPECT_FLOAT_EQ(menu->panel()->x, kOpenX);
    // The drag started on an entry, so nothing opened.
    EXPECT_EQ(scenes().overlayName(), kMenuScene);

    // Dragged halfway out, the shade has lifted with it part of the way.
    app().touch(engine::TouchPhase::began, 500, 380);
    // Done by hand instead of with dragPanel, because the frame must be captured while the finger
    // is still down. Five steps of 43 bring it to 715, which is 215 past the start and enough to
    // close on release.
    for (int i = 1; i <= 5; ++i) {
        app().frames(1);
        app().touch(engine::TouchPhase::moved, 500 + 43.0f * i, 380);
    }
    app().frames(1);
    const double halfway = leftStripLight(app().capture());
    EXPECT_GT(halfway, 0.6 * machineLight);
    EXPECT_LT(halfway, 0.95 * machineLight);
    app().touch(engine::TouchPhase::ended, 715, 380);
    app().advance(400);
    EXPECT_FALSE(scenes().overlayShown());
}

// Both ways in are tried during the spin: the HUD button and showMenu with the test link.
TEST_F(MenuTest, RefusedWhileTheReelsSpin) {
    startScreens();
    ASSERT_TRUE(tapSpin());
    ASSERT_TRUE(state().boolean.areReelsSpinning);
    app().tapAt(690, 46);
    app().frames(2);
    EXPECT_FALSE(scenes().overlayShown());
    EXPECT_EQ(openMenu(), nullptr);
}

TEST_F(MenuTest, EntriesOpenTheirScreensAndTheRestSayWhatIsMissing) {
    startScreens();
    std::vector<std::string> opened;
    globals().isDebug = true;
    store().username = "";
    MenuScene* menu = openMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->entryLabels().size(), 6u);
    EXPECT_EQ(menu->entryLabels()[4], "Debugger");
    EXPECT_TRUE(textsOnScreenContain("No Name"));

    // This entry leads to the pay info screen, not to kPaylinesScene.
    menu->activate("View Paylines");
    app().frames(2);
    EXPECT_EQ(scenes().overlayName(), kPayInfoScene);

    // The entry's screen has replaced the menu, so the old pointer is not used again and a new
    // menu is opened.
    ASSERT_NE(openMenu(), nullptr);
    overlay<MenuScene>()->activate("Settings");
    app().frames(2);
    EXPECT_EQ(scenes().overlayName(), kSettingsScene);

    // No server client in this build: the leaderboards entry says so.
    ASSERT_NE(openMenu(), nullptr);
    overlay<MenuScene>()->activate("View Leaderboards");
    app().frames(2);
    EXPECT_FALSE(scenes().overlayShown());
    EXPECT_TRUE(hasNoticeContaining("Leaderboards"));
    // With the client: the scores are submitted with notices, the board opens when done.
    struct Client final : ServerCalls {
        // Points at the test's own list, because the client itself is handed over to the hooks.
        std::vector<std::pair<bool, bool>>* submitted;
        explicit Client(std::vector<std::pair<bool, bool>>* s) : submitted(s) {}
        bool available() const override { return true; }
        void submitUsersData(bool open, bool notices) override {
            submitted->emplace_back(open, notices);
        }
    };
    std::vector<std::pair<bool, bool>> submitted;
    globals().hooks.provide(std::make_unique<Client>(&submitted));
    ASSERT_NE(openMenu(), nullptr);
    overlay<MenuScene>()->activate("View Leaderboards");
    app().frames(2);
    EXPECT_EQ(submitted, (std::vector<std::pair<bool, bool>>{{true, true}}));
    // Puts the plain calls back, so no client is left pointing at the local list.
    globals().hooks.provide(std::make_unique<ServerCalls>());

    // The back key closes with the slide-out and takes both of its phases.
    ASSERT_NE(openMenu(), nullptr);
    EXPECT_TRUE(app().keyDown("back"));
    EXPECT_TRUE(app().keyUp("back"));
    app().advance(300);
    EXPECT_FALSE(scenes().overlayShown());
}

TEST_F(MenuTest, PrivacyPolicyOpensTheSettingsPageAndTheMenuStays) {
    startScreens();
    auto link = std::make_shared<TestLink>(*this);
    installMenuScreens(app().app(), link);
    ASSERT_TRUE(showMenu(*link));
    app().advance(600);
    auto hit = find("privacyLink");
    ASSERT_NE(hit, nullptr);
    app().tap(*hit);
    // As long as the back key's slide-out gets in the entries test, so a menu that had begun to
    // close would be gone by now.
    app().advance(300);
    EXPECT_EQ(link->urls, (std::vector<std::string>{globals().settings.privacyPolicyUrl}));
    EXPECT_EQ(scenes().overlayName(), kMenuScene);
}

}  // namespace
}  // namespace game::scenes::testing
