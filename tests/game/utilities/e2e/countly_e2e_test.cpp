// The analytics client against a real orvanti-server's analytics sink on this computer: a
// session begins, events arrive, a failed send keeps them, and a crash report written by a
// forced fatal error arrives with the next run.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <thread>

#include "engine/net/curl_web_requests.h"
#include "engine/net/scripted_web_requests.h"
#include "support/countly_fixture.h"
#include "support/server_process.h"

namespace countly_e2e {
namespace {

using countly_test::bulkRequests;
using countly_test::formDecode;
using countly_test::Json;
using game::countly::Countly;

// Both runs of the crash test use this one identity, so the second run finds the queue the first
// one left under it.
const std::string kDevice = "e2e-analytics-1";

// Each test has a server process of its own. The client documents lie in the server's directory
// and outlast a single app, so startApp() can be called again for a second run on the same cache
// file.
class AnalyticsEndToEnd : public ::testing::Test {
  protected:
    void SetUp() override {
        // A missing server binary skips the test instead of failing it. TearDown still runs then,
        // with the pointers empty, and resetting those does nothing.
        if (!online_e2e::ServerProcess::available())
            GTEST_SKIP() << "orvanti-server is not built; build the target orvanti-server";
        // The test controls are needed by received(), which reads the server's request log, and by
        // the call that orders a failing answer.
        server = std::make_unique<online_e2e::ServerProcess>(
            std::vector<std::string>{"--test-controls"});
        ASSERT_TRUE(server->running());
        documents = server->dir() / "client-documents";
        std::filesystem::create_directories(documents);
    }
    // Users go before what they use: the client holds on to the app, the globals are bound to it,
    // and the server stays up until nobody can call it.
    void TearDown() override {
        client.reset();
        app.reset();
        game::resetGlobals();
        server.reset();
    }

