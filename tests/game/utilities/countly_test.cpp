// The analytics client over a scripted web service in virtual time: the queue in
// cacheTable.json, bulk sends, the session and its heartbeat, identity joins and crashes.
#include <gtest/gtest.h>

#include <cstdio>

#include "support/countly_fixture.h"
#include "engine/scenes/scene_manager.h"
#include "game/app/scene_keys.h"

namespace countly_test {
namespace {

using engine::SystemEventType;

// The answer that counts as delivery of a bulk send. A 200 alone is not enough: the failure cases
// below include a 200 whose result is "Error", and it keeps the queue.
const std::string kSuccess = R"({"result":"Success"})";

// One queue entry in the shape the cache file stores. The identity appears inside the entry as
// well as being the name of its list, so a join has to rewrite both.
Json eventRequest(const std::string& identity, const std::string& key) {
    return Json{{"app_key", kKey},
                {"device_id", identity},
                {"events", Json::array({Json{{"key", key}, {"count", 1}}})}};
}

// Gives each request a key that tells its place in the queue, so numbered("e", 249) is "e249".
// snprintf cuts anything beyond 47 characters, so prefixes must stay short.
std::string numbered(const char* prefix, size_t n) {
    char text[48];
    std::snprintf(text, sizeof text, "%s%zu", prefix, n);
    return text;
}

// Reads the first event of each request, in order. Every entry must have one: the const subscript
// does not create missing members, so lists holding session ends or crashes must not be passed
// here.
std::vector<std::string> keysOf(const Json& requests) {
    std::vector<std::string> keys;
    for (const auto& r : requests) keys.push_back(r["events"][0]["key"].get<std::string>());
    return keys;
}

// Three clients run in turn over one cache file: the first goes away in mid-send, the second
// delivers, and the third finds nothing left. The scripted web service outlives them, so bulks()
// counts across all three runs.
TEST_F(CountlyTest, QueueSurvivesARestartAndIsSentOnceNeverTwice) {
    load();
    for (const char* key : {"a", "b", "c"}) event(key);
    EXPECT_TRUE(web->sent().empty()) << "queuing sends nothing";
    EXPECT_EQ(fileRequests()[deviceId].size(), 3u);

    // Killed while the first bulk send is under way: nothing is lost.
    beginSession();
    ASSERT_EQ(bulks().size(), 1u);
    // Destroying the client and loading a new one stands for the restart. The bulk above was never
    // answered, so the three requests must come back from the file.
    client.reset();
    load();
    ASSERT_EQ(client->queued(), 3u);

    // The next run sends the same three once, and forgets them on success.
    beginSession();
    ASSERT_EQ(bulks().size(), 2u);
    // The second run's bulk is at index 1, since index 0 is the unanswered one of the first run.
    // Comparing the whole list checks the order as well as the contents.
    EXPECT_EQ(keysOf(bulkRequests(bulks()[1]->request)), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(bulks()[1]->request.method, "POST");
    EXPECT_EQ(bulks()[1]->request.url, kBase + "/i/bulk?app_key=" + kKey);
    ASSERT_TRUE(web->respond(bulks()[1]->id, 200, kSuccess));
    // A short step of virtual time lets the answer reach the client before the queue is read.
    t.advance(20);
    EXPECT_EQ(client->queued(), 0u);

    client.reset();
    load();
    EXPECT_EQ(client->queued(), 0u);
    beginSession();
    // A minute spans several heartbeats, and with them the moments at which a bulk send could
    // start. The count staying at 2 also shows that an empty queue sends no bulk.
    t.advance(60000);
    EXPECT_EQ(bulks().size(), 2u) << "sent requests are never sent again";
}

TEST_F(CountlyTest, TwoHundredFiftyQueuedGoAsOneHundredOneHundredAndFifty) {
    Json list = Json::array();
    for (size_t i = 0; i < 250; ++i) list.push_back(eventRequest(deviceId, numbered("e", i)));
    // The list goes into the file before load(), because the client reads the file when it is
    // loaded.
    writeCache(Json{{"requests", {{deviceId, list}}}}.dump());
    load();
    beginSession();
    std::vector<size_t> sizes;
    std::vector<std::string> all;
    // A round runs only if a bulk has appeared that is not yet recorded in sizes. Three rounds are
    // expected; the bound of 4 leaves room for a surplus send to show up in sizes, and still ends
    // the loop if sends never stop.
    for (int round = 0; round < 4 && bulks().size() > sizes.size(); ++round) {
        const auto* bulk = bulks().back();
        const Json batch = bulkRequests(bulk->request);
        sizes.push_back(batch.size());
        for (const auto& k : keysOf(batch)) all.push_back(k);
        ASSERT_TRUE(web->respond(bulk->id, 200, kSuccess));
        // Handling the success starts the next batch. After round one, bulks() holds 2 and sizes
        // 1, so the loop goes on; after the batch of 50 both hold 3 and it ends.
        t.advance(20);
    }
    EXPECT_EQ(sizes, (std::vector<size_t>{100, 100, 50}));
    ASSERT_EQ(all.size(), 250u);
    EXPECT_EQ(all.front(), "e0");
    // The first key of the second batch: the 100 sent before it, e0 to e99, were removed from the
    // front of the queue without skipping or repeating one.
    EXPECT_EQ(all[100], "e100");
    EXPECT_EQ(all.back(), "e249");
    EXPECT_EQ(client->queued(), 0u);
}

// Each case queues two events, makes the first bulk fail in its own way, and then lets the service
// recover. The queue must hold both events after the failure and be empty after the recovery.
TEST_F(CountlyTest, AFailedSendKeepsTheQueueAndALaterSendDeliversIt) {
    struct Case {
        const char* name;
        int status;  // 0: a network error; -1: never answered
        const char* body;
    };
    const Case cases[] = {{"server error", 500, "oops"},
                          {"other body", 200, R"({"result":"Error"})"},
                          {"not JSON", 200, "<html>"},
                          {"network error", 0, ""},
                          {"never answers", -1, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts without a cache file and with a new web service, so that neither queued
        // events nor bulks of the case before are counted.
        std::filesystem::remove(cacheFile());
        web = std::make_shared<engine::ScriptedWebRequests>(t->mainThread(), t->timers());
        load();
        for (const char* key : {"a", "b"}) event(key);
        beginSession();
        ASSERT_FALSE(bulks().empty());
        const auto id = bulks().back()->id;
        // A status of -1 matches neither branch, which leaves the bulk without any answer.
        if (c.status > 0) {
            web->respond(id, c.status, c.body);
        } else if (c.status == 0) {
            web->fail(id, "could not connect");
        }
        // Heartbeats stay unanswered meanwhile (they time out); the bulk too, if never answered.
        t.advance(c.status < 0 ? 31000 : 100);
        // Memory and file are checked separately: a client that kept the events only in memory
        // would lose them at the next restart.
        EXPECT_EQ(client->queued(), 2u);
        EXPECT_EQ(fileRequests()[deviceId].size(), 2u);

        // Later heartbeats succeed; the second one brings a bulk send that delivers.
        const size_t before = bulks().size();
        // From here on every request succeeds, heartbeats and bulks alike. The body has to be the
        // success result, because a bulk answered with anything else would stay queued.
        web->setResponder([](const engine::WebRequest&) {
            return engine::ScriptedWebRequests::Reply{{200, false, R"({"result":"Success"})", ""}};
        });
        // Long enough for two heartbeats at 10-second spacing, the second of which starts the bulk
        // send.
        t.advance(25000);
        EXPECT_GT(bulks().size(), before);
        EXPECT_EQ(keysOf(bulkRequests(bulks().back()->request)),
                  (std::vector<std::string>{"a", "b"}));
        EXPECT_EQ(client->queued(), 0u);
        // The client goes before the next case deletes its cache file and replaces the web
        // service.
        client.reset();
    }
}

TEST_F(CountlyTest, InvalidQueuedRequestsDoNotBlockTheQueue) {
    Json requests = Json::object();
    // An entry with an empty event list and a bare number: the whole list contributes nothing to
    // the queue.
    requests["other"] = Json::array({Json{{"events", Json::array()}}, 7});  // nothing usable
    requests[deviceId] =
        Json::array({Json{{"device_id", ""}}, "text", eventRequest(deviceId, "ok1"),
                     Json{{"events", Json::array()}}, eventRequest(deviceId, "ok2")});
    writeCache(Json{{"requests", requests}}.dump());
    load();
    // Of seven stored entries only ok1 and ok2 count. The others are dropped while loading, so
    // they never take up room in a bulk.
    EXPECT_EQ(client->queued(), 2u);
    beginSession();
    ASSERT_EQ(bulks().size(), 1u);
    EXPECT_EQ(keysOf(bulkRequests(bulks()[0]->request)), (std::vector<std::string>{"ok1", "ok2"}));
}

TEST_F(CountlyTest, ABrokenOrHugeCacheFileStartsEmptyAndKeepsWorking) {
    const std::string good =
        Json{{"requests", {{deviceId, {eventRequest(deviceId, "kept")}}}}}.dump();
    struct Case {
        const char* name;
        std::string text;
        size_t queued;
    };
    std::string huge = good;
    // Trailing spaces are legal JSON, so this text differs from the "readable" case in its size
    // alone. 50u << 20 is 52,428,800 bytes.
    huge.append(50u << 20, ' ');  // valid JSON, but 50 MB
    const Case cases[] = {{"truncated", good.substr(0, good.size() / 2), 0},
                          {"not JSON", "this is not JSON", 0},
                          {"requests not an object", R"({"requests":[1,2,3]})", 0},
                          {"50 MB", huge, 0},
                          {"readable", good, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one log, so it is emptied to make sure that a line found below belongs
        // to this case.
        log.clear();
        writeCache(c.text);
        load();
        EXPECT_EQ(client->queued(), c.queued);
        // A "requests" member that is an array still parses as JSON, so this case does not ask for
        // a log line, only for an empty queue.
        if (c.queued == 0 && std::string(c.name) != "requests not an object") {
            EXPECT_FALSE(log.empty()) << "the unreadable file is logged";
        }
        // Queuing an event rewrites the file. A rejected file then holds 0 + 1 requests, the
        // readable one 1 + 1, and fileRequests() can parse it again.
        event("new");
        EXPECT_EQ(fileRequests()[deviceId].size(), c.queued + 1) << "the file is whole again";
        client.reset();
    }
}

TEST_F(CountlyTest, SessionStartRetriesWithAGrowingWaitThenHeartbeatsAndSends) {
    load();
    system(SystemEventType::start);
    // Counts the begin requests in the whole history of sent requests, so each retry raises the
    // number by one. The comparison with npos adds 0 or 1.
    auto begins = [&] {
        size_t n = 0;
        for (const auto& s : web->sent())
            n += s.request.url.find("begin_session=1") != std::string::npos;
        return n;
    };
    // The two steps, 9990 and then 20 ms, lie on either side of the heartbeat at 10000 ms.
    t.advance(9990);
    EXPECT_EQ(begins(), 0u) << "the first heartbeat begins the session";
    t.advance(20);
    ASSERT_EQ(begins(), 1u);
    web->fail();
    t.advance(950);
    EXPECT_EQ(begins(), 1u);
    t.advance(100);  // 1000 ms after the failure
    ASSERT_EQ(begins(), 2u);
    web->respond(500, "");
    t.advance(1450);
    EXPECT_EQ(begins(), 2u);
    t.advance(100);  // the wait grew to 1500 ms
    ASSERT_EQ(begins(), 3u);
    // The wait grows by 500 ms with each failure: 1000, then 1500. While the third attempt is
    // under way, the wait that would follow its failure is already set to 2000.
    EXPECT_EQ(client->retryWaitMs(), 2000);
    web->respond(200, kSuccess);
    t.advance(20);
    EXPECT_TRUE(client->sessionBegun());

    // Heartbeats every 10 s; a bulk send after every second successful one.
    event("x");
    // Heartbeats succeed at once, while bulks get no scripted reply. The event "x" therefore stays
    // queued and there is something to send when the second heartbeat succeeds.
    web->setResponder(
        [](const engine::WebRequest& r) -> std::optional<engine::ScriptedWebRequests::Reply> {
            if (r.url.find("/i/bulk") != std::string::npos) return std::nullopt;
            return engine::ScriptedWebRequests::Reply{{200, false, "{}", ""}};
        });
    const size_t bulksAtBegin = bulks().size();  // the bulk of the session's begin
    // The steps so far add up to 12630 ms, and the heartbeats keep to the 10-second rhythm of the
    // start, not of the session's begin. This step ends at 29630, after the beat at 20000 and just
    // short of the one at 30000.
    t.advance(17000);                            // the heartbeat at 20000
    EXPECT_NE(web->last("session_duration=10"), nullptr);
    EXPECT_EQ(bulks().size(), bulksAtBegin);
    t.advance(10000);  // the second, at 30000
    EXPECT_EQ(bulks().size(), bulksAtBegin + 1);

    // Suspended, the heartbeat pauses; resumed, it goes on.
    system(SystemEventType::suspend);
    EXPECT_TRUE(client->inBackground());
    // The number of heartbeats at the moment of suspending. sent() keeps its history, so a later
    // total equal to this one means that none was added.
    size_t beats = 0;
    for (const auto& s : web->sent())
        beats += s.request.url.find("session_duration") != std::string::npos;
    // Six heartbeats would fall into this time if the timer still ran.
    t.advance(60000);
    size_t later = 0;
    for (const auto& s : web->sent())
        later += s.request.url.find("session_duration") != std::string::npos;
    EXPECT_EQ(later, beats);
    system(SystemEventType::resume);
    // One full interval brings exactly one beat; those missed in the background are not made up
    // for.
    t.advance(10000);
    later = 0;
    for (const auto& s : web->sent())
        later += s.request.url.find("session_duration") != std::string::npos;
    EXPECT_EQ(later, beats + 1);
}

TEST_F(CountlyTest, BeginSessionCarriesEncodedIdentityMetricsAndUserDetails) {
    // The identity holds characters that would break the query string if sent raw. It is set
    // before load() so that the client starts with it.
    deviceId = "dev&id=1 x";
    load();
    system(SystemEventType::start);
    t.advance(10010);
    const auto* begin = web->last("begin_session=1");
    ASSERT_NE(begin, nullptr);
    const std::string& url = begin->request.url;
    // rfind with position 0 tests for a prefix, which also fixes the order of the parameters. The
    // identity arrives with & as %26, = as %3D and the space as %20, not as a plus sign.
    EXPECT_EQ(url.rfind(kBase + "/i?app_key=" + kKey + "&device_id=dev%26id%3D1%20x&", 0), 0u)
        << url;
    EXPECT_EQ(begin->request.timeoutMs, 10000);
    const Json metrics = Json::parse(queryValue(url, "metrics"));
    // The object is compared as a whole, so a metric that is added, renamed or missing fails the
    // test.
    EXPECT_EQ(metrics, (Json{{"_os", "Linux"},
                             {"_os_version", "6.1"},
                             {"_device", "Desk"},
                             {"_resolution", "720x1280"},
                             {"_app_version", "1.300"}}));
    const Json details = Json::parse(queryValue(url, "user_details"));
    EXPECT_EQ(details, (Json{{"name", "Mira"},
                             {"username", "Mira"},
                             {"picture", "https://avatars.orvanti.example/old/0.png"}}));
}

TEST_F(CountlyTest, UserDetailsAskedBeforeTheSessionAreSentOnceItHasBegun) {
    load();
    // Three kinds of user detail are asked for before any session exists. They have to wait, and
    // the checks below expect them in the order of these calls.
    t->events().dispatch("countlyListener", "updateUser");
    t->events().dispatch("countlyListener", "setUserData", {{"gender", "female"}, {"byear", 1990}});
    t->events().dispatch("countlyListener", "recordCustomUserParam",
                         {{"key", "tier"}, {"value", "gold"}});
    system(SystemEventType::start);
    // The session's begin goes out with the heartbeat at 10000 ms, so nothing at all may be sent
    // by 9000.
    t.advance(9000);
    EXPECT_TRUE(web->sent().empty());
    t.advance(1100);
    web->respond(web->last("begin_session")->id, 200, kSuccess);
    const double begun = t.now();
    std::vector<Json> details;
    while (t.now() < begun + 5100) {
        t.advance(100);
        // sent() returns the whole history on each pass, so the list is rebuilt from nothing;
        // otherwise the same request would be counted again every 100 ms.
        details.clear();
        // The begin request carries user details of its own and is left out, so that only the
        // three separate requests count.
        for (const auto& s : web->sent())
            if (s.request.url.find("begin_session") == std::string::npos &&
                s.request.url.find("user_details=") != std::string::npos)
                details.push_back(Json::parse(queryValue(s.request.url, "user_details")));
        if (details.size() == 3) break;
    }
    ASSERT_EQ(details.size(), 3u) << "within 5000 ms of the session's begin";
    EXPECT_EQ(details[0]["name"], "Mira");
    // The gender is sent in a short form: "female" goes in and "F" comes out, while the year
    // passes unchanged.
    EXPECT_EQ(details[1], (Json{{"gender", "F"}, {"byear", 1990}}));
    EXPECT_EQ(details[2], (Json{{"custom", {{"tier", "gold"}}}}));
}

TEST_F(CountlyTest, JoiningIdentitiesMovesTheOldQueueBehindTheCurrentOne) {
    Json requests = Json::object();
    requests[deviceId] = Json::array({eventRequest(deviceId, "mine")});
    requests["old-7"] = Json::array({eventRequest("old-7", "o1"), eventRequest("old-7", "o2")});
    writeCache(Json{{"requests", requests}}.dump());
    load();
    auto& vars = t->scenes().variables();
    int called = 0;
    // The event is built by hand because its data is a callback and not JSON. The callback counts
    // completed joins; the old identity itself is read from the scene variable set before each
    // call.
    auto join = [&] {
        engine::AppEvent e;
        e.name = "countlyListener";
        e.intent = "switchUser";
        e.data = std::function<void()>([&] { ++called; });
        t->events().dispatch(e);
    };

    // The same identity on both sides joins nothing and deletes nothing.
    vars.set(game::scene_keys::kOldAccountId, deviceId);
    join();
    t.advance(100);
    EXPECT_TRUE(web->sent().empty());
    // One request under the current identity and two under the old one, all untouched.
    EXPECT_EQ(client->queued(), 3u);

    // A failed join leaves both lists.
    vars.set(game::scene_keys::kOldAccountId, std::string("old-7"));
    join();
    const auto* sent = web->last("old_device_id=");
    ASSERT_NE(sent, nullptr);
    EXPECT_EQ(queryValue(sent->request.url, "old_device_id"), "old-7");
    web->respond(500, "");
    t.advance(20);
    // After the 500 the old list is still complete and the callback has not run, so the caller is
    // not told of a join that did not happen.
    EXPECT_EQ(client->cache()["requests"]["old-7"].size(), 2u);
    EXPECT_EQ(called, 0);

    // The scene variable still names "old-7", so this repeats the join that failed.
    join();
    web->respond(200, kSuccess);
    t.advance(20);
    EXPECT_EQ(called, 1);
    EXPECT_FALSE(fileRequests().contains("old-7"));
    const Json mine = fileRequests()[deviceId];
    // The old requests are appended in their own order behind those already there: "mine" first,
    // then o1 and o2.
    EXPECT_EQ(keysOf(mine), (std::vector<std::string>{"mine", "o1", "o2"}));
    // The moved requests were stored with "old-7" as their device_id, so moving them includes
    // rewriting that member.
    for (const auto& r : mine) EXPECT_EQ(r["device_id"], deviceId);
}

TEST_F(CountlyTest, ExitQueuesTheSessionEndAndLaterIntentsAreIgnored) {
    load();
    system(SystemEventType::start);
    // The exit comes before the first heartbeat, so no session has begun. The session's end is
    // still written to the queue instead of being sent.
    system(SystemEventType::exit);
    EXPECT_FALSE(client->heartbeatRunning());
    const Json list = fileRequests()[deviceId];
    ASSERT_EQ(list.size(), 1u);
    // The timestamp is stored as a string, so a number here would not compare equal.
    EXPECT_EQ(list[0],
              (Json{{"device_id", deviceId}, {"end_session", 1}, {"timestamp", "1700000000"}}));
    game::globals().isExiting = true;
    event("late");
    // Three heartbeat intervals pass without a request, which shows that the timer stopped for
    // good and that the queued end waits for a later run.
    t.advance(30000);
    EXPECT_EQ(client->queued(), 1u);
    EXPECT_TRUE(web->sent().empty());
}

TEST_F(CountlyTest, EventsKeepOnlyTheirOwnMembersAndTheQueueIsBounded) {
    load();
    // Covers each kind of change at once: "duration" is renamed to "dur", the unknown member
    // "extra" is dropped, and the segmentation loses "bad" because its value is an object.
    t->events().dispatch("countlyListener", "recordEvent",
                         {{"key", "NotificationTapped"},
                          {"count", 1},
                          {"sum", 2.5},
                          {"duration", 3},
                          {"segmentation", {{"name", "gift"}, {"n", 4}, {"bad", {{"x", 1}}}}},
                          {"extra", "dropped"}});
    // Parsing both sides as plain nlohmann::json makes the order of the members irrelevant, since
    // that type keeps its keys sorted.
    EXPECT_EQ(nlohmann::json::parse(fileRequests()[deviceId][0]["events"][0].dump()),
              (nlohmann::json{{"key", "NotificationTapped"},
                              {"count", 1},
                              {"sum", 2.5},
                              {"segmentation", {{"name", "gift"}, {"n", 4}}},
                              {"dur", 3}}));
    // The key alone already has the permitted number of bytes, so the event with its JSON around
    // it is over the limit.
    t->events().dispatch("countlyListener", "recordEvent",
                         {{"key", std::string(game::countly::kMaxEventBytes, 'k')}});
    EXPECT_EQ(client->queued(), 1u) << "an oversized event is not queued";

    // A full queue drops its oldest requests first, at load and at every new one.
    client.reset();
    // The client was reset first, so the long list is written with no client running and the next
    // load() reads it. It is three requests over the bound, which loading has to trim.
    Json list = Json::array();
    for (size_t i = 0; i < game::countly::kMaxQueued + 3; ++i)
        list.push_back(eventRequest(deviceId, numbered("old", i)));
    writeCache(Json{{"requests", {{deviceId, list}}}}.dump());
    load();
    EXPECT_EQ(client->queued(), game::countly::kMaxQueued);
    for (int i = 0; i < 5; ++i) event("new");
    EXPECT_EQ(client->queued(), game::countly::kMaxQueued);
    const Json stored = fileRequests()[deviceId];
    EXPECT_EQ(stored[0]["events"][0]["key"], "old5") << "the oldest went first";
    EXPECT_EQ(stored.back()["events"][0]["key"], "new");
}

TEST_F(CountlyTest, AFatalErrorIsQueuedWithMaskedTexts) {
    // The token is set in the settings because masking looks for the configured value; the mail
    // address is recognised without any setting.
    game::globals().settings.serverAdminToken = "s3cr3t-admin-token";
    load();
    client->queueFatalError("boom for mira@example.com with s3cr3t-admin-token", "\n at spin()");
    const Json list = fileRequests()[deviceId];
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]["app_key"], kKey);
    // The crash is stored as a string holding JSON, not as a nested object, so it has to be parsed
    // a second time.
    const Json crash = Json::parse(list[0]["crash"].get<std::string>());
    EXPECT_EQ(crash["_name"], "boom for *** with ***");
    // "_name" holds the message alone, while "_error" holds the message followed directly by the
    // stack text. Both are masked.
    EXPECT_EQ(crash["_error"], "boom for *** with ***\n at spin()");
    EXPECT_EQ(crash["_os"], "Linux");
    EXPECT_EQ(crash["_cpu"], "x86_64");
    EXPECT_EQ(crash["_bat"], -1);
    EXPECT_EQ(crash["_online"], true);
}

TEST_F(CountlyTest, ACrashReportIsSentAsAnEncodedGet) {
    load();
    client->reportCrash("bad thing", "\nframe 1");
    // Looked up without advancing time or beginning a session: the report goes out within the
    // call.
    const auto* sent = web->last("&crash=");
    ASSERT_NE(sent, nullptr);
    const Json crash = Json::parse(queryValue(sent->request.url, "crash"));
    EXPECT_EQ(crash["_error"], "bad thing\nframe 1");
    EXPECT_EQ(crash["_background"], false);
}

TEST_F(CountlyTest, LoadedOnlyWithAnAnalyticsUrlThatIsHttpsOrLoopback) {
    // The fixture's client is released first, so that the listener counts below show only what
    // loadIfConfigured adds.
    client.reset();
    auto& g = game::globals();
    g.deviceId = deviceId;
    struct Case {
        const char* url;
        bool loads;
    };
    // An empty address loads nothing, https loads for a remote host, and plain http loads only for
    // the loopback address.
    for (const Case& c :
         {Case{"", false}, Case{"http://stats.orvanti.example", false},
          Case{"ftp://stats.orvanti.example", false}, Case{"https://stats.orvanti.example/", true},
          Case{"http://127.0.0.1:9", true}}) {
        SCOPED_TRACE(c.url);
        g.settings.analyticsUrl = c.url;
        game::countly::loadIfConfigured(t.app());
        EXPECT_EQ(game::countly::client() != nullptr, c.loads);
        // The listener shows whether the client is really connected to the app's events. The last
        // two cases both load, so a count of 1 in the last one also proves that the listener
        // before it was removed.
        EXPECT_EQ(t->events().listenerCount("countlyListener"), c.loads ? 1u : 0u);
        if (c.loads) {
            // The trailing slash of the configured address is cut off, because request paths such
            // as "/i/bulk" bring their own.
            EXPECT_EQ(game::countly::client()->options().baseUrl.back() != '/', true);
        }
        // The globals own the loaded client, so releasing it there is what makes client() return
        // null again.
        g.countly.reset();
        EXPECT_EQ(game::countly::client(), nullptr);
    }
}

}  // namespace
}  // namespace countly_test
