/*
 * Drives the client's network calls against scripted web requests and a fake device, so the test
 * chooses each answer, failure and delay. The usual path is startOnline, a call through calls(), a
 * look at the recorded request, then web->respond or web->fail, and some frames before the outcome
 * is checked in the record, the board or the notices. Settings such as deviceId have to be in
 * place before startOnline. Time moves by app().advance, in milliseconds, which lets cache ages
 * and closing delays be tested without waiting.
 */
#include <gtest/gtest.h>

#include "engine/events/event_bus.h"
#include "engine/scenes/scene_manager.h"
#include "game/app/scene_keys.h"
#include "game/utilities/encode.h"
#include "support/online_fixture.h"

namespace online_test {
namespace {

namespace keys = game::scene_keys;

// Null means no such request was sent, so the caller asserts on the result before reading it.
const engine::ScriptedWebRequests::Sent* lastTo(engine::ScriptedWebRequests& web,
                                                const std::string& part) {
    return web.last(part);
}

// --- upload ------------------------------------------------------------------------------------

TEST_F(OnlineTest, UploadSendsTheRecordUnderItsAccount) {
    startOnline();
    // The flag and the old ID together make the upload carry oldAcountID, which asks the server to
    // join the two accounts.
    vars().set(keys::kSwitchAccount, true);
    vars().set(keys::kOldAccountId, std::string("old-device-1"));
    // The bucket names come from the machine's own clock, so the scores land in the day and month
    // that the upload will look up. The weekly score is left out on purpose, to see its fields
    // vanish.
    const auto buckets =
        game::records::scoreKeys(game::utility::getTimezoneTime(app()->wallClock()));
    // A losing day gives a negative score, and it has to be sent with its sign.
    store().scores.daily.set(buckets.day, game::Credits(-25));
    store().scores.monthly.set(buckets.month, game::Credits(40));
    calls().submitUsersData(false, false);
    const auto* sent = lastTo(*web, "event=userdata");
    ASSERT_NE(sent, nullptr);
    EXPECT_EQ(sent->request.method, "POST");
    EXPECT_EQ(sent->request.url,
              "https://games.example/post/v2/?event=userdata&appName=orvanti"
              "&accountID=0f8fad5b-d9cb-469f-a165-70867728950e");
    EXPECT_EQ(sent->request.timeoutMs, 5000);
    ASSERT_FALSE(sent->request.headers.empty());
    EXPECT_EQ(sent->request.headers.back().second, "application/x-www-form-urlencoded");
    const std::string& body = sent->request.body;
    // rfind with position 0 tests for a prefix: the body opens with "&score=", ampersand included.
    EXPECT_EQ(body.rfind("&score=", 0), 0u);
    EXPECT_EQ(formValue(body, "score"), game::encode::encode("1000"));
    // The record travels as base64 of its JSON, so it is decoded before being parsed.
    const auto userData = game::encode::decode(formValue(body, "userData"));
    ASSERT_TRUE(userData);
    EXPECT_EQ(Json::parse(*userData)["username"], "Player123456");
    EXPECT_EQ(formValue(body, "dailyNum"), buckets.day);
    EXPECT_EQ(formValue(body, "dailyScore"), game::encode::encode("-25"));
    // formValue answers "<absent>" for a missing field, which keeps it apart from a field sent
    // empty.
    EXPECT_EQ(formValue(body, "weeklyNum"), "<absent>");  // no bucket for this week
    EXPECT_EQ(formValue(body, "monthlyNum"), buckets.month);
    EXPECT_EQ(formValue(body, "monthlyScore"), game::encode::encode("40"));
    EXPECT_EQ(formValue(body, "oldAcountID"), "old-device-1");
}

// An upload counts only on a 2xx answer: the account join and the notices wait for one.
TEST_F(OnlineTest, FailedUploadsKeepTheAccountSwitch) {
    startOnline();
    vars().set(keys::kSwitchAccount, true);
    vars().set(keys::kOldAccountId, std::string("old-device-1"));

    calls().submitUsersData(false, false);  // silent, network error
    web->fail();
    app().frames(1);
    // The fallback is false here and true further down, so in both places a missing flag would
    // fail the check.
    EXPECT_TRUE(vars().get<bool>(keys::kSwitchAccount, false));

    calls().submitUsersData(false, true);  // with notices, status 500
    EXPECT_TRUE(showing("Submitting Score"));
    EXPECT_EQ(formValue(web->last("userdata")->request.body, "oldAcountID"), "old-device-1");
    web->respond(500, "{}");
    app().frames(1);
    EXPECT_TRUE(showing("Error, please try again later"));
    // A 500 is an answer, not a network error, yet it has to count as a failure just the same.
    EXPECT_FALSE(showing("Score submitted successfully."));
    EXPECT_TRUE(vars().get<bool>(keys::kSwitchAccount, false));

    calls().submitUsersData(false, true);
    EXPECT_EQ(formValue(web->last("userdata")->request.body, "oldAcountID"), "old-device-1");
    web->respond(200, "{\"status\":\"ok\"}");
    app().frames(1);
    EXPECT_TRUE(showing("Score submitted successfully."));
    EXPECT_FALSE(vars().get<bool>(keys::kSwitchAccount, true));
    // Once the join has been accepted it must not be asked for again, so the next upload goes
    // without the old ID.
    calls().submitUsersData(false, false);
    EXPECT_EQ(formValue(web->last("userdata")->request.body, "oldAcountID"), "<absent>");
}

TEST_F(OnlineTest, UploadOpensTheLeaderboardOfTheFirstTimeframeThereIs) {
    struct Case {
        Json buttons;
        std::string timeframe;
    };
    // Weekly is passed over even where it is the first button: the second row opens monthly and
    // the third alltime.
    const Case cases[] = {{Json::array({"Daily", "Weekly", "Monthly", "All Time"}), "daily"},
                          {Json::array({"Weekly", "Monthly"}), "monthly"},
                          {Json::array({"Weekly", "All Time"}), "alltime"}};
    for (const auto& c : cases) {
        MachineOptions options;
        options.machineData = [&c](Json& data) { data["leaderboardButtons"] = c.buttons; };
        startOnline(options);
        calls().submitUsersData(true, true);
        web->respond(200, "{}");
        app().frames(2);
        ASSERT_NE(board(), nullptr) << c.timeframe;
        EXPECT_EQ(board()->category(), c.timeframe);
        EXPECT_NE(web->last("event=leaderboard&timeframe=" + c.timeframe), nullptr);
        // Takes the machine down so that the next case starts afresh. The framework calls TearDown
        // once more after the last case, so it has to bear being called twice.
        TearDown();
    }
}

// A late answer opens its screen only once the machine is at rest.
TEST_F(OnlineTest, LeaderboardsAfterAnUploadWaitForTheSpinToEnd) {
    startOnline();
    calls().submitUsersData(true, false);
    // The spin starts while the upload is still open, so the answer arrives with the reels
    // turning.
    ASSERT_TRUE(tapSpin());
    web->respond(200, "{}");
    app().frames(3);
    EXPECT_TRUE(state().boolean.areReelsSpinning);
    EXPECT_EQ(board(), nullptr);
    // The board may come only after the spin, without any further call: the request to open it has
    // to be remembered until then.
    ASSERT_TRUE(runUntil([this] { return board() != nullptr; }));
    EXPECT_FALSE(state().boolean.areReelsSpinning);
}

// --- leaderboards ------------------------------------------------------------------------------

const char* kBoard =
    R"({"leaderboards":{"leaderboardData":[{"deviceID":"a","username":"Ann","avatar":"3",)"
    R"("score":1500}]},"usersRank":"4"})";

// An upload that fails still opens the board: the error notice, then what the cache holds
// without asking the server again; with nothing kept the server is asked as usual.
TEST_F(OnlineTest, AFailedUploadShowsTheErrorAndStillOpensTheBoard) {
    startOnline();
    // Fills the cache with one answer, which the failed upload below has to fall back on.
    calls().showLeaderboards("daily", false);
    web->respond(web->last("leaderboard")->id, 200, kBoard);
    app().frames(1);
    // With the overlay gone, a board seen later must have been opened anew.
    app().app().scenes().hideOverlay();
    app().advance(400'000);  // the kept answer is past its 300 s
    const size_t before = web->sent().size();
    calls().submitUsersData(true, true);
    web->fail(web->last("userdata")->id, "timed out");
    app().frames(2);
    EXPECT_TRUE(showing("Error, please try again later"));
    ASSERT_NE(board(), nullptr);
    EXPECT_EQ(board()->category(), "daily");
    EXPECT_EQ(board()->rows().size(), 1u);
    EXPECT_EQ(web->sent().size(), before + 1) << "only the upload was sent";

    app().app().scenes().hideOverlay();
    app().advance(400);
    // Age alone did not lead to a request above; resetUpdateTime does, because it leaves no kept
    // answer to fall back on.
    calls().resetUpdateTime("daily");
    calls().submitUsersData(true, false);
    web->respond(web->last("userdata")->id, 500, "{}");
    app().frames(2);
    ASSERT_NE(board(), nullptr);
    EXPECT_NE(web->last("event=leaderboard&timeframe=daily"), nullptr);
    // Three requests since the count was taken: the upload that timed out, the upload answered
    // with 500 and the leaderboard fetch that followed it.
    EXPECT_EQ(web->sent().size(), before + 3);
}

TEST_F(OnlineTest, LeaderboardCacheRenewsOnEveryDelivery) {
    startOnline();
    calls().showLeaderboards("weekly", false);
    // The current balance goes along as score, here the 1000 credits a new player starts with.
    ASSERT_NE(web->last("/get/v2/?appName=orvanti&event=leaderboard&timeframe=weekly&score=1000"
                        "&type=JSON"),
              nullptr);
    const size_t before = web->sent().size();
    web->respond(web->last("leaderboard")->id, 200, kBoard);
    app().frames(1);
    ASSERT_NE(board(), nullptr);
    EXPECT_EQ(board()->rows().size(), 1u);

    // The fetch is good until 300 s. Showing it at 200 s moves that to 500 s, and showing it at
    // 450 s moves it to 750 s. The next look comes at 751 s, just too late, so the server is asked
    // again.
    app().advance(200'000);
    calls().showLeaderboards("weekly", false);  // from the cache, renewed to +300 s
    EXPECT_EQ(web->sent().size(), before);
    EXPECT_EQ(board()->rows().size(), 1u);
    app().advance(250'000);
    calls().showLeaderboards("weekly", false);  // 450 s after the fetch, 250 after the renewal
    EXPECT_EQ(web->sent().size(), before);
    app().advance(301'000);
    calls().showLeaderboards("weekly", false);
    EXPECT_EQ(web->sent().size(), before + 1);
    // Drops whatever is kept, so the following call sends a request at once, whatever the age.
    calls().resetUpdateTime("weekly");
    calls().showLeaderboards("weekly", false);
    EXPECT_EQ(web->sent().size(), before + 2);
}

TEST_F(OnlineTest, LeaderboardOfflineWithAndWithoutNotices) {
    startOnline();
    fakeDevice->status = engine::DeviceInfo::kNoInternet;
    const size_t before = web->sent().size();
    // The second argument chooses where the trouble is told: true gives a notice and leaves the
    // board without errors, false writes the text into the board itself. Both open the board and
    // neither sends a request.
    calls().showLeaderboards("daily", true);
    ASSERT_NE(board(), nullptr);
    EXPECT_TRUE(showing("Error - No internet available"));
    EXPECT_TRUE(board()->errors().empty());
    calls().showLeaderboards("daily", false);
    ASSERT_NE(board(), nullptr);
    EXPECT_EQ(board()->errors(), std::vector<std::string>{"You device is currently offline"});
    EXPECT_EQ(web->sent().size(), before);
}

TEST_F(OnlineTest, LeaderboardAnswersThatDoNotFit) {
    startOnline();
    struct Case {
        int status;
        std::string body;
        bool fail;
    };
    // The answers are text that does not parse, an array where an object is due, a good body under
    // status 503, and 10 MiB of spaces, which hold no JSON value. The board must treat them all
    // alike.
    const Case cases[] = {{200, "not json", false},
                          {200, "[1,2]", false},
                          {503, kBoard, false},
                          {200, std::string(10 << 20, ' '), false}};
    for (const auto& c : cases) {
        // Makes sure that each round sends a request of its own, which the answer below is then
        // matched to by its ID.
        calls().resetUpdateTime("daily");
        calls().showLeaderboards("daily", false);
        if (c.fail)
            web->fail(web->last("leaderboard")->id, "timed out");
        else
            web->respond(web->last("leaderboard")->id, c.status, c.body);
        app().frames(1);
        ASSERT_NE(board(), nullptr);
        EXPECT_EQ(board()->errors(), std::vector<std::string>{"Leaderboard Load Error"})
            << c.status << " " << c.body.substr(0, 20);
        EXPECT_TRUE(board()->rows().empty());
    }
    // Without notices a request that got no answer (a tab tapped offline) is the offline text.
    calls().resetUpdateTime("daily");
    calls().showLeaderboards("daily", false);
    web->fail(web->last("leaderboard")->id, "timed out");
    app().frames(1);
    EXPECT_EQ(board()->errors(), std::vector<std::string>{"You device is currently offline"});
    // With notices a network error is a notice, and the screen gets nothing.
    calls().resetUpdateTime("daily");
    calls().showLeaderboards("daily", true);
    web->fail(web->last("leaderboard")->id, "timed out");
    app().frames(1);
    EXPECT_TRUE(showing("Error - please try again later"));
    EXPECT_TRUE(board()->errors().empty());
}

TEST_F(OnlineTest, ALateResultForAnotherTabIsDropped) {
    startOnline();
    calls().showLeaderboards("daily", false);
    // The ID is kept because the next call sends a newer request, and the older one has to be
    // answered by name.
    const int64_t daily = web->last("timeframe=daily")->id;
    calls().showLeaderboards("weekly", false);
    web->respond(daily, 200, kBoard);
    app().frames(1);
    ASSERT_NE(board(), nullptr);
    EXPECT_EQ(board()->category(), "weekly");
    // Ann's row belongs to the daily list; shown here it would stand under the wrong tab.
    EXPECT_TRUE(board()->rows().empty());
    // The answer the open tab waits for still gets through, so only the stale one was dropped.
    web->respond(web->last("timeframe=weekly")->id, 200, kBoard);
    app().frames(1);
    EXPECT_EQ(board()->rows().size(), 1u);
}

// --- restore -----------------------------------------------------------------------------------

TEST_F(OnlineTest, RestoreMergesMemberByMemberThroughTheRecordsChecks) {
    startOnline();
    store().level = 7;
    calls().restoreUsersData();
    EXPECT_NE(web->last("/get/v2/?event=userdata&appName=orvanti&accountID="), nullptr);
    // One answer holds a member of each kind: a good value, a null, a wrong type, a nested object
    // and an unknown name. The checks below take them one by one.
    web->respond(200, R"({"userData":{"credits":5000,"level":null,"betAmount":"lots",)"
                      R"("stats":{"spins":99},"futureField":{"x":1}}})");
    app().frames(2);
    EXPECT_EQ(credits(), 5000);
    EXPECT_EQ(store().level, 7);                       // null is skipped
    EXPECT_EQ(store().betAmount.toDouble(), 5);        // wrong type: the default
    EXPECT_EQ(store().stats.spins, 99);                // an object replaces the local one
    ASSERT_NE(store().other("futureField"), nullptr);  // unknown members stay
    EXPECT_EQ(store().username, "Player123456");       // absent members keep their value

    // None of these has a userData object, so the record must stay as it was; the 5000 credits
    // stand for the whole of it.
    for (const char* body : {R"({"userData":"nope"})", "not json", R"({"other":1})"}) {
        calls().restoreUsersData();
        web->respond(200, body);
        app().frames(2);
        EXPECT_EQ(credits(), 5000) << body;
    }
    calls().restoreUsersData();
    // The body would be a valid restore, so the unchanged balance shows that the status is looked
    // at first.
    web->respond(404, R"({"userData":{"credits":1}})");
    app().frames(2);
    EXPECT_EQ(credits(), 5000);
}

TEST_F(OnlineTest, RestoreDuringASpinWaitsForTheMachineAtRest) {
    startOnline();
    ASSERT_TRUE(tapSpin());
    app().frames(2);
    // Read after the bet has been taken, so the check below notices a change made by the restore
    // alone.
    const double afterBet = credits();
    calls().restoreUsersData();
    web->respond(200, R"({"userData":{"credits":77777}})");
    app().frames(3);
    EXPECT_EQ(credits(), afterBet);  // not in the middle of the spin
    ASSERT_TRUE(runUntilIdle());
    app().frames(2);
    // The restored balance replaces the local one outright: whatever the spin paid is not added to
    // the 77777.
    EXPECT_EQ(credits(), 77777);
}

TEST_F(OnlineTest, OfflineRestoreSendsNothing) {
    startOnline();
    fakeDevice->status = engine::DeviceInfo::kNoInternet;
    const size_t before = web->sent().size();
    calls().restoreUsersData();
    EXPECT_EQ(web->sent().size(), before);
    // Rank and configuration go without the network test.
    calls().currentRank();
    EXPECT_EQ(web->sent().size(), before + 1);
}

// --- rank --------------------------------------------------------------------------------------

TEST_F(OnlineTest, RankKeepsTheBestAndAHistoryOfChanges) {
    startOnline();
    // One full round: ask, answer that very request by its ID, and turn a frame so that the result
    // reaches the record.
    auto rank = [this](const std::string& body) {
        calls().currentRank();
        web->respond(web->last("event=currentrank")->id, 200, body);
        app().frames(1);
    };
    rank(R"({"rank":"1234"})");
    EXPECT_NE(web->last("/get/v2/?event=currentrank&appName=orvanti&score=1000&accountID="),
              nullptr);
    auto& stats = store().stats;
    // A smaller number is a better rank, so highestRank holds the lowest seen: 2000 leaves it at
    // 1234, and 12 replaces it.
    EXPECT_EQ(stats.highestRank, 1234);
    EXPECT_EQ(stats.rankHistory, std::vector<int64_t>{1234});
    EXPECT_TRUE(showing("NEW RANK:\n#1,234"));
    // The same rank again, now as a number instead of a string, adds nothing: the history records
    // changes, not answers.
    rank(R"({"rank":1234})");
    EXPECT_EQ(stats.rankHistory, std::vector<int64_t>{1234});
    rank(R"({"rank":2000})");
    EXPECT_EQ(stats.highestRank, 1234);
    EXPECT_EQ(stats.currentRank, 2000);
    rank(R"({"rank":12})");
    EXPECT_EQ(stats.highestRank, 12);
    EXPECT_EQ(stats.rankHistory, (std::vector<int64_t>{1234, 2000, 12}));
    // An answer without a usable rank leaves the current rank and the history alone.
    for (const char* bad : {R"({"rank":"abc"})", R"({"rank":0})", R"({"rank":2.5})", "[]", "x"})
        rank(bad);
    EXPECT_EQ(stats.rankHistory.size(), 3u);
    EXPECT_EQ(stats.currentRank, 12);
    // The ranks 100 to 249 all differ from the one before, so with the three earlier ones 153
    // entries would build up without a limit. The last being 249 shows that the newest are the
    // ones kept.
    for (int i = 0; i < 150; ++i) rank("{\"rank\":" + std::to_string(100 + i) + "}");
    EXPECT_EQ(stats.rankHistory.size(), game::networkcalls::kRankHistoryLimit);
    EXPECT_EQ(stats.rankHistory.back(), 249);
}

// In debug mode every answer's body is written to the log between its two banners.
TEST_F(OnlineTest, DebugModeLogsEachAnswerBetweenItsBanners) {
    startOnline();
    std::vector<std::string> log;
    game::globals().logOutput = [&log](std::string_view line) { log.emplace_back(line); };
    game::globals().isDebug = true;
    struct Case {
        const char* banner;
        const char* sent;
        std::function<void()> ask;
    };
    // Upload and restore both match "event=userdata". That works because the latest match is
    // taken, right after the call in question.
    const Case cases[] = {
        {"SUBMIT USERS DATA RESPONSE", "event=userdata", [&] { calls().submitUsersData(false, false); }},
        {"RESTORE USERS DATA RESPONSE", "event=userdata", [&] { calls().restoreUsersData(); }},
        {"JSON LEADERBOARD DATA RESPONSE", "event=leaderboard",
         [&] { calls().showLeaderboards("daily", false); }},
        {"GET USERS RANK RESPONSE", "event=currentrank", [&] { calls().currentRank(); }},
        {"FETCH MACHINE CONFIGS", "event=machineconfigs", [&] { calls().getMachineConfigs(); }},
    };
    for (const Case& c : cases) {
        log.clear();
        c.ask();
        ASSERT_NE(web->last(c.sent), nullptr) << c.banner;
        // None of the calls can use this body, so it has to be logged whether or not it makes
        // sense to them.
        web->respond(web->last(c.sent)->id, 200, R"({"answer":"seen"})");
        app().frames(1);
        const std::string opening = std::string("-- ") + c.banner;
        // Compares the end of each line, so anything the logger puts in front does not matter. The
        // closing banner does not match, since it has "END" between the dashes and the name.
        const auto at = std::find_if(log.begin(), log.end(), [&](const std::string& line) {
            return line.size() >= opening.size() &&
                   line.compare(line.size() - opening.size(), opening.size(), opening) == 0;
        });
        ASSERT_NE(at, log.end()) << c.banner;
        // Guards the two reads that follow, which step one and two lines past the opening banner.
        ASSERT_GE(std::distance(at, log.end()), 3) << c.banner;
        EXPECT_NE((at + 1)->find(R"({"answer":"seen"})"), std::string::npos) << c.banner;
        EXPECT_NE((at + 2)->find(std::string("-- END ") + c.banner), std::string::npos);
    }
}

TEST_F(OnlineTest, TheTwentyFirstSpinAsksForTheRank) {
    startOnline();
    // The first tap makes the 20th spin, which must not ask; the second makes the 21st, which
    // must.
    store().stats.spins = 19;
    ASSERT_TRUE(tapSpin());
    ASSERT_TRUE(runUntilIdle());
    EXPECT_EQ(web->last("event=currentrank"), nullptr);
    ASSERT_TRUE(tapSpin());
    ASSERT_TRUE(runUntilIdle());
    ASSERT_NE(web->last("event=currentrank"), nullptr);
}

// --- machine configuration ---------------------------------------------------------------------

TEST_F(OnlineTest, MachineConfigurationIsStoredAndMayForceARestore) {
    startOnline();
    // A leftover under the name without the final s, which has to go once the new configuration is
    // stored.
    device().setOther("machineConfig", Json::object({{"old", 1}}));
    calls().getMachineConfigs();
    EXPECT_NE(web->last("/get/v2/?appName=orvanti&event=machineconfigs&accountID="), nullptr);
    web->respond(200, R"({"configs":{"bet":5}})");
    app().frames(1);
    ASSERT_TRUE(device().machineConfigs);
    EXPECT_EQ((*device().machineConfigs)["bet"], 5);
    EXPECT_EQ(device().other("machineConfig"), nullptr);
    EXPECT_EQ(web->last("event=userdata"), nullptr);  // no forceUpdate: no restore

    calls().getMachineConfigs();
    web->respond(200, R"({"configs":{"forceUpdate":true}})");
    app().frames(1);
    // The path tells a restore from an upload: both carry event=userdata, but uploads go to
    // /post/v2/.
    EXPECT_NE(web->last("/get/v2/?event=userdata"), nullptr);

    // A copy, so that a configuration changed by one of the bad answers cannot change the expected
    // value with it.
    const Json kept = *device().machineConfigs;
    for (const char* body : {"not json", R"({"configs":5})", R"({"other":{}})"}) {
        calls().getMachineConfigs();
        web->respond(web->last("machineconfigs")->id, 200, body);
        app().frames(1);
        EXPECT_EQ(*device().machineConfigs, kept) << body;
    }
}

// --- safety ------------------------------------------------------------------------------------

TEST_F(OnlineTest, AnAccountIdThatWouldCarryAQueryIsNeverSent) {
    // Put into a URL as it stands, this ID would add a second event parameter to the query.
    deviceId = "x&event=deleteuser";
    startOnline();
    const size_t before = web->sent().size();
    // The upload is the call made with notices, so its refusal is the one the player gets to see.
    calls().submitUsersData(false, true);
    calls().restoreUsersData();
    calls().currentRank();
    calls().getMachineConfigs();
    EXPECT_EQ(web->sent().size(), before);
    app().frames(2);
    EXPECT_TRUE(showing("Error, please try again later"));
    bool refused = false;
    // The ID to delete is an argument, not the device's own, so it needs the same check. The
    // refusal comes back through the callback as an error, and the caller can handle it like a
    // failed request.
    calls().requestDeleteUser("y&event=deleteuser",
                              [&](const engine::WebResponse& r) { refused = r.isError; });
    app().frames(2);
    EXPECT_TRUE(refused);
    EXPECT_EQ(web->sent().size(), before);
}

TEST_F(OnlineTest, NothingIsSentOnceTheAppIsExiting) {
    startOnline();
    // Set after the start, so the calls themselves have to look at the flag each time. Even an
    // upload that should open the board and show notices sends nothing.
    game::globals().isExiting = true;
    const size_t before = web->sent().size();
    calls().submitUsersData(true, true);
    calls().restoreUsersData();
    calls().currentRank();
    calls().getMachineConfigs();
    EXPECT_EQ(web->sent().size(), before);
}

// --- support page ------------------------------------------------------------------------------

TEST_F(OnlineTest, SupportPageOpensChecksItsLinksAndClosesByItsLink) {
    startOnline();
    bool completed = false;
    // Stands in for the menu waiting behind the page; it has to be called when the page closes, or
    // the menu would never learn of it.
    vars().set(keys::kMenuOnComplete, std::function<void()>([&] { completed = true; }));
    calls().showSupportOverlay();
    EXPECT_NE(web->last("event=userdata"), nullptr);  // the silent upload
    ASSERT_TRUE(calls().supportPageOpen());
    ASSERT_EQ(opened.size(), 1u);
    // Only the start is compared, because the player's details follow. %7B is an escaped "{", the
    // beginning of userInfo.
    EXPECT_EQ(opened[0].rfind("https://games.example/get/v2/?event=webviewsupport&appName=orvanti"
                              "&accountID=0f8fad5b-d9cb-469f-a165-70867728950e&userInfo=%7B",
                              0),
              0u);
    // The flag marks an overlay above the menu and has to be cleared again on closing.
    EXPECT_TRUE(vars().get<bool>(keys::kMenuOverlay, false));

    // navigate tells whether the page itself may go there. Links to other hosts give false but are
    // handed to the browser, while blocked ones give false and open nothing, as the unchanged
    // count shows.
    EXPECT_TRUE(webView->navigate("https://games.example/get/v2/?event=faq"));
    EXPECT_FALSE(webView->navigate("https://elsewhere.example/help"));  // to the browser
    EXPECT_EQ(opened.back(), "https://elsewhere.example/help");
    const size_t openedBefore = opened.size();
    for (const char* blocked : {"javascript:alert(1)", "file:///etc/passwd", "data:text/html,x"})
        EXPECT_FALSE(webView->navigate(blocked)) << blocked;
    EXPECT_EQ(opened.size(), openedBefore);

    // The close command sits in the query of an address that would otherwise load, so it is looked
    // for before the host is judged.
    EXPECT_FALSE(webView->navigate("https://games.example/x?go=vorlin:close&y=1"));
    // Closing is delayed: at 150 ms the page is still up, and by 250 ms it has to be gone.
    app().advance(150);
    EXPECT_TRUE(calls().supportPageOpen());
    app().advance(100);
    EXPECT_FALSE(calls().supportPageOpen());
    EXPECT_FALSE(vars().get<bool>(keys::kMenuOverlay, true));
    EXPECT_TRUE(completed);
}

TEST_F(OnlineTest, SupportPageBackKeyAndLoadErrors) {
    startOnline();
    calls().showSupportOverlay();
    ASSERT_TRUE(calls().supportPageOpen());
    app().pressKey("a");
    EXPECT_TRUE(calls().supportPageOpen());  // other keys do nothing
    // The press is taken but closes nothing; the page goes on release. Both halves must report the
    // key as handled, or the release could reach the game behind and quit it.
    EXPECT_TRUE(app().keyDown("back"));
    EXPECT_TRUE(calls().supportPageOpen());
    EXPECT_TRUE(app().keyUp("back"));
    EXPECT_FALSE(calls().supportPageOpen());
    app().frames(2);
    EXPECT_FALSE(app()->quitting());  // the key went no further

    // Makes opening the page fail, and the overlay must then take itself down and tell the player
    // why.
    browserWorks = false;
    calls().showSupportOverlay();
    app().frames(1);
    EXPECT_FALSE(calls().supportPageOpen());
    EXPECT_TRUE(showing("Something went wrong! Check your connection."));
}

TEST_F(OnlineTest, SupportPageOfflineAddsNoLayer) {
    startOnline();
    fakeDevice->status = engine::DeviceInfo::kNoInternet;
    calls().showSupportOverlay();
    EXPECT_FALSE(calls().supportPageOpen());
    EXPECT_TRUE(opened.empty());
    // A flag left set here would claim an overlay that was never put up.
    EXPECT_FALSE(vars().get<bool>(keys::kMenuOverlay, false));
}

}  // namespace
}  // namespace online_test