    // Begins a new run: the globals are cleared and bound to a new app, while the documents
    // directory stays the same.
    void startApp() {
        game::resetGlobals();
        engine::TestApp::Options options;
        options.documentsDir = documents;
        app = std::make_unique<engine::TestApp>(options);
        game::testing::bindGlobalsToTestApp(*app);
        game::globals().logOutput = [](std::string_view) {};
        game::globals().storeTable.username = "Mira";
    }
    game::countly::Options options() {
        game::countly::Options o;
        o.baseUrl = server->url();
        o.appKey = countly_test::kKey;
        o.deviceId = kDevice;
        o.cacheFile = documents / "cacheTable.json";
        return o;
    }
    // Waits in real time, because the server is a real process. Each turn runs one frame, so that
    // finished requests can call back on the main thread, and then sleeps for 2 ms. The condition
    // is tried once more after the deadline, in case it came true during the last sleep.
    bool waitFor(const std::function<bool()>& pred, double seconds = 8) {
        const auto until = std::chrono::steady_clock::now() +
                           std::chrono::milliseconds(static_cast<int>(seconds * 1000));
        while (std::chrono::steady_clock::now() < until) {
            app->frames(1);
            if (pred()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return pred();
    }
    // What the server received, from its test controls.
    Json received() {
        Json log;
        bool done = false;
        engine::WebRequest request;
        request.url = server->url() + "/test/requests";
        web->send(request, [&](const engine::WebResponse& r) {
            log = Json::parse(r.body, nullptr, false);
            done = true;
        });
        EXPECT_TRUE(waitFor([&] { return done; }));
        return log.is_object() ? log["requests"] : Json::array();
    }
    // Returns only when the server has answered, so an order given this way is in force before the
    // caller's next request.
    void post(const std::string& path, const Json& body) {
        bool done = false;
        engine::WebRequest request;
        request.method = "POST";
        request.url = server->url() + path;
        request.body = body.dump();
        web->send(request, [&](const engine::WebResponse&) { done = true; });
        ASSERT_TRUE(waitFor([&] { return done; }));
    }
    // The queued requests the sink took in bulk, decoded.
    std::vector<Json> bulkItems() {
        std::vector<Json> items;
        for (const auto& r : received()) {
            if (r["path"] != "/i/bulk" || r["status"] != 200) continue;
            engine::WebRequest sent;
            sent.body = r["body"].get<std::string>();
            for (const auto& item : bulkRequests(sent)) items.push_back(item);
        }
        return items;
    }
    void beginSession() {
        app->app().input().system({engine::SystemEventType::start, {}});
        // Virtual time brings the first heartbeat, which sends the begin request; the answer comes
        // over the network and is waited for in real time.
        app->advance(10000);
        ASSERT_TRUE(waitFor([&] { return client->sessionBegun(); }));
    }

    std::unique_ptr<online_e2e::ServerProcess> server;
    std::filesystem::path documents;
    std::unique_ptr<engine::TestApp> app;
    std::shared_ptr<engine::CurlWebRequests> web;
    std::unique_ptr<Countly> client;
};

TEST_F(AnalyticsEndToEnd, ASessionBeginsEventsArriveAndAFailedSendKeepsThem) {
    startApp();
    web = std::make_shared<engine::CurlWebRequests>(app->app().mainThread());
    client = std::make_unique<Countly>(app->app(), web,
                                       std::make_shared<countly_test::FakeDevice>(), options());
    beginSession();
    // Requires the server's own record of a begin request answered with 200, not just the client's
    // belief that the session has begun.
    bool begun = false;
    for (const auto& r : received())
        if (r["path"] == "/i" &&
            r["target"].get<std::string>().find("begin_session=1") != std::string::npos)
            begun = r["status"] == 200;
    EXPECT_TRUE(begun);

    // The sink answers 500 once: the events stay queued, and the next send delivers them.
    app->app().events().dispatch("countlyListener", "recordEvent",
                                 {{"key", "Ads:_ALL"},
                                  {"count", 1},
                                  {"segmentation", {{"errors", "Appodeal(video) - No fill"}}}});
    app->app().events().dispatch("countlyListener", "recordEvent",
                                 {{"key", "NotificationTapped"}, {"count", 1}});
    // Ordered after both events are queued and directly before the send, so that the bulk is the
    // request that receives the 500.
    post("/test/next", {{"status", 500}});
    client->bulkSend();
    // A failed send leaves the queue unchanged, so the queue cannot tell when the answer is in.
    // The test waits for the number of open requests to reach 0 instead.
    ASSERT_TRUE(waitFor([&] { return web->inFlight() == 0; }));
    EXPECT_EQ(client->queued(), 2u);
    // The refused bulk is in the server's log with status 500, and bulkItems() leaves it out.
    EXPECT_TRUE(bulkItems().empty());

    client->bulkSend();
    ASSERT_TRUE(waitFor([&] { return client->queued() == 0; }));
    // The same two events arrive once and in the order they were recorded.
    const auto items = bulkItems();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0]["events"][0]["key"], "Ads:_ALL");
    EXPECT_EQ(items[1]["events"][0]["key"], "NotificationTapped");
    EXPECT_EQ(items[0]["device_id"], kDevice);
}

// The first block runs in a child process that dies from the signal, so nothing it does in memory
// reaches this one; only the cache file is left. Its web service is scripted, so the dying run
// sends nothing to the server. The parent then starts an app over the same documents and delivers
// the report.
TEST_F(AnalyticsEndToEnd, ACrashReportArrivesAfterAForcedFatalError) {
    // The run that dies: its fatal-signal handler writes the report into the queue.
    EXPECT_EXIT(
        {
            startApp();
            auto scripted = std::make_shared<engine::ScriptedWebRequests>(app->app().mainThread(),
                                                                          app->app().timers());
            Countly dying(app->app(), scripted, std::make_shared<countly_test::FakeDevice>(),
                          options());
            game::countly::installFatalHandlers(&dying);
            std::raise(SIGSEGV);
        },
        ::testing::KilledBySignal(SIGSEGV), "");

    // The next run sends it.
    startApp();
    web = std::make_shared<engine::CurlWebRequests>(app->app().mainThread());
    client = std::make_unique<Countly>(app->app(), web,
                                       std::make_shared<countly_test::FakeDevice>(), options());
    // Checked before any session or send: the new client has taken the report from the file as it
    // was created.
    ASSERT_EQ(client->queued(), 1u) << "the crash was written before the process ended";
    beginSession();
    // No bulk send is called here. Beginning the session is enough to send what an earlier run
    // left behind.
    ASSERT_TRUE(waitFor([&] { return client->queued() == 0; }));
    const auto items = bulkItems();
    ASSERT_EQ(items.size(), 1u);
    const Json crash = Json::parse(items[0]["crash"].get<std::string>());
    // The signal handler names the report after the signal, which tells it from one made by an
    // ordinary error.
    EXPECT_NE(crash["_name"].get<std::string>().find("fatal signal"), std::string::npos);
    EXPECT_EQ(crash["_os"], "Linux");
}

}  // namespace
}  // namespace countly_e2e
