// House ads over the whole machine in virtual time: which package is picked, the offer
// overlay's picture and text forms, the reward after the store opens, and accepts that must
// not pay twice.
#include "game/utilities/promoteapps.h"

#include <gtest/gtest.h>

#include <fstream>

#include "engine/files/files.h"
#include "engine/scenes/scene_manager.h"
#include "game/core/powerups/powerups.h"
#include "game/scenes/adPromote.h"
#include "game/scenes/feature_overlays.h"
#include "support/machine_scene.h"
#include "support/screen_check.h"

namespace {

using game::scenes::adpromote::AdPromoteScene;
namespace promoteapps = game::promoteapps;
using Json = nlohmann::ordered_json;

TEST(PromoteAppsNames, OnlyPackageNamesAndDocumentPicturesAreAccepted) {
    // At least two parts joined by dots; digits, capitals and underscores may follow a part's
    // first letter.
    for (const char* good : {"com.orvanti.slots", "org.example.App_2", "a.b"})
        EXPECT_TRUE(promoteapps::validPackageName(good)) << good;
    // An empty name, no dot, an empty part in the middle, in front or at the end, a part that
    // starts with a digit, then characters that do not belong in a name. The name is put at the
    // end of the store link, so a "&" or "/" in it would change what the link says.
    for (const char* bad :
         {"", "slots", "com..slots", ".com.slots", "com.slots.", "com.1slots", "com.slots&x=1",
          "com/slots", "com.slots\n", "com. slots", "https://evil.example"})
        EXPECT_FALSE(promoteapps::validPackageName(bad)) << bad;
    // 302 characters in an otherwise correct form, so only the length can refuse it.
    std::string longName(300, 'a');
    longName.append(".b");
    EXPECT_FALSE(promoteapps::validPackageName(longName));

    const auto docs = std::filesystem::temp_directory_path() / "orvanti-promote-docs";
    std::filesystem::create_directories(docs / "ads");
    // The answer is a resolved path, so the expected one is resolved as well: the temporary
    // directory may itself be reached through a link.
    EXPECT_EQ(promoteapps::documentsPicture(docs, "ad.png"),
              std::filesystem::weakly_canonical(docs) / "ad.png");
    // A subdirectory is fine, and the file need not exist: none was created here, so the name and
    // the place alone decide.
    EXPECT_TRUE(promoteapps::documentsPicture(docs, "ads/new-app.png"));
    // Some of these, such as "./ad.png" and "ads//x.png", would stay inside the directory. They
    // are refused for their form, without working out where they lead.
    for (const char* bad : {"", "/etc/passwd", "../gamestore.json", "ads/../../x.png", "./ad.png",
                            ".hidden.png", "ads//x.png", "C:\\x.png", "ad.png\n", "a d.png"})
        EXPECT_FALSE(promoteapps::documentsPicture(docs, bad)) << bad;
    // A link that leads out of the documents directory is refused too.
    std::error_code ec;
    // A link left by an earlier run would make the creation below fail and the check be skipped.
    std::filesystem::remove(docs / "out", ec);
    std::filesystem::create_directory_symlink("/tmp", docs / "out", ec);
    // Where the system does not allow the link to be made, there is nothing to check.
    if (!ec) {
        EXPECT_FALSE(promoteapps::documentsPicture(docs, "out/x.png"));
    }
    // remove_all deletes the link itself and does not follow it, so /tmp keeps its contents.
    std::filesystem::remove_all(docs, ec);
}

// The machine with the power-ups and the house ads installed. The opener given to promoteapps
// records each link in opened and answers true, so an accept runs its full course without a real
// store and tests can count the links.
class HouseAdsTest : public game::core::testing::MachineTest {
  protected:
    void SetUp() override {
        game::core::testing::MachineOptions options;
        options.features = {game::core::powerups::install(
                                std::make_shared<game::scenes::FeatureScreens>()),
                            [this](engine::App&, game::core::Services& services) {
                                promoteapps::install(services, [this](const std::string& url) {
                                    opened.push_back(url);
                                    return true;
                                });
                            }};
        // The features are handed over before the start, because the machine installs them from
        // these options.
        start(options);
        runUntilIdle();
    }
    engine::SceneManager& scenes() { return app()->scenes(); }
    // Puts the offer where the machine's own configuration would carry it, under promoteApps in
    // the player store's machineConfig.
    void configure(Json promoteApps) {
        store().setOther("machineConfig", Json{{"promoteApps", std::move(promoteApps)}});
    }
    // Opens the offer and steps the app 20 ms. The result is null when no overlay is left or it is
    // another scene, so callers check it before they use it.
    AdPromoteScene* show() {
        engine::SceneOptions options;
        options.isModal = true;
        scenes().showOverlay(AdPromoteScene::kName, std::move(options));
        app().advance(20);
        return dynamic_cast<AdPromoteScene*>(scenes().overlay());
    }
    std::string state(const std::string& package) { return promoteapps::stateOf(package); }
    int64_t now() { return app().wallClock().nowSeconds(); }

