// The ad wrapper against the desktop ad provider, in virtual time: every way a full-screen ad
// can end pays its requester's callback exactly once, with the right flag.
#include "game/utilities/adClass.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/events/event_bus.h"
#include "engine/input/input.h"
#include "engine/platform/ads.h"
#include "engine/testing/test_app.h"
#include "game/app/globals.h"
#include "support/game_globals.h"

namespace {

using engine::DesktopAdBehaviour;
using game::AdClass;
using game::adRequest;

// Runs the wrapper and a provider on the test app's clock, which moves only when a test advances
// it. A test picks the ad's behaviour with start(), asks for ads through events, ends them by taps
// or system events, and then reads calls for what was paid and errors for what was reported.
class AdClassTest : public ::testing::Test {
  protected:
    void SetUp() override {
        game::resetGlobals();
        game::testing::bindGlobalsToTestApp(t);
        // An init request gets nowhere while machineData is unset, as the last test shows, so the
        // fixture supplies it before a wrapper is built.
        game::globals().machineData = nlohmann::ordered_json{{"adKey", ""}};
        game::globals().logOutput = [](std::string_view) {};
        // Collects the error text the wrapper reports to analytics. Its value must be a string,
        // since get throws on another type. The empty answer leaves the event without a result.
        analytics = t->events().addListener("countlyListener", [this](const engine::AppEvent& e) {
            errors.push_back(e.params["segmentation"]["errors"].get<std::string>());
            return engine::AppEventAnswer{};
        });
    }
    // The exit test sets isExiting in the globals; without this reset the flag would reach
    // whatever test runs next.
    void TearDown() override { game::resetGlobals(); }

    // Builds a fresh provider and wrapper, asks for init and gives the provider a second to
    // answer. In the options, the first flag is the simulator, the second becomes the user's
    // consent in the plugin's settings, and the last value is the ad code.
    void start(DesktopAdBehaviour behaviour, bool simulator = false) {
        engine::DesktopAdOptions options;
        options.behaviour = behaviour;
        provider = std::make_shared<engine::DesktopAdProvider>(t.app(), options);
        ads = std::make_unique<AdClass>(t.app(), provider,
                                        AdClass::Options{simulator, true, false, std::string()});
        t->events().dispatch(adRequest("startup", "init"));
        t.advance(1000);
    }
    // Asks for a rewarded video; its callback records each call.
    void requestVideo(const std::string& who = "a") {
        // The name is captured by value, so each entry in calls tells which request was paid and
        // with what flag, as in "a:true". Two entries with the same name would show a double
        // payment.
        t->events().dispatch(adRequest("video", "show", "powerUp", [this, who](bool finished) {
            calls.push_back(who + (finished ? ":true" : ":false"));
        }));
    }
    // Taps a button of the ad on screen. A failed ASSERT here leaves only this helper: the test
    // itself goes on, and its later checks fail as well.
    void tapAd(const std::string& name) {
        ASSERT_TRUE(provider->fullScreen());
        auto button = provider->fullScreen()->findByName(name);
        ASSERT_TRUE(button && button->isVisible) << name;
        t.tap(*button);
    }

