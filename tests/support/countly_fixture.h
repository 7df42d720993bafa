/*
 * Runs the statistics client against a scripted web service, a fixed device and virtual time, and
 * provides helpers to read what it sent. SetUp prepares the globals and the web service but
 * creates no client: a test may first write a cache file, then calls load(). From there it sends
 * system or game events, advances the clock and answers requests by id. The free functions undo
 * the encoding of bodies and addresses so that a test can compare plain values.
 */
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/device/device_info.h"
#include "engine/events/event_bus.h"
#include "engine/input/events.h"
#include "engine/input/input.h"
#include "engine/net/scripted_web_requests.h"
#include "engine/testing/test_app.h"
#include "game/app/globals.h"
#include "game/utilities/countly.h"
#include "support/game_globals.h"

namespace countly_test {

using Json = nlohmann::ordered_json;
using game::countly::Countly;

inline const std::string kKey = "0123456789abcdef0123456789abcdef01234567";
inline const std::string kBase = "https://stats.orvanti.example";

// Returns the same values on each call, so the device fields in a request can be compared with
// constants.
class FakeDevice final : public engine::DeviceInfo {
  public:
    engine::DeviceReport report() const override {
        engine::DeviceReport r;
        r.os = "Linux";
        r.osVersion = "6.1";
        r.model = "Desk";
        r.screenWidth = 720;
        r.screenHeight = 1280;
        r.cpu = "x86_64";
        return r;
    }
    std::string networkStatus() const override { return "wifi"; }
};

// Decodes a form or query value.
inline std::string formDecode(const std::string& text) {
    // Turns + into a space and %XX into the byte with that hex value, so "a%20b+c" becomes "a b
    // c". Multi-byte characters come out right because each byte is decoded in turn.
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            out.push_back(' ');
        } else if (text[i] == '%' && i + 2 < text.size()) {
            // An escape cut off at the end of the text is copied as it stands: "50%" stays "50%".
            // Two characters that do not start a hex number make stoi throw.
            out.push_back(static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16)));
            i += 2;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

// The requests of a bulk send's body.
inline Json bulkRequests(const engine::WebRequest& request) {
    const std::string prefix = "requests=";
    // A body without the prefix gives a null Json, which lets a test tell another kind of request
    // from an empty list.
    if (request.body.rfind(prefix, 0) != 0) return Json();
    return Json::parse(formDecode(request.body.substr(prefix.size())));
}

// One query parameter of a URL, decoded.
inline std::string queryValue(const std::string& url, const std::string& name) {
    const auto mark = url.find('?');
    if (mark == std::string::npos) return {};
    std::string query = url.substr(mark + 1);
    size_t at = 0;
    // For "a=1&b=2" the first part ends at 3 and the next starts at 4. The last part has no &, so
    // end is clipped to the length, and at = end + 1 then ends the loop.
    while (at <= query.size()) {
        const size_t end = std::min(query.find('&', at), query.size());
        const std::string part = query.substr(at, end - at);
        const auto eq = part.find('=');
        // The name is compared in its encoded form and the first match wins. Only the first =
        // separates, so a value may contain more of them. An absent name and an empty value both
        // give an empty string.
        if (eq != std::string::npos && part.substr(0, eq) == name)
            return formDecode(part.substr(eq + 1));
        at = end + 1;
    }
    return {};
}

// The client over a scripted web service in virtual time; the documents folder survives a
// restart of the client (not of the test app).
class CountlyTest : public ::testing::Test {
  protected:
    // The globals are reset before being bound to the test app, since an earlier test may have
    // left values in them. The web service runs on the app's timers, so answers arrive only as a
    // test advances time.
    void SetUp() override {
        game::resetGlobals();
        game::testing::bindGlobalsToTestApp(t);
        game::globals().logOutput = [this](std::string_view line) { log.emplace_back(line); };
        game::globals().isDebug = true;
        game::globals().storeTable.username = "Mira";
        web = std::make_shared<engine::ScriptedWebRequests>(t->mainThread(), t->timers());
    }
    void TearDown() override {
        // The client goes first, while the globals and the test app it was built on are still in
        // place.
        client.reset();
        game::resetGlobals();
    }

    std::filesystem::path cacheFile() { return t->files().documentsDir() / "cacheTable.json"; }

    game::countly::Options options() {
        game::countly::Options o;
        o.baseUrl = kBase;
        o.appKey = kKey;
        o.deviceId = deviceId;
        o.avatarUrl = "https://avatars.orvanti.example";
        o.cacheFile = cacheFile();
        o.appVersion = "1.300";
        return o;
    }
    // Calling this again acts as a restart with the same cache file. The new client is built
    // before the old one is destroyed, so reset client first if the old one must finish before the
    // new one reads the file.
    void load() { client = std::make_unique<Countly>(t.app(), web, device, options()); }
    void system(engine::SystemEventType type) { t->input().system({type, {}}); }
    void event(const std::string& key) {
        t->events().dispatch("countlyListener", "recordEvent", {{"key", key}, {"count", 1}});
    }
    // Starts the heartbeat and answers the session's begin with 200.
    void beginSession() {
        system(engine::SystemEventType::start);
        // Ten virtual seconds give the client time to send its begin request; the 20 ms further
        // down let the answer reach it.
        t.advance(10000);
        ASSERT_TRUE(web->last("begin_session=1"));
        ASSERT_TRUE(web->respond(web->last("begin_session=1")->id, 200, R"({"result":"Success"})"));
        t.advance(20);
        ASSERT_TRUE(client->sessionBegun());
    }
    // The bulk sends so far.
    std::vector<const engine::ScriptedWebRequests::Sent*> bulks() {
        // A snapshot: requests sent later are not added, so call it again after advancing time.
        std::vector<const engine::ScriptedWebRequests::Sent*> out;
        for (const auto& s : web->sent())
            if (s.request.url.find("/i/bulk") != std::string::npos) out.push_back(&s);
        return out;
    }
    Json fileRequests() {
        // Reads what is on disk, not the client's memory. A file that is missing or not JSON makes
        // parse throw.
        std::ifstream in(cacheFile());
        return Json::parse(in)["requests"];
    }
    // Writes the text unchecked over any previous content, so a test can also plant a damaged
    // cache. Call it before load().
    void writeCache(const std::string& text) {
        std::ofstream out(cacheFile(), std::ios::binary);
        out << text;
    }

    // Declared first, so it is built before the web service that uses its thread and timers, and
    // destroyed after it.
    engine::TestApp t;
    std::string deviceId = "device-1";
    std::shared_ptr<engine::ScriptedWebRequests> web;
    std::shared_ptr<FakeDevice> device = std::make_shared<FakeDevice>();
    std::unique_ptr<Countly> client;
    std::vector<std::string> log;
};

}  // namespace countly_test
