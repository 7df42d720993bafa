// The rewarded-video offer over the whole machine in virtual time: its touch areas, the
// refusal, and rewards that arrive late and are paid once the machine is at rest.
#include "game/scenes/adPopup.h"

#include <gtest/gtest.h>

#include "engine/events/event_bus.h"
#include "engine/scenes/scene_manager.h"
#include "game/core/powerups/powerups.h"
#include "game/scenes/feature_overlays.h"
#include "game/utilities/adClass.h"
#include "support/machine_scene.h"
#include "support/screen_check.h"

namespace {

using game::scenes::adpopup::AdPopupScene;
using game::scenes::adpopup::offerAt;

// Runs the machine with the offer installed and a listener in place of the ad wrapper. The
// listener records each placement asked for and keeps the completion, so a test can end the video
// at a moment of its choosing by calling callback with true or false.
class AdPopupTest : public game::core::testing::MachineTest {
  protected:
    void SetUp() override {
        game::core::testing::MachineOptions options;
        options.features = {
            game::core::powerups::install(std::make_shared<game::scenes::FeatureScreens>()),
            game::scenes::adpopup::install};
        start(options);
        // The ad wrapper's part: the test decides when and how the video ends.
        ads = app()->events().addListener("adListener", [this](const engine::AppEvent& e) {
            if (e.intent == "show") {
                requests.push_back(e.params.value("placement", ""));
                // The pointer form of any_cast gives null for another type, so a show request
                // without a completion leaves the stored callback as it was.
                if (const auto* done = std::any_cast<game::AdCompletion>(&e.data)) callback = *done;
            }
            return engine::AppEventAnswer{};
        });
        runUntilIdle();
    }
    engine::SceneManager& scenes() { return app()->scenes(); }
    bool offerShown() {
        return scenes().overlayShown() && scenes().overlayName() == AdPopupScene::kName;
    }
    // Plays a spin that loses, with the offer due at its end.
    void spinToOffer() {
        // The timer holds the wall-clock second until which the offer stays away, so 0 makes it
        // due at once.
        store().videoPopupTimer = 0;
        // The five symbols in each row all differ.
        landGrid({{1, 2, 3, 4, 5}, {2, 3, 4, 5, 1}, {3, 4, 5, 1, 2}});
        ASSERT_TRUE(tapSpin());
        ASSERT_TRUE(runUntil([&] { return offerShown(); }));
    }
    int64_t now() { return app().wallClock().nowSeconds(); }