    // Members are destroyed in reverse order, so the wrapper goes before the provider, and both go
    // before the app they were built on. Keep the app first.
    engine::TestApp t;
    std::shared_ptr<engine::DesktopAdProvider> provider;
    std::unique_ptr<AdClass> ads;
    std::vector<std::string> calls;
    std::vector<std::string> errors;
    engine::Connection analytics;
};

// Three requests on one wrapper, each ended differently: watched to the end pays true, skipped
// pays false, and failed pays true. The final count of three shows that none was paid twice.
TEST_F(AdClassTest, WatchedSkippedAndFailedVideosPayOnceHalfASecondLater) {
    start(DesktopAdBehaviour::normal);
    ASSERT_TRUE(ads->didInit());
    requestVideo();
    t.advance(15100);
    tapAd("adClose");
    // The two steps straddle the delay: nothing at 400 ms after the close, paid by 600 ms.
    t.advance(400);
    EXPECT_TRUE(calls.empty()) << "paid 500 ms after the close";
    t.advance(200);
    EXPECT_EQ(calls, (std::vector<std::string>{"a:true"}));
    t.advance(5000);
    EXPECT_EQ(calls.size(), 1u);

    requestVideo("b");
    t.advance(2100);
    tapAd("adSkip");
    t.advance(700);
    EXPECT_EQ(calls.back(), "b:false") << "a skipped video owes nothing";

    // The behaviour changes on the running provider, so the wrapper needs no second init.
    provider->setBehaviour(DesktopAdBehaviour::fail);
    requestVideo("c");
    t.advance(700);
    EXPECT_EQ(calls.back(), "c:true") << "a failed video is owed";
    ASSERT_FALSE(errors.empty());
    // The report joins the provider's name, the ad type in brackets and the provider's own
    // message.
    EXPECT_EQ(errors.back(), "desktop(rewardedVideo) - No fill (desktop test ad told to fail)");
    EXPECT_EQ(calls.size(), 3u);
}

// An ad that was shown but never closes is marked broken and its callback stays unpaid, however
// long the player waits. Coming back to the app settles it: the mark is cleared and the error
// reported within 600 ms, and the reward has arrived by 1200 ms.
TEST_F(AdClassTest, AdShownThenBrokenIsPaidOnResume) {
    start(DesktopAdBehaviour::neverClose);
    requestVideo();
    t.advance(30000);
    EXPECT_TRUE(ads->wasAdBroken());
    EXPECT_TRUE(calls.empty());
    t->input().system({engine::SystemEventType::suspend, {}});
    t->input().system({engine::SystemEventType::resume, {}});
    t.advance(600);
    EXPECT_FALSE(ads->wasAdBroken());
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors.back(), "Ad showed black sceen");
    t.advance(600);
    EXPECT_EQ(calls, (std::vector<std::string>{"a:true"}));
    // A second resume finds nothing owed. The wait is longer than the first payment needed, so a
    // repeat would show up in calls.
    t->input().system({engine::SystemEventType::resume, {}});
    t.advance(1500);
    EXPECT_EQ(calls.size(), 1u);
}

// A hung ad offers no close of its own; after a while the player may leave it as from a hung
// ad on a phone, and the reward comes through the resume path, once.
TEST_F(AdClassTest, AHungAdCanBeLeftAndIsPaidOnTheWayBack) {
    start(DesktopAdBehaviour::neverClose);
    requestVideo();
    t.advance(16000);  // the video has played; no way out yet
    ASSERT_TRUE(provider->fullScreen());
    EXPECT_EQ(provider->fullScreen()->findByName("adLeave"), nullptr);
    // The way out appears between 16 and 20 seconds after the request.
    t.advance(4000);
    tapAd("adLeave");
    EXPECT_EQ(provider->fullScreen(), nullptr);
    // The test sends no suspend or resume here: leaving the ad is enough to start the payment,
    // which needs the same 1200 ms as after a resume.
    t.advance(1200);
    EXPECT_EQ(calls, (std::vector<std::string>{"a:true"}));
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors.back(), "Ad showed black sceen");
}

// Exit must not wait for the half-second timer, because the app may be gone before it fires. The
// ad closes, 100 ms later the exit event arrives, and the callback has run by the time that event
// returns.
TEST_F(AdClassTest, AppExitingPaysWhatIsOwedOnceAndIgnoresEverythingAfter) {
    start(DesktopAdBehaviour::normal);
    requestVideo();
    t.advance(15100);
    tapAd("adClose");
    t.advance(100);
    t->input().system({engine::SystemEventType::exit, {}});
    EXPECT_EQ(calls, (std::vector<std::string>{"a:true"}));
    EXPECT_TRUE(game::globals().isExiting);
    EXPECT_FALSE(ads->getOS());
    // Passes the moment when the delayed payment was due, which must not pay again. The late
    // request then gets neither an ad nor an answer.
    t.advance(1000);
    requestVideo("late");
    t.advance(20000);
    EXPECT_EQ(calls, (std::vector<std::string>{"a:true"}));
    EXPECT_EQ(provider->fullScreen(), nullptr);
}

