/*
 * Tests web requests at three levels: the rules that refuse or encode them, a scripted service in
 * virtual time, and the curl service against a server on this computer. Answers are handed over on
 * the app's main thread as frames turn, so the tests send, run the app and then look at what came.
 * A failure arrives through the same callback with isError set, while an HTTP status such as 404
 * is an ordinary answer.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/app/app.h"
#include "engine/core/main_thread_queue.h"
#include "engine/net/curl_web_requests.h"
#include "engine/net/scripted_web_requests.h"
#include "engine/testing/test_app.h"
#include "loopback_server.h"

namespace {

using engine::WebRequest;
using engine::WebResponse;

TEST(WebRequestRules, UrlsAndHeadersThatAreRefused) {
    struct Case {
        std::string url;
        bool refused;
    };
    const Case cases[] = {
        {"https://games.example/get/v2/?a=1", false},
        {"http://127.0.0.1:8444/get/v2/", false},
        {"http://localhost/x", false},
        {"http://[::1]:80/x", false},
        {"http://games.example/get/v2/", true},  // plain HTTP off this computer
        {"http://127.evil.example/x", true},     // a name, not the loopback network
        {"file:///etc/passwd", true},
        {"ftp://127.0.0.1/x", true},
        {"https://user:pw@games.example/", true},       // credentials in the URL
        {"https://games.example/\r\nX-Evil: 1", true},  // a line break
        {"games.example/x", true},
    };
    // Plain HTTP passes for localhost and loopback addresses alone. "127.evil.example" shows that
    // comparing the first characters of the host is not enough, since a name may resolve to any
    // address.
    for (const auto& c : cases) {
        WebRequest request;
        request.url = c.url;
        EXPECT_EQ(engine::refusal(request).has_value(), c.refused) << c.url;
    }
    WebRequest header;
    header.url = "https://games.example/";
    // The line break would end this header and start a second one of the sender's choosing.
    header.headers = {{"X-Name", "value\r\nInjected: yes"}};
    EXPECT_TRUE(engine::refusal(header));
    header.headers = {{"Content-Type", "application/x-www-form-urlencoded"}};
    EXPECT_FALSE(engine::refusal(header));
    // The header was accepted just above, so this refusal comes from the method.
    header.method = "DELETE";
    EXPECT_TRUE(engine::refusal(header));
}

TEST(WebRequestRules, PercentEncodingKeepsUnreservedBytes) {
    EXPECT_EQ(engine::percentEncode("0f8fad5b-d9cb-469f-a165-70867728950e"),
              "0f8fad5b-d9cb-469f-a165-70867728950e");
    // With "&" and "=" encoded, a value cannot add a parameter of its own to a query.
    EXPECT_EQ(engine::percentEncode("a&event=deleteuser"), "a%26event%3Ddeleteuser");
    // A space becomes %20 and a real plus %2B, because form decoding reads a bare "+" as a space.
    EXPECT_EQ(engine::percentEncode("x y/+~"), "x%20y%2F%2B~");
    // Encoding works on bytes: one character of two UTF-8 bytes gives two escapes.
    EXPECT_EQ(engine::percentEncode("\xC3\xA9"), "%C3%A9");
}

// The scripted service in virtual time: answers come a frame later, time-outs run on the
// app's timers, the size limit holds.
TEST(ScriptedWebRequests, AnswersTimeOutsAndLimits) {
    engine::TestApp app;
    // Uses the app's queue and timers, so it is declared after the app and destroyed before it.
    engine::ScriptedWebRequests web(app->mainThread(), app->timers());
    std::vector<WebResponse> got;
    auto keep = [&](const WebResponse& r) { got.push_back(r); };

    WebRequest request;
    request.url = "https://games.example/a";
    web.send(request, keep);
    web.send(request, keep);
    // The limit applies to the third request, whose answer of 11 bytes below is one too long.
    request.maxAnswerBytes = 10;
    web.send(request, keep);
    ASSERT_EQ(web.open().size(), 3u);
    EXPECT_TRUE(web.respond(200, "{\"ok\":1}"));
    EXPECT_TRUE(got.empty());  // never inside the call
    EXPECT_TRUE(web.respond(web.open().back()->id, 200, std::string(11, 'x')));
    app.frames(1);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].status, 200);
    EXPECT_EQ(got[0].body, "{\"ok\":1}");
    EXPECT_TRUE(got[1].isError);  // over its limit
    EXPECT_EQ(web.inFlight(), 1u);

    // One request is still open. About 4.9 s of virtual time have passed, short of the 5 s
    // time-out; the next 200 ms go beyond it.
    app.advance(4900);
    EXPECT_EQ(got.size(), 2u);
    app.advance(200);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_TRUE(got[2].isError);
    EXPECT_EQ(got[2].errorMessage, "timed out");
    EXPECT_EQ(web.inFlight(), 0u);

    WebRequest plain;
    plain.url = "http://games.example/a";
    // A refused URL is also reported to the callback, so the sender has one place to handle
    // failures.
    web.send(plain, keep);
    app.frames(1);
    ASSERT_EQ(got.size(), 4u);
    EXPECT_TRUE(got[3].isError);
}

TEST(ScriptedWebRequests, ResponderAnswersAfterItsDelay) {
    engine::TestApp app;
    engine::ScriptedWebRequests web(app->mainThread(), app->timers());
    web.setResponder([](const WebRequest& r) -> std::optional<engine::ScriptedWebRequests::Reply> {
        // No reply leaves the request open; other URLs get a 404 after 300 ms.
        if (r.url.find("slow") != std::string::npos) return std::nullopt;
        return engine::ScriptedWebRequests::Reply{{404, false, "nope", {}}, 300};
    });
    int status = -1;
    WebRequest request;
    request.url = "https://games.example/fast";
    web.send(request, [&](const WebResponse& r) { status = r.status; });
    // 250 ms is before the delay of 300 ms ends, and the further 100 ms bring the total to 350.
    app.advance(250);
    EXPECT_EQ(status, -1);
    app.advance(100);
    EXPECT_EQ(status, 404);
    request.url = "https://games.example/slow";
    web.send(request, [](const WebResponse&) {});
    EXPECT_EQ(web.open().size(), 1u);
}

// The real service against a server on this computer.
class CurlWebRequestsTest : public ::testing::Test {
  protected:
    // Sends the requests together and turns the app's frames until each has answered or waitMs of
    // real time has passed. The result is in the order of the requests, whatever order the answers
    // come in.
    std::vector<WebResponse> run(engine::WebRequests& web, std::vector<WebRequest> requests,
                                 double waitMs = 8000) {
        // Sized beforehand, so that a callback can write straight to the slot of its own index.
        std::vector<WebResponse> got(requests.size());
        size_t done = 0;
        for (size_t i = 0; i < requests.size(); ++i)
            web.send(requests[i], [&got, &done, i](const WebResponse& r) {
                got[i] = r;
                ++done;
            });
        // The loop goes on turning while the answers are under way.
        const auto start = std::chrono::steady_clock::now();
        while (done < requests.size() && std::chrono::steady_clock::now() - start <
                                             std::chrono::milliseconds(static_cast<int>(waitMs))) {
            app.frames(1);
            // The server answers in real time, so the loop has to wait for real and not just
            // advance the app's clock.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // EXPECT, because gtest's ASSERT macros return without a value and cannot stand in a
        // function that returns one.
        EXPECT_EQ(done, requests.size());
        return got;
    }
    // A fixture member, so it outlives the services that the tests create as locals on its queue.
    engine::TestApp app;
};

TEST_F(CurlWebRequestsTest, GetAndPostWithHeadersBodyAndStatus) {
    test_net::LoopbackServer server([](const test_net::ReceivedRequest& r) {
        if (r.target == "/missing") return test_net::Answer{404, "{\"error\":\"none\"}"};
        // Echoes the request, so that the answer's body shows what reached the server.
        return test_net::Answer{200, r.method + " " + r.target + " " + r.body};
    });
    engine::CurlWebRequests web(app->mainThread());
    WebRequest get;
    get.url = server.url("/get/v2/?event=userdata&accountID=abc");
    WebRequest post;
    post.method = "POST";
    post.url = server.url("/post/v2/?event=userdata");
    post.headers = {{"Content-Type", "application/x-www-form-urlencoded"}};
    post.body = "&score=MTAwMA==&userData=e30=";
    WebRequest missing;
    missing.url = server.url("/missing");
    const auto got = run(web, {get, post, missing});
    EXPECT_FALSE(got[0].isError);
    EXPECT_EQ(got[0].status, 200);
    // The space at the end comes before the empty body of a GET.
    EXPECT_EQ(got[0].body, "GET /get/v2/?event=userdata&accountID=abc ");
    EXPECT_EQ(got[1].body, "POST /post/v2/?event=userdata &score=MTAwMA==&userData=e30=");
    EXPECT_FALSE(got[2].isError);
    EXPECT_EQ(got[2].status, 404);
    bool sawType = false;
    // The requests are sent together and may arrive in any order, so the POST is searched for. The
    // server stores header names in lower case, hence "content-type".
    for (const auto& r : server.received())
        if (r.method == "POST")
            sawType = r.headers.at("content-type") == "application/x-www-form-urlencoded";
    EXPECT_TRUE(sawType);
    EXPECT_EQ(web.inFlight(), 0u);
}

TEST_F(CurlWebRequestsTest, SilenceTimesOutAndHugeAnswersAreErrors) {
    test_net::LoopbackServer server([](const test_net::ReceivedRequest& r) {
        if (r.target == "/silent") return test_net::Answer{200, "", true};
        // 10 << 20 is 10,485,760 bytes; the request keeps its default limit, which this must
        // exceed.
        return test_net::Answer{200, std::string(10 << 20, 'x')};
    });
    engine::CurlWebRequests web(app->mainThread());
    WebRequest silent;
    silent.url = server.url("/silent");
    silent.timeoutMs = 300;  // the game's 5 s, shortened for the test
    WebRequest huge;
    huge.url = server.url("/huge");
    const int64_t framesBefore = app->frameCount();
    const auto got = run(web, {silent, huge});
    EXPECT_TRUE(got[0].isError);
    EXPECT_EQ(got[0].errorMessage, "timed out");
    EXPECT_TRUE(got[1].isError);
    EXPECT_EQ(got[1].errorMessage, "the answer is larger than the limit");
    // The part received before the limit was reached is not passed on.
    EXPECT_TRUE(got[1].body.empty());
    // Frames went on while the time-out ran.
    EXPECT_GT(app->frameCount() - framesBefore, 10);
}

TEST_F(CurlWebRequestsTest, RefusedUrlsNeverLeaveAndConnectionErrorsAreReported) {
    engine::CurlWebRequests web(app->mainThread());
    WebRequest plain;
    plain.url = "http://games.example/get/v2/";
    WebRequest closed;
    {
        // Started just to obtain a port that was free a moment ago; the end of the block shuts the
        // server down.
        test_net::LoopbackServer gone(
            [](const test_net::ReceivedRequest&) { return test_net::Answer{}; });
        closed.url = gone.url("/x");  // nobody listens there any more
    }
    const auto got = run(web, {plain, closed});
    EXPECT_TRUE(got[0].isError);
    EXPECT_EQ(got[0].errorMessage, "plain HTTP only goes to this computer");
    EXPECT_TRUE(got[1].isError);
    // No HTTP answer was received, so there is no status to report.
    EXPECT_EQ(got[1].status, 0);
}

TEST_F(CurlWebRequestsTest, TlsVerifiesTheCertificate) {
    const auto dir =
        std::filesystem::temp_directory_path() / ("orvanti-tls-" + std::to_string(::getpid()));
    // Separate directories keep the two sets of PEM files apart.
    std::filesystem::create_directories(dir / "good");
    std::filesystem::create_directories(dir / "bad");
    const auto good = test_net::makeCertificates((dir / "good").string(), true);
    const auto bad = test_net::makeCertificates((dir / "bad").string(), false);
    auto ok = [](const test_net::ReceivedRequest&) { return test_net::Answer{200, "{}"}; };
    // The servers take pointers to the certificates, which are declared first and so outlive them.
    test_net::LoopbackServer trusted(ok, &good);
    test_net::LoopbackServer untrusted(ok, &bad);

    // Trusts the CA that signed the first certificate. The second signs itself, so the TLS
    // handshake fails before any HTTP request is sent.
    engine::CurlWebRequests web(app->mainThread(), {.caFile = good.caFile});
    WebRequest toTrusted;
    toTrusted.url = trusted.url("/get/v2/");
    WebRequest toUntrusted;
    toUntrusted.url = untrusted.url("/get/v2/");
    const auto got = run(web, {toTrusted, toUntrusted});
    EXPECT_FALSE(got[0].isError) << got[0].errorMessage;
    EXPECT_EQ(got[0].status, 200);
    EXPECT_EQ(got[0].body, "{}");
    EXPECT_TRUE(got[1].isError);
    EXPECT_TRUE(untrusted.received().empty());  // nothing was sent to it

    // Without the test CA not even the first server is trusted.
    engine::CurlWebRequests systemOnly(app->mainThread());
    // The same server and certificate as before; the missing caFile is what turns success into an
    // error.
    const auto again = run(systemOnly, {toTrusted});
    EXPECT_TRUE(again[0].isError);
    std::filesystem::remove_all(dir);
}

TEST_F(CurlWebRequestsTest, AnswersAfterTheServiceWentAreDropped) {
    test_net::LoopbackServer server([](const test_net::ReceivedRequest&) {
        return test_net::Answer{200, "late"};
    });
    // Declared outside the block, so that it can still be read after the service is gone.
    bool ran = false;
    {
        engine::CurlWebRequests web(app->mainThread());
        WebRequest request;
        request.url = server.url("/x");
        web.send(request, [&ran](const WebResponse&) { ran = true; });
        // Gives the answer time to arrive while no frame runs, so the callback cannot be called
        // yet. The service is then destroyed, and the later frames must not deliver what was left
        // waiting.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    app.frames(2);
    EXPECT_FALSE(ran);
}

}  // namespace