    std::vector<std::string> opened;
};

TEST_F(HouseAdsTest, PackagesArePickedByStateAndNeverAgainOnceInstalledOrClosed) {
    store().setOther("promotedApps", Json{{"com.orvanti.one", "installed"},
                                          {"com.orvanti.two", "closed"},
                                          {"bad name", "notSeen"},
                                          {"com.orvanti.three", "notInstalled"}});
    // The only "notSeen" entry has an invalid package name, so the popup finds nothing. The menu
    // item also takes "notInstalled", which leaves com.orvanti.three for it.
    EXPECT_FALSE(promoteapps::getHouseAdPackageNamePopup());
    EXPECT_EQ(promoteapps::getHouseAdPackageNameMenuItem(), "com.orvanti.three");
    promoteapps::setState("com.orvanti.four", "notSeen");
    EXPECT_EQ(promoteapps::getHouseAdPackageNamePopup(), "com.orvanti.four");
    // With one package closed and the other installed, neither the popup nor the menu item has a
    // candidate left.
    promoteapps::setState("com.orvanti.three", "closed");
    promoteapps::setState("com.orvanti.four", "installed");
    EXPECT_FALSE(promoteapps::getHouseAdPackageNamePopup());
    EXPECT_FALSE(promoteapps::getHouseAdPackageNameMenuItem());
    // A stored value of the wrong type counts as an empty list and must not throw.
    store().setOther("promotedApps", "not an object");
    EXPECT_FALSE(promoteapps::getHouseAdPackageNameMenuItem());
}

TEST_F(HouseAdsTest, NothingShowsTheHouseAdByItself) {
    configure({{"packageID", "com.orvanti.next"}});
    store().setOther("promotedApps", Json{{"com.orvanti.next", "notSeen"}});
    // Moves the video popup 100000 seconds away, so it cannot be the overlay that the checks below
    // look for.
    store().videoPopupTimer = now() + 100000;
    for (int spin = 0; spin < 3; ++spin) {
        ASSERT_TRUE(tapSpin());
        ASSERT_TRUE(runUntilIdle());
    }
    app().advance(120000);  // a long idle stretch
    EXPECT_FALSE(scenes().overlayShown());
    EXPECT_TRUE(opened.empty());
}

TEST_F(HouseAdsTest, AcceptingTheTextOfferPaysOnceASecondLaterEvenWhenTappedTwice) {
    configure({{"packageID", "com.orvanti.next"}});
    auto* offer = show();
    ASSERT_NE(offer, nullptr);
    ASSERT_FALSE(offer->pictureOffer());
    ASSERT_TRUE(offer->yesButton());
    const double credits0 = credits();
    const int64_t doubleCredits0 = device().doubleCredits;
    ASSERT_TRUE(app().tap(*offer->yesButton()));
    offer->launchAppStore();  // a second accept while the first is still on its way
    app().advance(20);
    EXPECT_FALSE(scenes().overlayShown()) << "hidden at once";
    // One link for two accepts: the second one did not open the store again.
    EXPECT_EQ(opened, (std::vector<std::string>{
                          "https://play.google.com/store/apps/details?id=com.orvanti.next"}));
    // The state changes at the accept and not with the reward. That is what lets a later accept
    // see that this package has already been dealt with.
    EXPECT_EQ(state("com.orvanti.next"), "installed") << "installed at the first accept";
    EXPECT_TRUE(game::globals().didTapYesOnAd);
    // 20 + 900 ms since the accept is still short of 1000, so nothing has been paid.
    app().advance(900);
    EXPECT_EQ(credits(), credits0) << "the reward comes 1000 ms later";

    // Shown again and accepted within the second: the state stops a second reward.
    auto* again = show();
    ASSERT_NE(again, nullptr);
    ASSERT_TRUE(app().tap(*again->yesButton()));
    app().advance(2000);
    EXPECT_EQ(credits(), credits0 + 10000);
    // doubleCredits is a moment in seconds, so it is compared with now() and lies about an hour
    // ahead.
    EXPECT_GE(device().doubleCredits, now() + 3599);
    EXPECT_GT(device().doubleCredits, doubleCredits0);
    // Leaves time for a second reward to turn up if the repeated accept had started one.
    app().advance(5000);
    EXPECT_EQ(credits(), credits0 + 10000);
}

TEST_F(HouseAdsTest, TheRewardWaitsForTheMachineToRestAndExtendsRunningDoubleCredits) {
    configure({{"packageID", "com.orvanti.next"}});
    // Double credits already run for another 100 seconds. The reward has to add its hour to that
    // end, not to the present moment.
    device().doubleCredits = now() + 100;
    const double credits0 = credits();
    auto* offer = show();
    ASSERT_NE(offer, nullptr);
    ASSERT_TRUE(app().tap(*offer->yesButton()));
    app().advance(100);
    // Keeps the video popup out of the way of the spin.
    store().videoPopupTimer = now() + 100000;
    landGrid({{1, 2, 3, 4, 5}, {2, 3, 4, 5, 1}, {3, 4, 5, 1, 2}});
    ASSERT_TRUE(tapSpin());
    // Read after the bet is taken, so the difference below holds only the reward and the win.
    const double afterBet = credits();
    // 100 + 1500 ms since the accept is past the 1000 ms mark, but the reels still turn and the
    // reward is held back.
    app().advance(1500);  // the reward is due during the spin
    EXPECT_LT(credits(), afterBet + 10000);
    ASSERT_TRUE(runUntilIdle());
    app().advance(100);
    EXPECT_GE(credits(), afterBet + 10000);  // and whatever the spin won
    // The upper bound leaves less than 1000 for the spin's win, so a reward paid twice would show.
    EXPECT_LT(credits(), afterBet + 10000 + 1000);
    EXPECT_LT(afterBet, credits0);
    // 100 + 3600 seconds from now, less 5 for the time the test itself used. Starting the hour
    // afresh would give about 3600 and fail.
    EXPECT_GE(device().doubleCredits, now() + 100 + 3600 - 5);
}

TEST_F(HouseAdsTest, RefusingClosesThePackage) {
    configure({{"packageID", "com.orvanti.next"}, {"popupText", "Try our new puzzle game?"}});
    auto* offer = show();
    ASSERT_NE(offer, nullptr);
    ASSERT_TRUE(app().tap(*offer->noButton()));
    app().advance(100);
    EXPECT_FALSE(scenes().overlayShown());
    // A refusal is remembered as "closed", a state the pickers pass over, and it opens no store
    // link.
    EXPECT_EQ(state("com.orvanti.next"), "closed");
    EXPECT_TRUE(opened.empty());
}

TEST_F(HouseAdsTest, APictureOfferLoadsOnlyFromTheDocumentsDirectory) {
    const auto docs = game::globals().documentsDirectory;
    // A real picture in the documents directory: the offer art of the game itself.
    std::filesystem::copy_file(shippedResources() / "images/new-adpopup.png", docs / "promo.png",
                               std::filesystem::copy_options::overwrite_existing);
    configure({{"packageID", "com.orvanti.next"}, {"image", true}, {"filename", "promo.png"}});
    auto* offer = show();
    ASSERT_NE(offer, nullptr);
    ASSERT_TRUE(offer->pictureOffer());
    // The picture may fill 90 percent of the 720 width, which is 648, and half of the 1280 height,
    // which is 640. The extra half allows for rounding.
    EXPECT_LE(offer->picture()->width, 720 * 0.9f + 0.5f);
    EXPECT_LE(offer->picture()->height, 1280 * 0.5f + 0.5f);
    ASSERT_TRUE(offer->closeArea());
    EXPECT_NEAR(offer->closeArea()->width, 240, 0.5);
    // A picture offer is refused through its close area, and this leaves the same "closed" state
    // as the no button of the text form.
    ASSERT_TRUE(app().tap(*offer->closeArea()));
    app().advance(100);
    EXPECT_EQ(state("com.orvanti.next"), "closed");

    struct Case {
        const char* name;
        Json config;
    };
    // The first four ask for a picture that cannot be used. The absolute path even names the real
    // picture copied above, and is still refused for its form. The last one is a text offer whose
    // package name is invalid.
    const Case broken[] = {
        {"outside the documents",
         {{"packageID", "com.orvanti.next"}, {"image", true}, {"filename", "../promo.png"}}},
        {"absolute",
         {{"packageID", "com.orvanti.next"},
          {"image", true},
          {"filename", (docs / "promo.png").string()}}},
        {"missing", {{"packageID", "com.orvanti.next"}, {"image", true}, {"filename", "gone.png"}}},
        {"not a picture",
         {{"packageID", "com.orvanti.next"}, {"image", true}, {"filename", "gamestore.json"}}},
        {"no package name", {{"packageID", "com.x; rm -rf"}, {"popupText", "Hi"}}},
    };
    for (const Case& c : broken) {
        SCOPED_TRACE(c.name);
        configure(c.config);
        // Opened without show(), which steps the app before it returns: the overlay must be seen
        // right after opening, before it hides itself.
        engine::SceneOptions options;
        options.isModal = true;
        ASSERT_TRUE(scenes().showOverlay(AdPromoteScene::kName, std::move(options)));
        EXPECT_TRUE(scenes().overlayShown());
        // 50 ms are enough for the scene to notice that it has nothing to offer. If it stayed, a
        // modal overlay would block the machine.
        app().advance(50);
        EXPECT_FALSE(scenes().overlayShown()) << "hides itself";
    }
    EXPECT_TRUE(opened.empty());
}

}  // namespace

namespace {

// The house ad over the machine (the README's picture): drawn whole, with every picture found.
TEST_F(HouseAdsTest, AdIsDrawnOverTheMachine) {
    configure({{"packageID", "com.orvanti.next"}});
    app().advance(100);
    // Taken before the offer opens, as the picture to compare with.
    const engine::Pixels before = app().capture();
    ASSERT_NE(show(), nullptr);
    app().advance(600);
    const engine::Pixels ad = app().capture();
    screen_check::keep(ad, "adPromote");
    // More than a fifth of the middle of the screen must differ. The detail check then rules out
    // an empty panel of the same size.
    EXPECT_GT(screen_check::changed(before, ad, {60, 300, 600, 600}), 0.2);
    EXPECT_GT(screen_check::detail(ad, {60, 300, 600, 600}), 0.05);
}

}  // namespace