TEST_F(AdClassTest, SimulatorOwesEveryAdAndAnswersAvailable) {
    start(DesktopAdBehaviour::normal, /*simulator=*/true);
    EXPECT_FALSE(ads->didInit()) << "no plugin in the simulator";
    EXPECT_EQ(*t->events().dispatch(adRequest("any", "isVideoAvailable")), true);
    EXPECT_EQ(*t->events().dispatch(adRequest("any", "isInterstitialAvailable")), true);
    EXPECT_EQ(*t->events().dispatch(adRequest("any", "totalVideosAvailable")), 1);
    requestVideo();
    // Brackets the delay of 500 ms: unpaid at 499, paid by 519. The simulator keeps the same delay
    // although no ad is shown.
    t.advance(499);
    EXPECT_TRUE(calls.empty());
    t.advance(20);
    EXPECT_EQ(calls, (std::vector<std::string>{"a:true"}));
    EXPECT_EQ(provider->fullScreen(), nullptr);
}

// After init, a video that isn't ready leaves its callback waiting instead of answering false.
// This differs from a request made before init, which is answered as not shown.
TEST_F(AdClassTest, NothingCachedLeavesTheCallbackForTheNextFullScreenAdToEnd) {
    start(DesktopAdBehaviour::notReady);
    EXPECT_EQ(*t->events().dispatch(adRequest("any", "isVideoAvailable")), false);
    EXPECT_EQ(*t->events().dispatch(adRequest("any", "totalIntersAvailable")), 0);
    requestVideo();
    t.advance(5000);
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(ads->callbackWaiting());
    // The next interstitial that closes, asked for without a callback, pays the waiting one.
    provider->setBehaviour(DesktopAdBehaviour::normal);
    t.advance(600);
    // No callback is passed, so the one from the video request stays in place and receives this
    // ad's result.
    t->events().dispatch(adRequest("inter", "show", "levelup"));
    t.advance(3100);
    tapAd("adClose");
    t.advance(600);
    EXPECT_EQ(calls, (std::vector<std::string>{"a:true"}));
}

// The first ad closes at 15.1 s, so its payment is due at 15.6 s, but the second request arrives
// at 15.2 s. The result has to be tied to its callback at the close; looking the callback up when
// the timer fires would pay "second" for the first ad.
TEST_F(AdClassTest, ResultBelongsToTheCallbackWaitingWhenTheAdEnded) {
    start(DesktopAdBehaviour::normal);
    requestVideo("first");
    t.advance(15100);
    tapAd("adClose");
    t.advance(100);
    // A second request inside the half second is answered by its own ad, not this one.
    provider->setBehaviour(DesktopAdBehaviour::neverClose);
    requestVideo("second");
    t.advance(1000);
    EXPECT_EQ(calls, (std::vector<std::string>{"first:true"}));
    EXPECT_TRUE(ads->callbackWaiting());
}

// A plugin that always has every ad ready and only records what it is asked to show.
struct ReadyPlugin : engine::AdProvider {
    // Keeps the handler and calls nothing, so the plugin is up only when a test sends the "init"
    // event through it by hand.
    void init(const engine::AdSettings& s, Handler h) override {
        settings = s;
        handler = std::move(h);
    }
    void show(const std::string& type, const std::string& placement) override {
        shown.push_back(type + "/" + placement);
    }
    void hide(const std::string&) override {}
    bool canShow(const std::string&, const std::string&) const override { return true; }
    bool isLoaded(const std::string&) const override { return true; }
    engine::AdSettings settings;
    Handler handler;
    std::vector<std::string> shown;
};