    // Kept as a member so that the connection lasts as long as the fixture its listener captures.
    engine::Connection ads;
    std::vector<std::string> requests;
    game::AdCompletion callback;
};

TEST(AdPopupAreas, TouchAreasLeaveOutTheirBounds) {
    struct Case {
        float x, y;
        const char* item;  // null: outside both
    };
    // Each horizontal bound is tried on both sides: x = 61 is outside and 62 inside, 290 inside
    // and 291 outside. The second area runs likewise from 436 to 665, and 360 lies in the gap
    // between them. Vertically, 781 to 869 is inside.
    const Case cases[] = {
        {61, 820, nullptr},          {62, 820, "doubleCredits"},  {290, 820, "doubleCredits"},
        {291, 820, nullptr},         {435, 820, nullptr},         {436, 820, "freeSpins"},
        {665, 820, "freeSpins"},     {666, 820, nullptr},         {100, 780, nullptr},
        {100, 781, "doubleCredits"}, {100, 869, "doubleCredits"}, {100, 870, nullptr},
        {360, 820, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        const auto* offer = offerAt(c.x, c.y);
        if (!c.item) {
            EXPECT_EQ(offer, nullptr);
        } else {
            ASSERT_NE(offer, nullptr);
            EXPECT_STREQ(offer->item, c.item);
        }
    }
    // The 300 is in seconds: the next test finds doubleCredits that far ahead of the clock.
    EXPECT_EQ(offerAt(100, 820)->value, 300);
    EXPECT_EQ(offerAt(500, 820)->value, 20);
}

TEST_F(AdPopupTest, AWatchedVideoPaysDoubleCreditsAtRestAndKeepsTheOfferAway) {
    spinToOffer();
    app().tapAt(61, 820);  // on the bound: nothing
    app().advance(100);
    EXPECT_TRUE(offerShown());
    EXPECT_TRUE(requests.empty());

    app().tapAt(150, 820);
    app().advance(100);
    EXPECT_FALSE(scenes().overlayShown()) << "gone before the video plays";
    ASSERT_EQ(requests, (std::vector<std::string>{"adPopup"}));
    ASSERT_TRUE(callback);
    ASSERT_TRUE(runUntilIdle());

    // The video ends while the next spin runs: the boost waits for the machine to rest.
    landGrid({{1, 2, 3, 4, 5}, {2, 3, 4, 5, 1}, {3, 4, 5, 1, 2}});
    // Puts the next offer far ahead, so this spin can end without another overlay.
    store().videoPopupTimer = now() + 10000;
    ASSERT_TRUE(tapSpin());
    app().advance(200);
    const int64_t before = device().doubleCredits;
    callback(true);
    // The timer moves as soon as the video ends, even in mid-spin; only the reward waits for the
    // machine to rest.
    EXPECT_EQ(store().videoPopupTimer, now() + 360);
    EXPECT_EQ(device().doubleCredits, before) << "not during the spin";
    ASSERT_TRUE(runUntilIdle());
    app().advance(100);
    // The field holds the second at which the boost ends. The clock may tick between the payment
    // and this check, so one second less than 300 is accepted too.
    EXPECT_GE(device().doubleCredits, now() + 299);
    EXPECT_LE(device().doubleCredits, now() + 300);
}

TEST_F(AdPopupTest, TheRightOfferPaysTwentyFreeSpins) {
    spinToOffer();
    app().tapAt(500, 820);
    app().advance(100);
    ASSERT_TRUE(callback);
    ASSERT_TRUE(runUntilIdle());
    callback(true);
    // Waits for whatever overlay comes first and then checks its name, so a wrong overlay fails
    // here instead of being waited out.
    ASSERT_TRUE(runUntil([&] { return scenes().overlayShown(); }));
    EXPECT_EQ(scenes().overlayName(), "scenes/freespins");
}

TEST_F(AdPopupTest, AnUnfinishedVideoGrantsNothingAndTheOfferReturnsNextSpin) {
    spinToOffer();
    app().tapAt(150, 820);
    app().advance(100);
    ASSERT_TRUE(runUntilIdle());
    const int64_t before = device().doubleCredits;
    callback(false);
    app().advance(1000);
    // The timer is still the 0 that spinToOffer wrote, which is why the next spin brings the offer
    // back without any help from the test.
    EXPECT_EQ(store().videoPopupTimer, 0);
    EXPECT_EQ(device().doubleCredits, before);
    landGrid({{1, 2, 3, 4, 5}, {2, 3, 4, 5, 1}, {3, 4, 5, 1, 2}});
    ASSERT_TRUE(tapSpin());
    EXPECT_TRUE(runUntil([&] { return offerShown(); }));
}

TEST_F(AdPopupTest, RefusingByButtonOrBackKeyKeepsTheOfferAwayForTenMinutes) {
    for (const bool backKey : {false, true}) {
        SCOPED_TRACE(backKey ? "back key" : "button");
        // Both passes share one machine; this sets the timer back to 0 and so undoes the ten
        // minutes left by the first refusal.
        spinToOffer();
        auto* offer = dynamic_cast<AdPopupScene*>(scenes().overlay());
        ASSERT_NE(offer, nullptr);
        if (backKey) {
            EXPECT_TRUE(app().keyDown("back")) << "the press is consumed too";
            // The overlay closes on the release of the key, not on the press, yet both must be
            // consumed so that neither reaches anything behind the offer.
            EXPECT_TRUE(offerShown());
            EXPECT_TRUE(app().keyUp("back"));
        } else {
            ASSERT_TRUE(app().tap(*offer->refusal()));
        }
        app().advance(100);
        EXPECT_FALSE(scenes().overlayShown());
        EXPECT_EQ(store().videoPopupTimer, now() + 600);
        EXPECT_TRUE(requests.empty());
        ASSERT_TRUE(runUntilIdle());
    }
}

}  // namespace

namespace {

// Averages the sum of the three channels over the area, or gives 0 for an area without pixels.
// Results are compared only with each other, so the scale does not matter.
double meanLight(const engine::Pixels& pixels, screen_check::Area area) {
    double sum = 0;
    long count = 0;
    screen_check::eachPixel(pixels, area, [&](int r, int g, int b, size_t) {
        sum += r + g + b;
        ++count;
    });
    return count ? sum / count : 0;
}

// The video offer over the machine (the README's picture): drawn whole, every picture found,
// and the machine around it (its top bar and button row) dimmed well down, so the offer is
// the one thing that reads.
TEST_F(AdPopupTest, OfferIsDrawnOverADimmedMachine) {
    // Taken before the spin, as the undimmed picture that the dimmed one is measured against.
    const engine::Pixels machine = app().capture();
    spinToOffer();
    app().advance(600);
    const engine::Pixels offer = app().capture();
    screen_check::keep(offer, "adPopup");
    EXPECT_GT(screen_check::detail(offer, {60, 300, 600, 600}), 0.05);
    // One strip above the offer and one below it; each must keep less than half of its light.
    for (const screen_check::Area around : {screen_check::Area{0, 0, 720, 100},
                                            screen_check::Area{0, 1040, 720, 160}}) {
        SCOPED_TRACE(around.y);
        EXPECT_LT(meanLight(offer, around), 0.5 * meanLight(machine, around));
    }
}

}  // namespace
