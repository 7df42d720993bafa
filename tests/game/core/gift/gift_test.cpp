// The timed gift, the local notification that announces it, the machine's system events and
// the rate-us prompt, over the desktop stand-ins in virtual time.
#include "game/core/gift/gift.h"

#include <gtest/gtest.h>

#include "engine/events/event_bus.h"
#include "engine/platform/platform.h"
#include "game/core/powerups/boost_times.h"
#include "game/scenes/giftpopup.h"
#include "support/boosts_fixture.h"

namespace game::core::testing {
namespace {

using gift::ItemKind;
using gift::kGiftSeconds;
using gift::parseItem;

// Parses notification item strings from a table, then takes a started machine scene through
// suspend, resume and exit events to see when a gift opens, what a tapped notification grants and
// when the rating question appears. The scene tests call start(), with changed records where the
// case needs them. The wall clock decides what is due, while advancing the app runs the frames in
// which overlays come and go; the two are moved separately, so a jump of hours costs no frames.
// Results are read from the global records, the scene state, the overlay's name and the log.
TEST(NotificationItems, KnownItemsAndFreeSpinCounts) {
    struct Case {
        const char* item;
        ItemKind kind;
        int spins;
    };
    // Only plain decimal digits before "fs" count, so a sign, a hex prefix, a letter or no digits
    // at all gives unknown. Zero spins is unknown too, and a huge count is cut: 99999 becomes 500.
    const Case cases[] = {{"20fs", ItemKind::freeSpins, 20},
                          {"15fs", ItemKind::freeSpins, 15},
                          {"fs", ItemKind::unknown, 0},
                          {"x5fs", ItemKind::unknown, 0},
                          {"0x14fs", ItemKind::unknown, 0},
                          {"-5fs", ItemKind::unknown, 0},
                          {"0fs", ItemKind::unknown, 0},
                          {"99999fs", ItemKind::freeSpins, 500},
                          {"freeGift", ItemKind::freeGift, 0},
                          {"freeMinigame", ItemKind::freeMinigame, 0},
                          {"doubleDiamonds", ItemKind::doubleDiamonds, 0},
                          {"jackpot", ItemKind::unknown, 0},
                          {"", ItemKind::unknown, 0}};
    for (const Case& c : cases) {
        const auto item = parseItem(c.item);
        EXPECT_EQ(item.kind, c.kind) << c.item;
        // The count is compared for free spins alone; the zeros in the other rows are fillers.
        if (c.kind == ItemKind::freeSpins) {
            EXPECT_EQ(item.freeSpins, c.spins) << c.item;
        }
    }
}

class Gift : public BoostsTest {
  protected:
    core::Gifts& gifts() { return scene()->features().gifts(); }
    double bonusTimer() { return static_cast<double>(device().bonusTimer); }
    void notificationsOff() { store().notifications = false; }
    // Null when no overlay is open or another scene is on top, so callers check it before use.
    auto* giftPopup() {
        return dynamic_cast<scenes::giftpopup::GiftPopupScene*>(app().app().scenes().overlay());
    }
};

TEST_F(Gift, DueAfterThreeHoursWithNotificationsOffAndOnlyOnce) {
    start({.records = [](Json& store, Json&) { store["notifications"] = false; }});
    EXPECT_EQ(bonusTimer(), now() + kGiftSeconds);
    // Now equals bonusTimer exactly. The comparison is strict, so this resume opens nothing, and
    // one more second makes the gift due.
    app().wallClock().advance(kGiftSeconds);
    system(engine::SystemEventType::suspend);
    system(engine::SystemEventType::resume);
    app().advance(100);
    EXPECT_EQ(overlay(), "") << "due only once the gift time lies before now";
    app().wallClock().advance(1);
    system(engine::SystemEventType::resume);
    ASSERT_TRUE(runUntil([&] { return overlay() == "scenes/giftpopup"; }, 2000));
    // Opening the popup already starts the next cycle, whether or not the gift is then taken.
    EXPECT_EQ(bonusTimer(), now() + kGiftSeconds);
    EXPECT_TRUE(state().boolean.areReelsSpinning) << "the HUD stays blocked";
    // Closed unopened with the back key: nothing won, the machine is released.
    app().advance(600);
    app().pressKey("back");
    ASSERT_TRUE(runUntilIdle(5000));
    // The timer lies a full cycle ahead by now, so a further resume finds nothing due.
    system(engine::SystemEventType::resume);
    app().advance(600);
    EXPECT_EQ(overlay(), "");
}

TEST_F(Gift, NotificationsOnNeverOpenTheGiftByTime) {
    // A timer of 5 is long past, so only the notifications being on can keep the popup shut.
    start({.records = [&](Json&, Json& device) { device["bonusTimer"] = 5; }});
    system(engine::SystemEventType::resume);
    app().advance(600);
    EXPECT_EQ(overlay(), "");
}

TEST_F(Gift, ClockSetBackNeitherRepeatsTheGiftNorDelaysItForever) {
    start({.records = [](Json& store, Json& device) {
        store["notifications"] = false;
        device["bonusTimer"] = 32503680000;  // year 3000
    }});
    system(engine::SystemEventType::resume);
    app().advance(300);
    EXPECT_EQ(overlay(), "");
    EXPECT_EQ(bonusTimer(), now() + kGiftSeconds) << "never more than one gift cycle away";
    // A gift is taken, then the clock goes back a day: the next one is still a cycle away.
    app().wallClock().advance(kGiftSeconds + 1);
    system(engine::SystemEventType::resume);
    ASSERT_TRUE(runUntil([&] { return overlay() == "scenes/giftpopup"; }, 2000));
    app().advance(600);
    app().pressKey("back");
    ASSERT_TRUE(runUntilIdle(5000));
    app().wallClock().advance(-86400);
    system(engine::SystemEventType::resume);
    app().advance(600);
    EXPECT_EQ(overlay(), "");
    // It comes after one cycle of the game's own time, however far back the clock went.
    app().clock().advance((kGiftSeconds - 5) * 1000.0);
    system(engine::SystemEventType::resume);
    app().advance(600);
    EXPECT_EQ(overlay(), "");
    app().clock().advance(10 * 1000.0);
    system(engine::SystemEventType::resume);
    EXPECT_TRUE(runUntil([&] { return overlay() == "scenes/giftpopup"; }, 2000));
}

// Moving the device clock back and forth, across launches and while the game runs, never
// brings the timed gift sooner than three hours of real time after the last one (or the start).
TEST_F(Gift, MovingTheClockNeverBringsTheGiftSooner) {
    constexpr int64_t W = 1'700'000'000;  // the first launch, and the real time then
    constexpr int64_t H = 3600;
    struct Step {
        bool relaunch;      // a new launch (else a resume)
        double runSeconds;  // the game's own time that passes before it, in this run
        int64_t wall;       // the device clock then, from W
        bool gift;          // the gift popup opens
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"set back 4 h, launched, set right, launched",
         {{true, 0, 0, false},
          {true, 0, -4 * H, false},
          {true, 0, 60, false},
          {true, 0, 3 * H + 1, true}}},
        {"set back 4 h and played: the gift after three hours of play, the next not at once",
         {{true, 0, 0, false},
          {true, 0, -4 * H, false},
          {false, 3 * H - 10, -H - 10, false},
          {false, 20, -H + 10, true},
          {true, 0, 3 * H + 60, false},
          {false, 0, 6 * H + 30, true}}},
        {"set back a year: three hours of play still bring it",
         {{true, 0, 0, false},
          {true, 0, -365 * 24 * H, false},
          {false, 3 * H + 1, -365 * 24 * H + 3 * H + 1, true}}},
        {"set forward and back within the run",
         {{true, 0, 0, false},
          {false, 60, 3 * H + 600, true},
          {false, 60, 720, false},
          {false, 3 * H - 700, 3 * H, false},
          {false, 710, 3 * H + 710, true}}},
        // The first launch of this record (written before the gift clock was kept) is with
        // the clock set back: its last gift tells how far the clock has been.
        {"a record from before the gift clock, set back 4 h, then right",
         {{true, 0, -4 * H, false}, {true, 0, 60, false}, {true, 0, 3 * H + 1, true}}},
    };
    for (const Case& c : cases) {
        Json storeJson = Json{{"notifications", false}};
        Json deviceJson = Json{{"bonusTimer", W + 3 * H}};
        bool running = false;
        for (size_t i = 0; i < c.steps.size(); ++i) {
            const Step& step = c.steps[i];
            if (step.relaunch || !running) {
                if (running) {
                    storeJson = records::toJson(store());
                    deviceJson = records::toJson(device());
                }
                start({.records =
                           [&](Json& store, Json& device) {
                               store = storeJson;
                               device = deviceJson;
                           },
                       .splashDone = false});
                running = true;
                app().wallClock().set(W + step.wall);
                scene()->onSplashSceneHide();
            } else {
                app().clock().advance(step.runSeconds * 1000);
                app().wallClock().set(W + step.wall);
                system(engine::SystemEventType::resume);
            }
            const bool shown = runUntil([&] { return overlay() == "scenes/giftpopup"; }, 1000);
            EXPECT_EQ(shown, step.gift) << c.name << ", step " << i + 1;
            if (shown) {
                app().advance(600);
                app().pressKey("back");
                EXPECT_TRUE(runUntilIdle(5000));
            }
        }
    }
}

TEST_F(Gift, ScheduledOnLeavingCancelledOnReturnAndATapGrantsOnce) {
    start();
    system(engine::SystemEventType::suspend);
    ASSERT_EQ(notifications().scheduled().size(), 1u);
    system(engine::SystemEventType::exit);
    EXPECT_EQ(notifications().scheduled().size(), 1u) << "one at a time";
    system(engine::SystemEventType::resume);
    EXPECT_TRUE(notifications().scheduled().empty());
    // The next suspend schedules a new one; we stay away until it falls due and tap it.
    system(engine::SystemEventType::suspend);
    ASSERT_EQ(notifications().scheduled().size(), 1u);
    const std::string item = notifications().scheduled()[0].custom["item"];
    EXPECT_EQ(device().giftType, item);
    app().wallClock().advance(kGiftSeconds);
    app().advance(100);
    EXPECT_TRUE(gifts().didTapNotification());
    EXPECT_EQ(bonusTimer(), now() + kGiftSeconds);
    // Whatever it granted, it granted once: the notification is gone.
    EXPECT_TRUE(notifications().scheduled().empty());
    app().advance(20000);
    EXPECT_EQ(std::count_if(log.begin(), log.end(),
                            [](const std::string& l) {
                                return l.find("Notification\t") != std::string::npos;
                            }),
              1);
}

TEST_F(Gift, LaunchedByATappedNotificationGrantsItsItemOnceAfterTheSplash) {
    // The item arrives with the launch arguments while the splash still covers the scene. It is
    // recorded in giftType at once, but its overlay is held back until onSplashSceneHide().
    start({.launchArgs = Json{{"notification", {{"custom", {{"item", "15fs"}}}}}},
           .splashDone = false});
    app().advance(500);
    EXPECT_EQ(overlay(), "") << "not under the splash";
    EXPECT_EQ(device().giftType, "15fs");
    EXPECT_FALSE(globals().launchArgs.contains("notification")) << "handled once";
    scene()->onSplashSceneHide();
    ASSERT_TRUE(runUntil([&] { return overlay() == "scenes/freespins"; }, 2000));
    // The free spins overlay goes away by itself, with no tap from the test.
    ASSERT_TRUE(runUntil([&] { return overlay() != "scenes/freespins"; }, 10000));
    EXPECT_FALSE(alerts().showing()) << "no rate-us prompt in a run started from a notification";
}

// The launch item is the gift type before the handling: the analytics event and the log name
// it, not the type an earlier notification left in the device record.
TEST_F(Gift, ALaunchNotificationIsNamedByItsOwnItem) {
    std::vector<std::string> names;
    engine::Connection analytics;
    start({.records = [](Json&, Json& device) { device["giftType"] = "freeMinigame"; },
           .launchArgs = Json{{"notification", {{"custom", {{"item", "doubleDiamonds"}}}}}},
           .splashDone = false});
    // The launch was handled by the machine's first show, inside start(); run it again with a
    // listener in place.
    analytics = app().app().events().addListener("countlyListener", [&](const engine::AppEvent& e) {
        if (e.intent == "recordEvent" && e.params.value("key", "") == "NotificationTapped")
            names.push_back(e.params["segmentation"]["name"].dump());
        return engine::AppEventAnswer{};
    });
    log.clear();
    gifts().onLaunchNotification(Json{{"custom", {{"item", "20fs"}}}});
    EXPECT_EQ(names, std::vector<std::string>{"\"20fs\""});
    EXPECT_EQ(device().giftType, "20fs");
    EXPECT_TRUE(logged("Launched game  from notification"));
    EXPECT_TRUE(logged("Notification owed: :\t20fs"));
    EXPECT_TRUE(gifts().didTapNotification());
}

// A launch argument without an item grants nothing, whatever gift type is stored.
TEST_F(Gift, ALaunchNotificationWithoutAnItemGrantsNothing) {
    start({.records =
               [](Json& store, Json& device) {
                   store["timesplayed"] = 1;
                   device["giftType"] = "freeGift";
               },
           .launchArgs = Json{{"notification", {{"custom", Json::object()}}}},
           .splashDone = false});
    const double timer = bonusTimer();
    EXPECT_FALSE(globals().launchArgs.contains("notification")) << "handled once";
    scene()->onSplashSceneHide();
    app().advance(3000);
    EXPECT_EQ(overlay(), "") << "no gift popup for the stored type";
    EXPECT_FALSE(scene()->services().machine.isGiftOwed());
    EXPECT_FALSE(gifts().didTapNotification());
    EXPECT_EQ(bonusTimer(), timer);
    EXPECT_FALSE(logged("Notification\tfreeGift"));
}

TEST_F(Gift, TappedFreeGiftAndUnknownItems) {
    start();
    gifts().onNotification(Json{{"custom", {{"item", "freeGift"}}}});
    ASSERT_TRUE(runUntil([&] { return overlay() == "scenes/giftpopup"; }, 2000));
    auto* popup = giftPopup();
    ASSERT_NE(popup, nullptr);
    app().advance(600);
    app().tap(*popup->closedGift());
    ASSERT_TRUE(popup->prize());
    const Json prize = popup->prize()->value;
    const double before = credits();
    app().tap(*popup->openedGift());
    ASSERT_TRUE(runUntil([&] { return overlay() != "scenes/giftpopup"; }, 2000));
    if (prize.is_number()) {
        EXPECT_TRUE(runUntil([&] { return credits() == before + prize.get<double>(); }));
        ASSERT_TRUE(runUntilIdle());
    } else {
        // A minigame or free spins follow; this test only needs the machine at rest again.
        ASSERT_TRUE(runUntil([&] { return overlay() != ""; }, 2000)) << prize.dump();
        app().app().scenes().hideOverlay();
        scene()->winning()->freeSpinsOwed(0);
        device().freeSpins = 0;
        scene()->winning()->runPayout();  // nothing more to pay: the round ends
        app().advance(1000);
    }

    const double timer = bonusTimer();
    app().wallClock().advance(60);
    const double credits0 = credits();
    gifts().onNotification(Json{{"custom", {{"item", "x5fs"}}}});
    app().advance(2000);
    EXPECT_EQ(overlay(), "");
    EXPECT_EQ(credits(), credits0);
    EXPECT_EQ(bonusTimer(), timer + 60) << "the gift time moves on even for an unknown item";
    EXPECT_TRUE(logged("nothing to grant"));
}

TEST_F(Gift, DoubleDiamondsNotificationAddsFiveMinutes) {
    start({.records = [](Json& store, Json&) {
        store["diamonds"]["doubleTime"] = 1'700'000'100;  // 100 s left at the test clock's now
    }});
    gifts().onNotification(Json{{"custom", {{"item", "doubleDiamonds"}}}});
    // The five minutes are added to the time left, not counted from now: 100 + 300 = 400 seconds.
    EXPECT_EQ(powerups::boostEnd(powerups::Boost::doubleDiamonds) - now(), 400);
}

TEST_F(Gift, RateUsOnceEverOnTheFourthStart) {
    start({.records = [](Json& store, Json&) { store["timesplayed"] = 1; }});
    EXPECT_FALSE(alerts().showing()) << "not on the first start";

    start({.records = [](Json& store, Json&) { store["timesplayed"] = 4; }});
    ASSERT_TRUE(alerts().showing());
    // Marked as soon as the question is shown, before any answer, which is why the direct call at
    // the end is refused.
    EXPECT_EQ(store().ratedUs, true);
    auto dialog = alerts().dialog();
    std::shared_ptr<engine::DisplayObject> cool;
    // The button sits inside a nested group, so each group child is searched by name. The cast
    // holds because isGroup() was asked first.
    for (const auto& child : dialog->children())
        if (child->isGroup())
            if (auto b = std::static_pointer_cast<engine::Group>(child)->findByName("alertButton2"))
                cool = b;
    ASSERT_TRUE(cool);
    app().tap(*cool);
    ASSERT_TRUE(alerts().showing()) << "the platform's rating prompt";
    app().pressKey("back");
    // Backing out of the rating prompt must open nothing.
    EXPECT_TRUE(opened.empty());
    gifts().showRateUsPrompt();
    EXPECT_FALSE(alerts().showing()) << "asked at most once";
}

}  // namespace
}  // namespace game::core::testing