// Since this plugin can show ads at once, requests made before its init event are passed straight
// on. The event must not show the video or interstitial a second time.
TEST_F(AdClassTest, RequestsBeforeInitReplayOnlyInitAndBanner) {
    auto plugin = std::make_shared<ReadyPlugin>();
    ads = std::make_unique<AdClass>(t.app(), plugin,
                                    AdClass::Options{false, true, false, std::string()});
    requestVideo();  // before init: handled at once, and never shown again unasked
    ASSERT_TRUE(plugin->handler);
    EXPECT_EQ(plugin->shown, (std::vector<std::string>{"rewardedVideo/videoonly"}));
    t->events().dispatch(adRequest("inter", "show", "levelup"));
    plugin->handler({"init", "", false, "p", "", {}});
    EXPECT_TRUE(ads->didInit());
    // The banner in the list was not requested by the test: it follows init by itself within this
    // wait.
    t.advance(2100);
    EXPECT_EQ(plugin->shown, (std::vector<std::string>{"rewardedVideo/videoonly",
                                                       "interstitial/levelup", "banner/bottom"}));
    EXPECT_TRUE(plugin->settings.hasUserConsent);
    EXPECT_EQ(plugin->settings.disabledNetworks.size(), 5u);

    // A banner asked for before init is asked again once.
    auto second = std::make_shared<ReadyPlugin>();
    ads = std::make_unique<AdClass>(t.app(), second,
                                    AdClass::Options{false, true, false, std::string()});
    t->events().dispatch(adRequest("banner", "show"));
    second->handler({"init", "", false, "p", "", {}});
    // The first entry is the request itself, the second its replay, which comes with the init
    // event without any time passing.
    EXPECT_EQ(second->shown, (std::vector<std::string>{"banner/bottom", "banner/bottom"}));
}

// Before its init the plugin has nothing cached: a full-screen request is answered at once as
// not shown, and a later ad's end does not pay it.
TEST_F(AdClassTest, FullScreenRequestsBeforeInitAreAnsweredAsNotShown) {
    // Overrides only canShow; isLoaded still answers true. The refusal before init therefore has
    // to come from canShow.
    struct ColdPlugin : ReadyPlugin {
        bool ready = false;
        bool canShow(const std::string&, const std::string&) const override { return ready; }
    };
    auto plugin = std::make_shared<ColdPlugin>();
    ads = std::make_unique<AdClass>(t.app(), plugin,
                                    AdClass::Options{false, true, false, std::string()});
    requestVideo("video");
    t->events().dispatch(adRequest("inter", "show", "levelup", [this](bool finished) {
        calls.push_back(finished ? "inter:true" : "inter:false");
    }));
    // Neither callback is kept, though the answers come later: both false, in the order of the
    // requests.
    EXPECT_FALSE(ads->callbackWaiting());
    t.advance(600);
    EXPECT_EQ(calls, (std::vector<std::string>{"video:false", "inter:false"}));
    EXPECT_TRUE(plugin->shown.empty());

    // Once up, an interstitial that ends pays nobody from before.
    plugin->ready = true;
    plugin->handler({"init", "", false, "p", "", {}});
    t->events().dispatch(adRequest("inter", "show", "levelup"));
    // Ends the interstitial by hand. Had a callback from before init been kept, this close would
    // add a third entry to calls.
    plugin->handler({"closed", "interstitial", false, "p", "", {}});
    t.advance(600);
    EXPECT_EQ(calls.size(), 2u);
}

// Requests fall at 0, 2 and 11 s. The first fails for lack of machineData but still starts the ten
// seconds, so the second is refused although the data is now there. The third is late enough and
// fails only because the ad code is nullopt.
TEST_F(AdClassTest, InitAttemptsTenSecondsApartAndNeedTheMachineAndACode) {
    game::globals().machineData.reset();
    engine::DesktopAdOptions options;
    provider = std::make_shared<engine::DesktopAdProvider>(t.app(), options);
    ads = std::make_unique<AdClass>(t.app(), provider,
                                    AdClass::Options{false, false, false, std::nullopt});
    t->events().dispatch(adRequest("startup", "init"));
    t.advance(2000);
    EXPECT_FALSE(ads->didInit());
    game::globals().machineData = nlohmann::ordered_json{{"adKey", "k"}};
    t->events().dispatch(adRequest("startup", "init"));
    t.advance(2000);
    EXPECT_FALSE(ads->didInit()) << "within 10 s of the last attempt";
    t.advance(7000);
    t->events().dispatch(adRequest("startup", "init"));
    t.advance(2000);
    EXPECT_FALSE(ads->didInit()) << "no ad code: not initialised";
    // The new wrapper succeeds only 2 s after the last request, so it doesn't inherit the old
    // one's wait.
    ads = std::make_unique<AdClass>(t.app(), provider,
                                    AdClass::Options{false, false, false, std::string("k")});
    t->events().dispatch(adRequest("startup", "init"));
    t.advance(2000);
    EXPECT_TRUE(ads->didInit());
    EXPECT_FALSE(provider->settings().hasUserConsent) << "consent is a setting";
}

}  // namespace
