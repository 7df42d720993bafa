// Power-up items and boost timers: the values items carry, the boost arithmetic over the wall
// clock (across restarts, with the clock set back), the countdown badges, and grants that wait
// for the machine to be at rest.
#include "game/scenes/powerups.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/display/display.h"
#include "engine/scenes/scene_manager.h"
#include "game/core/feature_overlays.h"
#include "game/core/powerups/boost_times.h"
#include "game/core/services.h"
#include "support/boosts_fixture.h"

namespace game::core::testing {
namespace {

using powerups::Boost;
using powerups::grantedEnd;
using powerups::itemValue;

// A whole number above zero is taken from a JSON number or from a string of plain digits, and the
// second argument is the cap. So 150.0 gives 150 and 2.5 gives nothing, while the text "1e1" is
// refused because it is not all digits.
TEST(ItemValue, WholePositiveCappedAndNothingElse) {
    struct Case {
        Json value;
        std::optional<int64_t> expected;
    };
    // 1e30 does not fit in int64_t, so the cap has to apply before the conversion.
    const Case cases[] = {
        {Json(500), 500},    {Json("500"), 500}, {Json(150.0), 150},  {Json("abc"), {}},
        {Json(-5), {}},      {Json("-5"), {}},   {Json("0x14"), {}},  {Json("1e1"), {}},
        {Json(2.5), {}},     {Json(0), {}},      {Json("0"), {}},     {Json(true), {}},
        {Json(), {}},        {Json(" 5"), {}},   {Json(1e30), 86400}, {Json("99999999"), 86400},
        {Json::array(), {}},
    };
    for (const Case& c : cases) EXPECT_EQ(itemValue(c.value, 86400), c.expected) << c.value.dump();
}

// Double diamonds and double credits add to the time left, while minigame odds start over from
// now: 150 s on top of 100 gives 250, but 600 s granted with 1000 left gives 600. The result is
// held to a day, so 86000 + 3600 = 89600 is cut to 86400.
TEST(BoostArithmetic, ExtendReplaceSaturateAndClamp) {
    const int64_t now = 1'700'000'000;
    struct Case {
        Boost boost;
        int64_t end;
        int64_t seconds;
        int64_t remaining;
    };
    const Case cases[] = {
        {Boost::doubleDiamonds, now + 100, 150, 250},  // a running boost grows
        {Boost::doubleDiamonds, now - 5, 150, 150},    // an expired one starts now
        {Boost::doubleDiamonds, now, 150, 150},        // its end second counts as over
        {Boost::doubleCredits, -1, 300, 300},
        {Boost::minigameOdds, now + 1000, 600, 600},    // replaced, even shorter
        {Boost::doubleCredits, INT64_MAX, 300, 86400},  // saturates, then clamped
        {Boost::doubleDiamonds, now + 86000, 3600, 86400},
    };
    for (const Case& c : cases)
        EXPECT_EQ(grantedEnd(c.boost, c.end, now, c.seconds) - now, c.remaining)
            << powerups::boostName(c.boost) << " end " << c.end;
}

// Looks at a boost from two sides: the stored end time, and the clock text on the badge that the
// player sees. feature() goes through the scene, so start() must come first.
class PowerUps : public BoostsTest {
  protected:
    // The core:: is needed: inside this fixture, PowerUps alone names the fixture itself.
    core::PowerUps& feature() { return scene()->features().powerUps(); }
    int64_t end(Boost b) { return powerups::boostEnd(b); }
    // The first direct child text with a colon is taken as the clock, which passes over other
    // texts on the badge. No badge and no clock both give an empty string, so a comparison fails
    // instead of crashing.
    static std::string clockOf(const std::shared_ptr<engine::Group>& badge) {
        if (!badge) return "";
        for (const auto& child : badge->children())
            if (auto text = std::dynamic_pointer_cast<engine::Text>(child))
                if (text->text().find(':') != std::string::npos) return text->text();
        return "";
    }
};

TEST_F(PowerUps, RecordsAcrossARestartAndBadValues) {
    // Year 3000, text and the past, as a damaged or hand-edited record may hold them.
    start({.records = [](Json& store, Json& device) {
        store["diamonds"]["doubleTime"] = 32503680000;
        device["doubleCredits"] = "abc";
        // Five seconds after the start of 1970, so long expired.
        device["minigameOddsIncrease"] = 5;
    }});
    // The far end time is cut to a day from now.
    EXPECT_EQ(end(Boost::doubleDiamonds), now() + powerups::kMaxBoostSeconds);
    EXPECT_EQ(device().doubleCredits, -1) << "an unusable end time reads as its default";
    app().advance(2100);
    EXPECT_TRUE(state().groups.doubleDiamondTimerPopup) << "a badge for the running boost";
    // A full day is 86400 / 60 = 1440 minutes.
    EXPECT_EQ(clockOf(state().groups.doubleDiamondTimerPopup), "1440:00");
    // The default of -1 lies in the past, so this boost is not running.
    EXPECT_FALSE(state().groups.doubleCreditsTimerPopup);
    EXPECT_FALSE(state().groups.miniGameTimerPopup) << "expired while the app was closed";
    // The record stays loadable.
    ASSERT_TRUE(loadsave::saveTable(records::toJson(store()), records::kStoreFile));
    EXPECT_TRUE(loadsave::loadRecord(records::kStoreFile, now()).table);
}

TEST_F(PowerUps, OneBadgeKeepsCountingWhenExtendedAndGoesAtZero) {
    start();
    feature().runPowerupItem("doubleCredits", Json("3600"));
    app().advance(700);
    // This pointer is kept for the whole test. It shows that the extended badge is the same
    // object, and it can still be asked whether it was removed once the slot is empty.
    auto badge = state().groups.doubleCreditsTimerPopup;
    ASSERT_TRUE(badge);
    EXPECT_EQ(clockOf(badge), "60:00") << "minutes are not wrapped into hours";
    EXPECT_NEAR(badge->contentBounds().right(), 720, 1);
    EXPECT_NEAR(badge->contentBounds().y, 110, 1);
    // Added to the 3600 s left, this makes 3660 s, shown as 61:00.
    feature().runPowerupItem("doubleCredits", Json(60));
    app().advance(600);
    EXPECT_EQ(state().groups.doubleCreditsTimerPopup, badge) << "still the one badge";
    EXPECT_EQ(clockOf(badge), "61:00");
    // Exactly the 3660 s granted: the end second already counts as over.
    app().wallClock().advance(3660);
    app().advance(600);
    EXPECT_TRUE(badge->isRemoved());
    EXPECT_FALSE(state().groups.doubleCreditsTimerPopup) << "its slot is free again";
    feature().runPowerupItem("doubleCredits", Json(10));
    app().advance(100);
    EXPECT_TRUE(state().groups.doubleCreditsTimerPopup) << "a later grant builds a fresh one";
}

TEST_F(PowerUps, BadgesRebuiltOnResumeAndClockSetBackIsBounded) {
    start();
    feature().runPowerupItem("doubleDiamonds", Json(150));
    feature().runPowerupItem("minigameOdds", Json(900));
    app().advance(2100);
    auto badge = state().groups.doubleDiamondTimerPopup;
    ASSERT_TRUE(badge);
    // The badges leave the screen while their slots still point at them, so looking for an empty
    // slot would not be enough to bring them back.
    badge->removeSelf();
    state().groups.miniGameTimerPopup->removeSelf();
    // The device clock goes back a week while the app is away.
    app().wallClock().advance(-7 * 86400);
    system(engine::SystemEventType::suspend);
    system(engine::SystemEventType::resume);
    // The rebuild comes about two seconds after the resume: at 1.9 s the slot still holds the
    // removed badge, at 2.1 s a new one.
    app().advance(1900);
    EXPECT_TRUE(state().groups.doubleDiamondTimerPopup->isRemoved());
    app().advance(200);
    ASSERT_TRUE(state().groups.doubleDiamondTimerPopup);
    EXPECT_FALSE(state().groups.doubleDiamondTimerPopup->isRemoved());
    EXPECT_TRUE(state().groups.miniGameTimerPopup &&
                !state().groups.miniGameTimerPopup->isRemoved());
    // Left as stored, the 150 s boost would now end a week and 150 s away, which is 604,950 s. The
    // bound brings that down to 86,400.
    EXPECT_LE(end(Boost::doubleDiamonds), now() + powerups::kMaxBoostSeconds)
        << "a clock set back never makes a boost run for longer than a day";
    EXPECT_LE(end(Boost::minigameOdds), now() + powerups::kMaxBoostSeconds);
}

TEST_F(PowerUps, CreditsWaitForTheSpinAndArePaidOnce) {
    start();
    const double before = credits();
    // The machine is held (as by a spin): the grant is owed until it is at rest.
    scene()->spinCycle()->hold();
    feature().runPowerupItem("credits", Json("500"));
    app().advance(500);
    EXPECT_EQ(credits(), before);
    scene()->winning()->runPayout();  // nothing won: the round ends and releases the machine
    // The payment follows the release with some delay, so it is waited for instead of read at
    // once.
    ASSERT_TRUE(runUntil([&] { return credits() == before + 500; }, 30000))
        << ::testing::PrintToString(log) << credits();
    ASSERT_TRUE(runUntilIdle());
    // Three more seconds at rest, in which a second payment would show.
    app().advance(3000);
    EXPECT_EQ(credits(), before + 500);
    EXPECT_FALSE(state().boolean.areReelsSpinning) << "the payout flow released the machine";
}

TEST_F(PowerUps, MinigameThatCannotStartReleasesTheMachine) {
    // With no minigames listed there is nothing for the item to start. If it kept hold of the
    // machine, runUntilIdle would use up its 5 s and fail.
    start({.machineData = [](Json& data) { data["minigames"] = Json::array(); }});
    feature().runPowerupItem("miniGame", Json());
    ASSERT_TRUE(runUntilIdle(5000));
    EXPECT_FALSE(state().boolean.areReelsSpinning);
}

// The shop the feature registers asks the feature which boosts run, and its row's video grants
// through the feature.
TEST_F(PowerUps, TheShopOffersWhatIsNotRunningAndGrantsThroughTheFeature) {
    start();
    app().advance(1000);  // the ad wrapper has a video ready
    feature().runPowerupItem("doubleDiamonds", Json(300));
    engine::SceneOptions options;
    options.isModal = true;
    ASSERT_TRUE(app().app().scenes().showOverlay(kPowerupsOverlay, std::move(options)));
    app().advance(300);
    auto* shop = dynamic_cast<scenes::powerups::PowerupsScene*>(app().app().scenes().overlay());
    ASSERT_NE(shop, nullptr);
    // An ASSERT, because rows()[0] is read from here on.
    ASSERT_EQ(shop->rows().size(), 1u) << "double diamonds runs already";
    ASSERT_NE(machineDefinition(), nullptr);
    // A row holds an index into the machine's powerUps list, so the name is looked up there.
    EXPECT_EQ(machineDefinition()->machineData.powerUps[shop->rows()[0].entry].name,
              "minigameOdds");
    EXPECT_FALSE(feature().isRunning("minigameOdds"));
    app().tap(*shop->rows()[0].group);
    // Longer than the video, which has then ended but still covers the screen. The end alone must
    // not grant the boost.
    app().advance(4000);  // the desktop's video plays for 3 s
    EXPECT_FALSE(feature().isRunning("minigameOdds")) << "granted when the video is closed";
    ASSERT_TRUE(app().tapAt(360, 1140));  // its close button
    app().advance(1500);                  // the ad wrapper pays half a second after the close
    // The shop has gone as well by the time the boost is paid.
    EXPECT_FALSE(app().app().scenes().overlayShown());
    EXPECT_TRUE(feature().isRunning("minigameOdds"));
    EXPECT_TRUE(feature().isRunning("doubleDiamonds"));
}

// The first pair fails on its name, the others on values that itemValue refuses too.
TEST_F(PowerUps, UnknownItemsAndBadValuesGrantNothing) {
    start();
    const double before = credits();
    for (const auto& [name, value] :
         std::vector<std::pair<std::string, Json>>{{"jackpot", Json(100)},
                                                   {"credits", Json("abc")},
                                                   {"credits", Json(-5)},
                                                   {"doubleCredits", Json("0x14")},
                                                   {"freeSpins", Json("1e1")}})
        feature().runPowerupItem(name, value);
    // Credits can be paid some time after the call, so the checks wait before concluding that
    // nothing came.
    app().advance(3000);
    EXPECT_EQ(credits(), before);
    EXPECT_FALSE(state().groups.doubleCreditsTimerPopup);
    // A refused item must not leave the machine held either.
    EXPECT_FALSE(state().boolean.areReelsSpinning);
    EXPECT_TRUE(logged("unknown item"));
}

}  // namespace
}  // namespace game::core::testing
