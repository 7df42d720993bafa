// The desktop stand-ins of the phone-only services: alerts, local notifications, the ad
// provider and the store, all in virtual time.
#include "engine/platform/platform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/display/display.h"
#include "engine/files/files.h"
#include "engine/files/paths.h"
#include "engine/input/input.h"
#include "engine/testing/test_app.h"
#include "engine/time/timers.h"

namespace {

using engine::AdEvent;
using engine::AlertAnswer;
using engine::DesktopAdProvider;
using engine::TestApp;

// Searches depth first: the group's own lookup is tried, then each child group in turn. A null
// group gives null, so callers can pass dialog() or fullScreen() even when nothing is on screen.
std::shared_ptr<engine::DisplayObject> named(const std::shared_ptr<engine::Group>& group,
                                             const std::string& name) {
    if (!group) return nullptr;
    if (auto direct = group->findByName(name)) return direct;
    for (const auto& child : group->children()) {
        if (child->isGroup())
            if (auto found = named(std::static_pointer_cast<engine::Group>(child), name))
                return found;
    }
    return nullptr;
}

TEST(Alerts, AnsweredOnceLaterOnesWaitTheBackKeyCancelsAndTheLoopRuns) {
    TestApp t;
    engine::DrawnAlerts alerts(t.app());
    // The screen below (an overlay's back-key handler) never sees a key while an alert shows.
    bool below = false;
    auto keys = t->input().addKeyListener([&](const engine::KeyEvent&) { return below = true; });
    std::vector<std::string> answers;
    // Both alerts are asked for at once, so the second has to queue behind the first.
    alerts.show("One", "first", {"No", "Yes"},
                [&](const AlertAnswer& a) { answers.push_back("one:" + std::to_string(a.index)); });
    alerts.show("Two", "second", {"OK"}, [&](const AlertAnswer& a) {
        answers.push_back("two:" + std::to_string(a.index) + (a.cancelled ? "c" : ""));
    });
    int fired = 0;
    t->timers().after(100, [&] { ++fired; });
    t.advance(300);
    EXPECT_EQ(fired, 1) << "an alert never stops the frame loop";
    ASSERT_TRUE(alerts.showing());

    auto first = alerts.dialog();
    // Button names and answer indexes count from 1, so "Yes" is alertButton2 and answers 2.
    auto yes = named(first, "alertButton2");
    ASSERT_NE(yes, nullptr);
    ASSERT_TRUE(t.tap(*yes));
    t.tap(*yes);  // a second tap on the gone dialog answers nothing
    EXPECT_EQ(answers, (std::vector<std::string>{"one:2"}));
    ASSERT_TRUE(alerts.showing());
    EXPECT_NE(alerts.dialog(), first);

    // Cancelling answers with index 0, which no button has, and sets cancelled, hence "two:0c".
    t.pressKey("back");
    EXPECT_EQ(answers, (std::vector<std::string>{"one:2", "two:0c"}));
    EXPECT_FALSE(alerts.showing());
    EXPECT_FALSE(below);
}

TEST(Alerts, DismissedAlertIsNeverAnswered) {
    TestApp t;
    engine::DrawnAlerts alerts(t.app());
    int calls = 0;
    const int id = alerts.show("T", "m", {"A"}, [&](const AlertAnswer&) { ++calls; });
    alerts.dismiss(id);
    EXPECT_FALSE(alerts.showing());
    t.pressKey("back");
    EXPECT_EQ(calls, 0);
}

class NotificationsTest : public ::testing::Test {
  protected:
    // Each DesktopNotifications in these tests is given this same path, so a later instance sees
    // what an earlier one wrote, as a new run of the app would.
    std::filesystem::path file() { return t->files().documentsDir() / "notifications.json"; }
    TestApp t;
};

TEST_F(NotificationsTest, DueWhileRunningIsDeliveredOnceAsATap) {
    engine::DesktopNotifications n(t.app(), file());
    std::vector<engine::NotificationEvent> taps;
    auto c = n.addTapListener([&](const engine::NotificationEvent& e) { taps.push_back(e); });
    n.schedule(10, "Your gift", {{"item", "freeGift"}});
    // Frames and the wall clock are moved separately: frames alone leave the entry waiting, and it
    // is delivered once the clock has passed 10 s and frames have run again.
    t.advance(100);
    EXPECT_TRUE(taps.empty());
    t.wallClock().advance(10);
    t.advance(100);
    t.wallClock().advance(100);
    t.advance(100);
    ASSERT_EQ(taps.size(), 1u);
    EXPECT_EQ(taps[0]["custom"]["item"], "freeGift");
    EXPECT_EQ(taps[0]["alert"], "Your gift");
    EXPECT_TRUE(n.scheduled().empty());
}

TEST_F(NotificationsTest, PersistedAcrossRunsAndDueOneLaunchesTheNextRun) {
    {
        // The inner scopes act as separate runs: this instance is destroyed, and the next must
        // find the entry in the file.
        engine::DesktopNotifications n(t.app(), file());
        n.schedule(3600, "later", {{"item", "15fs"}});
    }
    {
        engine::DesktopNotifications n(t.app(), file());
        EXPECT_EQ(n.scheduled().size(), 1u);
        EXPECT_FALSE(n.launchNotification());
    }
    // 4000 s is past the 3600 s delay, so the next constructor takes the entry out of the schedule
    // and offers it as the launch notification.
    t.wallClock().advance(4000);
    engine::DesktopNotifications n(t.app(), file());
    ASSERT_TRUE(n.launchNotification());
    EXPECT_EQ((*n.launchNotification())["custom"]["item"], "15fs");
    EXPECT_TRUE(n.scheduled().empty());
    // Taken once: the next run starts without it.
    engine::DesktopNotifications again(t.app(), file());
    EXPECT_FALSE(again.launchNotification());
}

TEST_F(NotificationsTest, LaunchItemAndCancelAllAndDamagedFile) {
    std::vector<std::string> lines;
    // The sink refers to the local lines, so it has to be replaced before the test ends.
    engine::setLogSink([&lines](std::string_view line) { lines.emplace_back(line); });
    auto said = [&lines](const std::string& part) {
        return std::any_of(lines.begin(), lines.end(),
                           [&](const std::string& l) { return l.find(part) != std::string::npos; });
    };
    // Four entries are dropped: a text id, a text time, a fractional time and a bare number. The
    // one with id 4 is kept, and its custom text is replaced by an object.
    ASSERT_TRUE(engine::writeFileAtomic(
        file(), R"([{"id":"x","fireAt":1},{"id":2,"fireAt":"abc"},{"id":3,"fireAt":1.5},
                   7,{"id":4,"fireAt":1800000000,"custom":"bad"}])"));
    // The third argument names a launch item, which is presented like a tapped notification
    // although no stored entry is due.
    engine::DesktopNotifications n(t.app(), file(), std::string("freeMinigame"));
    ASSERT_TRUE(n.launchNotification());
    EXPECT_EQ((*n.launchNotification())["custom"]["item"], "freeMinigame");
    ASSERT_EQ(n.scheduled().size(), 1u);
    EXPECT_TRUE(n.scheduled()[0].custom.is_object());
    n.cancelAll();
    // Reading the file again shows that cancelAll changed the stored list, not just the one in
    // memory.
    engine::DesktopNotifications after(t.app(), file());
    EXPECT_TRUE(after.scheduled().empty());

    EXPECT_TRUE(said("ignoring 4 entries of notifications.json")) << "the damaged entries";

    ASSERT_TRUE(engine::writeFileAtomic(file(), "not json"));
    engine::DesktopNotifications broken(t.app(), file());
    EXPECT_TRUE(broken.scheduled().empty());
    EXPECT_TRUE(said("ignoring notifications.json: not valid JSON"));
    engine::setLogSink({});
}

class AdsTest : public ::testing::Test {
  protected:
    // Replaces any earlier provider, runs 1000 ms so that ads can load, then clears the log so a
    // test sees just the events of its own calls. The new provider is built before the old one is
    // destroyed.
    void start(engine::DesktopAdBehaviour behaviour = engine::DesktopAdBehaviour::normal) {
        engine::DesktopAdOptions options;
        options.behaviour = behaviour;
        ads = std::make_unique<DesktopAdProvider>(t.app(), options);
        ads->init({}, [this](const AdEvent& e) {
            // Each event becomes phase:type, with :finished or :early added when its data has a
            // finished flag, for example "closed:rewardedVideo:early".
            events.push_back(e.phase + ":" + e.type +
                             (e.data.is_object() && e.data.contains("finished")
                                  ? (e.data["finished"].get<bool>() ? ":finished" : ":early")
                                  : ""));
        });
        t.advance(1000);
        events.clear();
    }
    // A failed ASSERT leaves this helper but not the calling test. The 50 ms after the tap let the
    // resulting events arrive, as they come later than the call that causes them.
    void tapButton(const std::string& name) {
        auto button = named(ads->fullScreen(), name);
        ASSERT_NE(button, nullptr) << name;
        ASSERT_TRUE(button->isVisible) << name;
        t.tap(*button);
        t.advance(50);
    }
    TestApp t;
    std::unique_ptr<DesktopAdProvider> ads;
    std::vector<std::string> events;
};

TEST_F(AdsTest, VideoWatchedToTheEndThenSkippedEarly) {
    start();
    ASSERT_TRUE(ads->canShow("rewardedVideo", "videoonly"));
    ads->show("rewardedVideo", "videoonly");
    EXPECT_TRUE(events.empty()) << "events come later, never inside the call";
    t.advance(15100);
    EXPECT_EQ(named(ads->fullScreen(), "adSkip"), nullptr);
    tapButton("adClose");
    EXPECT_EQ(events, (std::vector<std::string>{
                          "displayed:rewardedVideo", "playbackBegan:rewardedVideo",
                          "playbackEnded:rewardedVideo", "closed:rewardedVideo:finished"}));
    EXPECT_EQ(ads->fullScreen(), nullptr);
    EXPECT_FALSE(ads->isLoaded("rewardedVideo")) << "the next one loads first";
    // After the close the next video needs time to load; 600 ms is enough here, and the log is
    // cleared so that back() belongs to the second showing.
    t.advance(600);
    events.clear();
    ads->show("rewardedVideo", "videoonly");
    t.advance(2100);
    tapButton("adSkip");
    EXPECT_EQ(events.back(), "closed:rewardedVideo:early");
}

TEST_F(AdsTest, InterstitialClosesOnlyOnceItsButtonShowsAndTheBackKeyCloses) {
    start();
    ads->show("interstitial", "levelup");
    // At 100 ms the close button exists but is hidden, and the back key has no effect yet. It
    // works after another 3000 ms.
    t.advance(100);
    auto close = named(ads->fullScreen(), "adClose");
    ASSERT_NE(close, nullptr);
    EXPECT_FALSE(close->isVisible);
    t.pressKey("back");
    EXPECT_NE(ads->fullScreen(), nullptr) << "not closable yet";
    t.advance(3000);
    t.pressKey("back");
    t.advance(50);
    EXPECT_EQ(ads->fullScreen(), nullptr);
    EXPECT_EQ(events, (std::vector<std::string>{"displayed:interstitial", "closed:interstitial"}));
}

TEST_F(AdsTest, FailNeverCloseAndNotReady) {
    start(engine::DesktopAdBehaviour::fail);
    ads->show("rewardedVideo", "videoonly");
    t.advance(50);
    EXPECT_EQ(events, (std::vector<std::string>{"failed:rewardedVideo"}));

    start(engine::DesktopAdBehaviour::neverClose);
    ads->show("rewardedVideo", "videoonly");
    // A whole minute, far beyond the 15100 ms after which a normal video could be closed, still
    // brings neither a close nor a skip button.
    t.advance(60000);
    EXPECT_NE(ads->fullScreen(), nullptr);
    EXPECT_EQ(named(ads->fullScreen(), "adClose"), nullptr);
    EXPECT_EQ(named(ads->fullScreen(), "adSkip"), nullptr);
    EXPECT_EQ(std::count(events.begin(), events.end(), "closed:rewardedVideo:finished"), 0);

    start(engine::DesktopAdBehaviour::notReady);
    EXPECT_FALSE(ads->canShow("interstitial", "x"));
    EXPECT_FALSE(ads->isLoaded("rewardedVideo"));
    // show may be called although canShow says no; the refusal comes back as a failed event.
    ads->show("interstitial", "x");
    t.advance(50);
    EXPECT_EQ(events, (std::vector<std::string>{"failed:interstitial"}));
}

TEST_F(AdsTest, BannerShowsAndHides) {
    start();
    ads->show("banner", "bottom");
    t.advance(400);
    ASSERT_NE(ads->banner(), nullptr);
    EXPECT_NEAR(ads->banner()->contentBounds().bottom(), 1280, 1);
    ads->hide("banner");
    t.advance(50);
    EXPECT_EQ(ads->banner(), nullptr);
    EXPECT_EQ(events, (std::vector<std::string>{"displayed:banner", "hidden:banner"}));
}

TEST(Store, PageAddressOnlyForAPackageIdentifier) {
    struct Case {
        const char* id;
        bool usable;
    };
    // An unusable id gives an empty address. "a&b=c" would otherwise add to the query string, and
    // "1abc" is refused though it holds just letters and digits.
    for (const Case& c :
         {Case{"com.orvanti.slots", true}, Case{"", false}, Case{"com.x; rm -rf ~", false},
          Case{"a&b=c", false}, Case{"../x", false}, Case{"1abc", false}}) {
        EXPECT_EQ(!engine::storePageUrl(c.id).empty(), c.usable) << c.id;
    }
    EXPECT_EQ(engine::storePageUrl("com.orvanti.slots"),
              "https://play.google.com/store/apps/details?id=com.orvanti.slots");
}

TEST(Store, RatingPromptOpensTheStoreOnlyOnRate) {
    TestApp t;
    engine::DrawnAlerts alerts(t.app());
    std::vector<std::string> opened;
    // The callback records the address in place of opening it. The prompt appears through alerts,
    // so the test answers it by tapping that dialog: button 1 declines and button 2 rates.
    engine::DesktopAppStore store(alerts, "com.orvanti.slots", [&](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    store.showRatingPrompt();
    t.tap(*named(alerts.dialog(), "alertButton1"));
    EXPECT_TRUE(opened.empty());
    store.showRatingPrompt();
    t.tap(*named(alerts.dialog(), "alertButton2"));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_NE(opened[0].find("com.orvanti.slots"), std::string::npos);
}

}  // namespace
