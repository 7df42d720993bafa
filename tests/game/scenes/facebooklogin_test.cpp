#include "game/scenes/facebooklogin.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "engine/scenes/scene_manager.h"
#include "engine/social/social_login.h"
#include "game/utilities/number_format.h"
#include "support/online_fixture.h"
#include "support/screen_check.h"

namespace online_test {
namespace {

class SignInTest : public OnlineTest {
  protected:
    // Start-up's social-login module with the settings' test identity.
    void startWith(const std::string& name, const std::string& email) {
        // The order matters: the globals are filled once the app is up, and the identity has to
        // stand in the settings before the hook loads the module.
        startOnline();
        game::Globals& g = game::globals();
        g.settings.socialTestName = name;
        g.settings.socialTestEmail = email;
        g.settings.facebookAppId = "1234567890123456";
        game::scenes::installSocialHooks(g.hooks);
        g.hooks.load(game::ModuleName::socialLogin, app().app());
    }
    engine::DesktopSocialLogin& social() {
        // Unchecked cast: it holds only after startWith has loaded the desktop module.
        return static_cast<engine::DesktopSocialLogin&>(*game::globals().socialLogin);
    }
    game::scenes::FacebookLoginScene* overlay() {
        // Null both when nothing is open and when the open overlay is another scene, so the tests
        // use it to see the sign-in close.
        return dynamic_cast<game::scenes::FacebookLoginScene*>(app()->scenes().overlay());
    }
    void signIn() {
        game::scenes::facebookSignin(app().app());
        app().advance(400);
        ASSERT_NE(overlay(), nullptr);
        ASSERT_TRUE(app().tap(*overlay()->signInButton()));
        app().advance(100);
    }
    void TearDown() override {
        // The module hangs on the globals, not on the fixture, so it is dropped by hand before the
        // base class takes the rest down.
        game::globals().socialLogin.reset();
        OnlineTest::TearDown();
    }
};

TEST_F(SignInTest, AnEmailSignsInOnceGrantsTheCreditsAndRestores) {
    startWith("Test Player", "tester@orvanti.example");
    EXPECT_EQ(social().installsReported(), 1);
    signIn();
    EXPECT_EQ(social().permissionsAsked(), std::vector<std::string>{"email"});
    // 1000 credits at the start, as the tests without a sign-in show, plus a gift of 5000.
    EXPECT_EQ(credits(), 6000);
    EXPECT_EQ(store().emailAddress, "tester@orvanti.example");
    EXPECT_EQ(store().accountRestored, false);
    EXPECT_NE(web->last("/get/v2/?event=userdata"), nullptr);
    app().advance(400);
    EXPECT_EQ(overlay(), nullptr);

    // The same address again: signed in, restored, but no second gift.
    const size_t before = web->sent().size();
    signIn();
    EXPECT_EQ(credits(), 6000);
    // Just one request more for the repeated sign-in, and the credits stay at 6000.
    EXPECT_EQ(web->sent().size(), before + 1);
}

// The sign-in's restore answers with the server's copy from before the bonus; so may the
// first-run restore sent before it. Whichever answers, in whatever order, the bonus stays, and
// a copy that already holds it (uploaded after the sign-in) is not given it twice.
TEST_F(SignInTest, TheBonusSurvivesTheRestoresInAnyOrder) {
    const std::string before = R"({"userData":{"credits":1200,"level":3}})";
    const std::string after =
        R"({"userData":{"credits":7000,"signInBonusEmails":["tester@orvanti.example"]}})";
    struct Case {
        const char* name;
        bool earlierRestore;  // a restore was already on its way when the player signed in
        bool newestFirst;     // the answers come in the other order
        std::vector<std::string> answers;  // to the restores, oldest first ("404": unknown)
        double credits;
    };
    const Case cases[] = {
        {"the sign-in's restore", false, false, {before}, 6200},
        {"an earlier restore answers first", true, false, {before, before}, 6200},
        {"the sign-in's restore answers first", true, true, {before, before}, 6200},
        {"the server's copy already has the bonus", false, false, {after}, 7000},
        {"the server does not know the device", false, false, {"404"}, 6000},
    };
    for (const Case& c : cases) {
        startWith("Test Player", "tester@orvanti.example");
        if (c.earlierRestore) calls().restoreUsersData();
        signIn();
        EXPECT_EQ(credits(), 6000) << c.name;
        std::vector<int64_t> restores;
        for (const auto& sent : web->sent())
            if (sent.request.method == "GET" &&
                sent.request.url.find("event=userdata") != std::string::npos)
                restores.push_back(sent.id);
        ASSERT_EQ(restores.size(), c.answers.size()) << c.name;
        for (size_t k = 0; k < restores.size(); ++k) {
            const size_t i = c.newestFirst ? restores.size() - 1 - k : k;
            if (c.answers[i] == "404")
                web->respond(restores[i], 404, "{}");
            else
                web->respond(restores[i], 200, c.answers[i]);
            app().advance(100);
        }
        app().advance(1000);  // the overlay has gone: the machine takes the restore
        EXPECT_EQ(credits(), c.credits) << c.name;
        EXPECT_TRUE(showing(game::utility::comma_value(c.credits))) << c.name << ": the HUD";
        TearDown();
    }
}

TEST_F(SignInTest, NoAddressOrNoIdentityChangesNothing) {
    // The first identity has a name but no address, the second has neither. Both must end alike,
    // because the address is what signs a player in.
    for (const auto& [name, email] :
         std::vector<std::pair<std::string, std::string>>{{"Private Person", ""}, {"", ""}}) {
        startWith(name, email);
        const size_t before = web->sent().size();
        signIn();
        EXPECT_EQ(credits(), 1000) << name;
        EXPECT_FALSE(store().emailAddress) << name;
        EXPECT_EQ(web->sent().size(), before) << name;
        EXPECT_NE(overlay(), nullptr) << name;  // the overlay stays
        // Takes down this pass's app so that startWith can build a fresh one. The framework calls
        // TearDown again after the test, so it has to bear a second run.
        TearDown();
    }
}

TEST_F(SignInTest, GuestLeavesAndTheBackKeyDoesNothing) {
    startWith("Test Player", "tester@orvanti.example");
    game::scenes::facebookSignin(app().app());
    app().advance(400);
    ASSERT_NE(overlay(), nullptr);
    // Both halves of the key are consumed without effect, so the key neither closes the overlay
    // nor quits the app.
    EXPECT_TRUE(app().keyDown("back"));
    EXPECT_TRUE(app().keyUp("back"));
    app().advance(100);
    EXPECT_NE(overlay(), nullptr);
    EXPECT_FALSE(app()->quitting());
    ASSERT_TRUE(app().tap(*overlay()->guestButton()));
    app().advance(400);
    EXPECT_EQ(overlay(), nullptr);
    EXPECT_EQ(credits(), 1000);
    EXPECT_FALSE(store().emailAddress);
}

// The sign-in overlay, the support layer and the rank toast (the README's pictures): each
// changes the screen where it shows, with every picture found.
TEST_F(SignInTest, SignInSupportAndRankToastAreDrawn) {
    startWith("Test Player", "tester@orvanti.example");
    app().advance(100);
    const engine::Pixels machine = app().capture();
    game::scenes::facebookSignin(app().app());
    app().advance(400);
    const engine::Pixels signIn = app().capture();
    screen_check::keep(signIn, "facebooklogin");
    EXPECT_GT(screen_check::changed(machine, signIn, {60, 300, 600, 600}), 0.2);
    app().tap(*overlay()->guestButton());
    app().advance(400);

    calls().showSupportOverlay();
    app().advance(100);
    const engine::Pixels support = app().capture();
    screen_check::keep(support, "support");
    EXPECT_GT(screen_check::changed(machine, support), 0.05);
    webView->navigate("vorlin:close");
    app().advance(300);

    const engine::Pixels closed = app().capture();
    calls().currentRank();
    web->respond(web->last("currentrank")->id, 200, R"({"rank":1234})");
    app().advance(400);
    const engine::Pixels toast = app().capture();
    screen_check::keep(toast, "rank-toast");
    EXPECT_GT(screen_check::changed(closed, toast), 0.002) << "no toast drawn";
}

}  // namespace
}  // namespace online_test
