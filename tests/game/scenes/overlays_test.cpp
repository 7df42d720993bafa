// The level-up, gift popup, power-ups shop and welcome overlays over a stand-in machine: the
// rules that pick what they show, their main path, their back key, and that each pays once.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/display/display.h"
#include "engine/events/event_bus.h"
#include "engine/input/input.h"
#include "engine/scenes/scene_manager.h"
#include "engine/testing/test_app.h"
#include "game/app/globals.h"
#include "game/core/features.h"
#include "game/scenes/giftpopup.h"
#include "game/scenes/levelup.h"
#include "game/scenes/powerups.h"
#include "game/scenes/welcome.h"
#include "game/utilities/adClass.h"
#include "game/utilities/toast.h"
#include "support/game_globals.h"

namespace {

using Json = nlohmann::ordered_json;
namespace levelup = game::scenes::levelup;
namespace giftpopup = game::scenes::giftpopup;
namespace powerups = game::scenes::powerups;
namespace welcome = game::scenes::welcome;

// Checks which picture a level earns and after which levels an interstitial follows, with plain
// numbers and no scene.
TEST(LevelUpRules, RewardByLevelLadderAndDiamonds) {
    struct Case {
        int level, needed, ladder;
        bool diamonds;
        const char* image;
    };
    // Being a multiple of needed is not enough for the notice: 15 gets it and 30 does not. Without
    // the notice the level's last digit decides, with the upper digits folded onto the lower ones:
    // 16 has digit 6, which counts as 1 and gives spins, as 14 does with its 4. When diamonds is
    // false, 13 and 14 both fall back to the double diamond. A needed of 0 must be caught before
    // any test for multiples, which would divide by it.
    const Case cases[] = {
        {15, 5, 10, true, "max-bet.png"},          // a multiple, and 5 < 10: the notice wins
        {30, 5, 10, true, "double-diamond.png"},   // 10 is not below 10: digit 0
        {14, 5, 10, false, "double-diamond.png"},  // digit 4 without diamonds
        {14, 5, 10, true, "spins.png"},
        {12, 5, 10, true, "gift.png"},
        {16, 5, 10, true, "spins.png"},  // 6 reduced to 1
        {13, 5, 10, false, "double-diamond.png"},
        {25, 0, 10, true, "double-diamond.png"},  // unusable ladder data: no notice, no crash
        {25, -3, 10, true, "double-diamond.png"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(levelup::levelUpReward(c.level, c.needed, c.ladder, c.diamonds).image, c.image)
            << "level " << c.level << " needed " << c.needed;
    // No simple threshold: 7 is followed by one and 8 is not, 13 is and 14 is not. A change to the
    // rule has to keep these neighbours apart.
    for (const auto& [level, inter] : std::vector<std::pair<int, bool>>{
             {4, true}, {7, true}, {8, false}, {13, true}, {14, false}, {15, true}, {20, true}})
        EXPECT_EQ(levelup::interstitialAfter(level), inter) << level;
}

TEST(GiftRules, PrizeKindsAndTheirTexts) {
    // A fixed seed makes the draws repeat from run to run, so the loops below cannot pass one time
    // and fail the next.
    engine::Random random(1);
    bool kinds[3] = {false, false, false};
    for (int i = 0; i < 300; ++i) {
        const auto prize = giftpopup::getGiftPrize(5, random);
        // The kind of prize shows in its JSON value: a number is credits, "minigame" is the
        // minigame, and the rest must be a text such as "10fs" that freeSpinsOf can read.
        if (prize.value.is_number()) {
            kinds[0] = true;
            // Even the largest factor gives only 5 x 7 = 35, so the floor of 100 applies to all
            // credit prizes here.
            EXPECT_EQ(prize.value.get<double>(), 100) << "5 x 3..7 is raised to 100";
            EXPECT_EQ(prize.text, "100 CREDITS");
        } else if (prize.value == "minigame") {
            kinds[1] = true;
            EXPECT_EQ(prize.text, "FREE MINIGAME");
        } else {
            kinds[2] = true;
            const auto spins = giftpopup::freeSpinsOf(prize.value);
            ASSERT_TRUE(spins);
            EXPECT_TRUE(*spins == 5 || *spins == 10 || *spins == 15 || *spins == 20);
            EXPECT_EQ(prize.text, std::to_string(*spins) + " FREE SPINS");
        }
    }
    // Without this the loop could pass on one kind alone, leaving the other branches untried.
    EXPECT_TRUE(kinds[0] && kinds[1] && kinds[2]);
    bool thousands = false;
    for (int i = 0; i < 200; ++i) {
        // 500 x 7 = 3500 is well above the floor, so this draw shows the factor at work and the
        // comma in the text.
        const auto prize = giftpopup::getGiftPrize(500, random);
        if (prize.value.is_number() && prize.value.get<double>() == 3500) {
            EXPECT_EQ(prize.text, "3,500 CREDITS");
            thousands = true;
        }
    }
    EXPECT_TRUE(thousands);
    // The count must be plain digits from the first character up to "fs": a missing number, a
    // leading letter, a hex form and a minus sign are all turned down.
    for (const char* bad : {"fs", "x5fs", "0x14fs", "-5fs", "minigame"})
        EXPECT_FALSE(giftpopup::freeSpinsOf(Json(bad))) << bad;
}

TEST(ShopRules, OfferedBoostsAndIconPaths) {
    // The flags tell whether the minigame odds and the double diamonds are running, in that order.
    // A boost is held back only by its own flag, so running diamonds do not hide the odds.
    EXPECT_TRUE(powerups::offered("minigameOdds", false, true));
    EXPECT_FALSE(powerups::offered("minigameOdds", true, false));
    EXPECT_FALSE(powerups::offered("doubleDiamonds", false, true));
    EXPECT_FALSE(powerups::offered("doubleCredits", false, false)) << "never listed";
    // The machine's name replaces the placeholder both in the folder and in the file name.
    EXPECT_EQ(powerups::iconPath("machines/MACHINE_PATH/a/MACHINE_PATH.png", "ostrel"),
              "machines/ostrel/a/ostrel.png");
}

// The overlays above the machine's background in a headless app. The fixture stands in for
// the round, the boosts and the record, and notes what each overlay hands back.
class Overlays : public ::testing::Test,
                 public game::core::RoundHandIns,
                 public game::core::BoostHandIn,
                 public levelup::LevelUpRecord {
  protected:
    // Notes each call, even one with null, so the list's size tells how often an overlay has paid
    // and not only how much.
    void prizeInCredits(const Json& credits) override { payouts.push_back(credits); }
    void freeSpinsOwed(int count) override { owedFreeSpins = count; }
    void minigameOwed() override { owedMinigame = true; }
    void giftOwed() override { owedGift = true; }
    void giftGiven() override { ++giftsGiven; }
    void holdForPayout() override { ++holds; }
    void runPowerupItem(const std::string& name, const Json& value) override {
        grants.emplace_back(name, value);
    }
    void savePlayer() override {}
    void upload() override { ++uploads; }

    // Globals are cleared before they are bound to this test's app, and the toasts are made last
    // because they need both. The background goes on the display before any overlay is shown.
    void SetUp() override {
        game::resetGlobals();
        game::Globals& g = game::testing::bindGlobalsToTestApp(t);
        g.logOutput = [](std::string_view) {};
        g.toast = std::make_shared<game::Toasts>(t.app());
        auto bg = t->display().newImage(nullptr, "machines/ostrel/images/bg.png");
        bg->setAnchor(0, 0);
        // Plays the ad provider. Each request is noted as type/intent/placement, for example
        // "video/show/powerUp", and a missing placement leaves the end empty, as in
        // "video/isVideoAvailable/".
        ads = t->events().addListener("adListener", [this](const engine::AppEvent& e) {
            requests.push_back(e.params.value("adType", "") + "/" + e.intent + "/" +
                               e.params.value("placement", ""));
            // The completion is kept and not called, so a test decides when the video ends by
            // calling pending itself. A request that carries none leaves the earlier one in place.
            if (const auto* done = std::any_cast<game::AdCompletion>(&e.data)) pending = *done;
            if (e.intent == "isVideoAvailable") return engine::AppEventAnswer{Json(videoReady)};
            return engine::AppEventAnswer{};
        });
    }
    void TearDown() override {
        // The toasts were built on this test's app, so they are let go while it still exists.
        game::globals().toast.reset();
        game::resetGlobals();
    }
    template <typename S>
    S* show(const std::string& name, engine::SceneParams params = {}) {
        // Shows a registered scene as a modal overlay and runs a little time so that it is up. The
        // result is null when the overlay on show is not an S, which the tests check before using
        // it.
        engine::SceneOptions options;
        options.isModal = true;
        options.params = std::move(params);
        EXPECT_TRUE(t->scenes().showOverlay(name, std::move(options)));
        t.advance(50);
        return dynamic_cast<S*>(t->scenes().overlay());
    }
    bool shown() { return t->scenes().overlayShown(); }

    engine::TestApp t;
    // Declared after the app, so it is destroyed before the app whose listener it holds.
    engine::Connection ads;
    std::vector<std::string> requests;
    // Empty until a request brings a completion, so the tests assert it before they call it.
    game::AdCompletion pending;
    bool videoReady = true;  // the answer to "isVideoAvailable"
    std::vector<Json> payouts;
    std::vector<std::pair<std::string, Json>> grants;
    bool owedGift = false, owedMinigame = false;
    int owedFreeSpins = 0, giftsGiven = 0, holds = 0, uploads = 0;
};

class LevelUp : public Overlays {
  protected:
    // The fixture is passed three times because it plays the round, the boosts and the player's
    // record at once. The numbers 5, 10 and true are those used in the rules table above, so a
    // level's reward can be looked up there.
    levelup::LevelUpScene* open(int level) {
        t->scenes().registerScene(levelup::LevelUpScene::kName, [this] {
            return std::make_unique<levelup::LevelUpScene>(
                levelup::LevelUpLink{*this, *this, *this, {5, 10, true}});
        });
        return show<levelup::LevelUpScene>(levelup::LevelUpScene::kName,
                                           engine::SceneParams().set("getLevel", level));
    }
};

TEST_F(LevelUp, CollectWaitsForTheSecondThenPaysOnceWithTheDoubleDiamonds) {
    auto* scene = open(3);  // digit 3 with diamonds: double diamonds
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(uploads, 1);
    // The amount is drawn by the scene, so it is read here and compared with the payment later,
    // when the scene is gone.
    const int credits = scene->credits();
    EXPECT_TRUE(credits == 100 || credits == 150 || credits == 200 || credits == 250);
    t.tap(*scene->collectButton());
    // Runs frames only. The wall clock stands still until the test moves it, which is how the wait
    // can be tested from both sides.
    t.advance(50);
    EXPECT_TRUE(shown()) << "the clock's second has not moved on yet";
    t.wallClock().advance(1);
    // The collect button and the back key in the same frame: one payment.
    t.tap(*scene->collectButton());
    t.pressKey("back");
    t.advance(100);
    EXPECT_FALSE(shown());
    // Two ways of closing must still end in one payment and one grant, or a quick player would be
    // paid twice.
    ASSERT_EQ(payouts.size(), 1u);
    EXPECT_EQ(payouts[0], credits);
    ASSERT_EQ(grants.size(), 1u);
    EXPECT_EQ(grants[0], (std::pair<std::string, Json>{"doubleDiamonds", 150}));
    EXPECT_TRUE(requests.empty()) << "no interstitial after level 3";
}

// The one-second wait is the collect button's: the back key closes at once, on its release.
TEST_F(LevelUp, BackKeyClosesOnReleaseWithoutTheCollectButtonsWait) {
    auto* scene = open(8);
    ASSERT_NE(scene, nullptr);
    // Built by hand because pressKey sends the press and the release together, and this test has
    // to look at the overlay between the two.
    engine::KeyEvent back{"back", engine::KeyPhase::down, true};
    EXPECT_TRUE(t->input().key(back)) << "the press is handled";
    t.advance(50);
    EXPECT_TRUE(shown()) << "not on the press";
    back.phase = engine::KeyPhase::up;
    EXPECT_TRUE(t->input().key(back));
    t.advance(100);
    EXPECT_FALSE(shown()) << "the clock's second has not moved on, and the back key still closes";
    EXPECT_EQ(payouts.size(), 1u);
}

TEST_F(LevelUp, BackKeyKeepsTheGiftAndTheMinigameAndAsksForTheInterstitial) {
    auto* scene = open(7);  // digit 2: the free gift
    ASSERT_NE(scene, nullptr);
    // Owed as soon as the screen opens, so leaving by the back key cannot lose it.
    EXPECT_TRUE(owedGift);
    t.tap(*scene->minigameButton());
    EXPECT_TRUE(owedMinigame) << "owed whatever becomes of the video";
    ASSERT_EQ(requests, (std::vector<std::string>{"video/show/levelUpMiniGame"}));
    // Taken before the video ends, because the scene then puts a picture in the button's place and
    // the old object is still needed for the check.
    auto button = scene->minigameButton();
    ASSERT_TRUE(pending);
    pending(false);
    EXPECT_TRUE(button->isRemoved()) << "replaced by the unlocked picture";
    t.wallClock().advance(1);
    t.pressKey("back");
    t.advance(100);
    EXPECT_FALSE(shown());
    // Asked for on closing, after the video request. Level 7 is one of the levels that
    // interstitialAfter accepts.
    EXPECT_EQ(requests.back(), "inter/show/levelup");
    EXPECT_EQ(payouts.size(), 1u);
    EXPECT_TRUE(grants.empty());
}

class GiftPopup : public Overlays {
  protected:
    giftpopup::GiftPopupScene* open() {
        t->scenes().registerScene(giftpopup::GiftPopupScene::kName, [this] {
            return std::make_unique<giftpopup::GiftPopupScene>(*this);
        });
        return show<giftpopup::GiftPopupScene>(giftpopup::GiftPopupScene::kName);
    }
};

// The prize is drawn when the closed box is tapped, and it is handed over when the popup closes.
// The dark layer does neither.
TEST_F(GiftPopup, OpenedOnceThenClosedPaysThePrizeOnce) {
    auto* popup = open();
    ASSERT_NE(popup, nullptr);
    t.tapAt(40, 60);  // the dark layer
    EXPECT_FALSE(popup->prize());
    t.tap(*popup->closedGift());
    ASSERT_TRUE(popup->prize());
    EXPECT_TRUE(popup->closedGift()->isRemoved()) << "the box opens once";
    // Copied out now, since the popup and its prize do not outlive the closing.
    const Json value = popup->prize()->value;
    t.tapAt(40, 60);
    EXPECT_TRUE(shown()) << "taps on the dark layer do nothing";
    // The tap and the back key come without a frame between them, so both ask to close the same
    // popup.
    t.tap(*popup->openedGift());
    t.pressKey("back");
    t.advance(600);
    EXPECT_FALSE(shown());
    ASSERT_EQ(payouts, std::vector<Json>{value});
    EXPECT_EQ(giftsGiven, 1);
    // The kind of prize is random, so the expected hand-ins are worked out from the value. A
    // credit prize must leave the minigame unowed and the free spins at 0.
    EXPECT_EQ(owedMinigame, value == "minigame");
    EXPECT_EQ(owedFreeSpins, giftpopup::freeSpinsOf(value).value_or(0));
}

TEST_F(GiftPopup, BackKeyBeforeOpeningPaysNothingButEndsTheFlow) {
    open();
    t.pressKey("back");
    t.advance(600);
    EXPECT_FALSE(shown());
    // The round is still called back once, with null where the prize would be. An empty list here
    // would mean that it was never told the popup had ended.
    ASSERT_EQ(payouts.size(), 1u);
    EXPECT_TRUE(payouts[0].is_null());
}

TEST_F(GiftPopup, ReplacedByAnotherOverlayStillPaysItsPrizeOnce) {
    auto* popup = open();
    t.tap(*popup->closedGift());
    ASSERT_TRUE(popup->prize());
    const Json value = popup->prize()->value;
    t->scenes().registerScene("other", [] { return std::make_unique<engine::Scene>(); });
    // Another overlay takes the popup's place without a tap or the back key, so the payment cannot
    // hang on the popup's own way of closing.
    t->scenes().showOverlay("other");
    t.advance(100);
    // Hiding the second overlay must not bring the payment round again.
    t->scenes().hideOverlay();
    t.advance(100);
    EXPECT_EQ(payouts, std::vector<Json>{value});
}

class Shop : public Overlays {
  protected:
    // The machine's boosts as the shop sees them; its grants go to the fixture's list.
    class Boosts final : public game::core::PowerUps {
      public:
        explicit Boosts(Shop& shop) : shop_(shop) {}
        // Reads the fixture's flags at the time of the call. A name other than these two counts as
        // not running.
        bool isRunning(const std::string& n) const override {
            return n == "minigameOdds" ? shop_.oddsRunning
                                       : n == "doubleDiamonds" && shop_.diamondsRunning;
        }
        void runPowerupItem(const std::string& n, const Json& v) override {
            shop_.grants.emplace_back(n, v);
        }

      private:
        Shop& shop_;
    };

    // Sets the running flags before the scene is built. The factory keeps its own copy of the
    // entries but reaches the boosts through the fixture, so they must exist when the shop is
    // opened.
    powerups::PowerupsScene* open(std::vector<game::core::PowerUp> entries, bool odds,
                                  bool diamonds) {
        oddsRunning = odds;
        diamondsRunning = diamonds;
        t->scenes().registerScene(powerups::PowerupsScene::kName, [=, this] {
            return std::make_unique<powerups::PowerupsScene>(
                powerups::PowerupsLink{entries, "ostrel", *boosts});
        });
        return show<powerups::PowerupsScene>(powerups::PowerupsScene::kName);
    }
    // Held by pointer so that a test can destroy the boosts while a video is still pending.
    std::unique_ptr<Boosts> boosts = std::make_unique<Boosts>(*this);
    bool oddsRunning = false, diamondsRunning = false;
    static std::vector<game::core::PowerUp> shipped() {
        // Double diamonds is there twice, for 900 and for 300, so a grant that went by name alone
        // would take the wrong duration. doubleCredits sits between them, which shifts the row
        // numbers away from the entry numbers.
        return {{"minigameOdds", 900, "machines/MACHINE_PATH/images/powerups/minigameodds.png",
                 "More Minigames", "Bonus minigames come up far more often for 15 minutes."},
                {"doubleDiamonds", 900, "machines/MACHINE_PATH/images/powerups/doublediamonds.png",
                 "Double Diamonds",
                 "Every spin and every diamond icon earns twice the diamonds for 15 minutes."},
                {"doubleCredits", 3600, "x.png", "Double Credits", "never listed"},
                {"doubleDiamonds", 300, "machines/MACHINE_PATH/images/powerups/doublediamonds.png",
                 "Quick Diamonds", "Five minutes."}};
    }
};

TEST_F(Shop, TappedRowClosesAtOnceAndTheVideoGrantsItsDuration) {
    auto* shop = open(shipped(), false, false);
    ASSERT_NE(shop, nullptr);
    ASSERT_EQ(shop->rows().size(), 3u) << "doubleCredits is never listed";
    EXPECT_FALSE(shop->unavailableText());
    // Row 2 is entry 3, because the unlisted doubleCredits before it has no row.
    t.tap(*shop->rows()[2].group);  // the second double-diamonds entry
    t.advance(600);
    EXPECT_FALSE(shown());
    EXPECT_EQ(requests,
              (std::vector<std::string>{"video/isVideoAvailable/", "video/show/powerUp"}));
    EXPECT_TRUE(grants.empty()) << "granted when the video ends";
    ASSERT_TRUE(pending);
    const int notices = game::globals().toast->made();
    pending(false);
    // 300 belongs to the tapped entry; 900 would mean that the first one of the same name had been
    // used.
    EXPECT_EQ(grants, (std::vector<std::pair<std::string, Json>>{{"doubleDiamonds", 300.0}}));
    EXPECT_EQ(game::globals().toast->made(), notices + 1) << "the boost is announced";
}

// With no video ready the shop still closes and the request still waits for the next ad, but
// the player is told why nothing plays instead of the shop just vanishing.
TEST_F(Shop, NoVideoReadySaysSoAndStillWaitsForOne) {
    videoReady = false;
    auto* shop = open(shipped(), false, false);
    ASSERT_NE(shop, nullptr);
    // Counted before the tap, so the one extra notice comes from the missing video. The boost's
    // own notice can only follow once pending is called.
    const int notices = game::globals().toast->made();
    t.tap(*shop->rows()[0].group);
    t.advance(600);
    EXPECT_FALSE(shown());
    EXPECT_EQ(requests.back(), "video/show/powerUp");
    EXPECT_EQ(game::globals().toast->made(), notices + 1);
    ASSERT_TRUE(pending);
    // Ends with true here and with false in the test above, and the boost is granted both times.
    pending(true);
    EXPECT_EQ(grants, (std::vector<std::pair<std::string, Json>>{{"minigameOdds", 900.0}}));
}

// The video can end after the machine's boosts have gone (the game shutting down): the grant is
// dropped, never made on an object that no longer exists.
TEST_F(Shop, AVideoEndingAfterTheBoostsHaveGoneGrantsNothing) {
    auto* shop = open(shipped(), false, false);
    ASSERT_NE(shop, nullptr);
    t.tap(*shop->rows()[0].group);
    t.advance(600);
    ASSERT_TRUE(pending);
    // The completion is still held by the test at this point, so calling it next shows that it
    // checks whether the boosts exist before it grants.
    boosts.reset();
    pending(true);
    EXPECT_TRUE(grants.empty());
}

// Goes through the shop with one boost running, with both running and with an empty list.
TEST_F(Shop, RunningBoostsAreNotOfferedAndTheBackKeyCloses) {
    auto* shop = open(shipped(), false, true);
    ASSERT_EQ(shop->rows().size(), 1u);
    // The row's entry is its index in the list handed in. Running diamonds take away both of their
    // entries and leave the first.
    EXPECT_EQ(shop->rows()[0].entry, 0u);
    t.pressKey("back");
    t.advance(600);
    EXPECT_FALSE(shown());

    shop = open(shipped(), true, true);
    EXPECT_TRUE(shop->rows().empty());
    ASSERT_TRUE(shop->unavailableText());
    EXPECT_EQ(shop->unavailableText()->text(), "Powerups currently unavailable");
    t.tap(*shop->closeButton());
    t.advance(600);
    EXPECT_FALSE(shown());

    // Counted again only now, so notices from the earlier visits do not matter. An empty list
    // brings a notice as well as the text in the shop.
    const int notices = game::globals().toast->made();
    shop = open({}, false, false);
    EXPECT_TRUE(shop->unavailableText());
    EXPECT_EQ(game::globals().toast->made(), notices + 1) << "No powerups found";
    EXPECT_TRUE(grants.empty());
}

// The fixture itself is the round that the welcome screen pays into.
TEST_F(Overlays, WelcomePaysItsBonusOnceWhenThePictureIsTapped) {
    t->scenes().registerScene(welcome::WelcomeScene::kName,
                              [this] { return std::make_unique<welcome::WelcomeScene>(*this); });
    auto* scene = show<welcome::WelcomeScene>(welcome::WelcomeScene::kName);
    ASSERT_NE(scene, nullptr);
    t.tapAt(30, 30);
    t.advance(600);
    EXPECT_TRUE(shown()) << "the dark layer neither closes it nor pays";
    EXPECT_TRUE(payouts.empty());
    // Two taps with no frame between them, as a double tap would be. The second finds the picture
    // still there and must not pay again.
    t.tap(*scene->picture());
    t.tap(*scene->picture());
    t.advance(600);
    EXPECT_FALSE(shown());
    EXPECT_EQ(payouts, std::vector<Json>{1000.0});
    // The hold is asked for once as well, matching the single payment.
    EXPECT_EQ(holds, 1);
}

}  // namespace
