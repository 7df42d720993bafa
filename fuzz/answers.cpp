// The client's answer parsing: the input is the body of an answer, given with status 200 to
// every request the game-server client and the analytics client send (restore, rank, machine
// configuration, leaderboard; session, bulk), and read as the analytics queue file
// (cacheTable.json) at the analytics client's start. Runs on a headless app over scripted
// web requests, frames advanced until the answers have been handled and the leaderboard
// overlay has shown what it got.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/device/device_info.h"
#include "engine/display/display.h"
#include "engine/files/paths.h"
#include "engine/net/scripted_web_requests.h"
#include "engine/testing/test_app.h"
#include "game/app/fonts.h"
#include "game/app/globals.h"
#include "game/utilities/countly.h"
#include "game/utilities/networkcalls.h"
#include "game/utilities/records.h"
#include "support.h"

using namespace game;

namespace {

constexpr const char* kDeviceId = "0f8fad5b-d9cb-469f-a165-70867728950e";

class Device final : public engine::DeviceInfo {
  public:
    engine::DeviceReport report() const override {
        engine::DeviceReport r;
        r.os = "Linux";
        r.model = "Desk";
        r.screenWidth = 720;
        r.screenHeight = 1280;
        return r;
    }
    std::string networkStatus() const override { return "wifi"; }
};

struct Client {
    engine::TestApp app{[] {
        engine::TestApp::Options options;
        options.documentsDir = fuzz::scratchDir() / "documents";
        return options;
    }()};
    std::shared_ptr<engine::ScriptedWebRequests> web =
        std::make_shared<engine::ScriptedWebRequests>(app->mainThread(), app->timers());
    std::shared_ptr<Device> device = std::make_shared<Device>();
    std::unique_ptr<networkcalls::NetworkCalls> calls;
    std::string body;

    Client() {
        Globals& g = globals();
        g.app = &app.app();
        g.documentsDirectory = app->files().documentsDir();
        g.resourceDirectory = app->files().resourceDir();
        g.fonts = fontList();
        installFontAliases(app->display().fonts());
        g.settings.gameServerUrl = "https://games.orvanti.example";
        web->setResponder([this](const engine::WebRequest&) {
            engine::ScriptedWebRequests::Reply reply;
            reply.response.status = 200;
            reply.response.body = body;
            return std::optional(reply);
        });
        calls = std::make_unique<networkcalls::NetworkCalls>(app.app(), web, device, nullptr);
    }
};

Client& client() {
    // Never destroyed: the app's threads and the globals live until the process ends.
    static Client* made = new Client;
    return *made;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Client& c = client();
    c.body.assign(reinterpret_cast<const char*>(data), size);
    Globals& g = globals();
    // Every input starts from a fresh record on the same device.
    g.storeTable = records::readPlayer(records::Json::object(), 1'700'000'000, g.random());
    g.deviceTable = records::readDevice(records::Json::object(), 1'700'000'000, kDeviceId);

    c.calls->restoreUsersData();
    c.calls->currentRank();
    c.calls->getMachineConfigs();
    c.calls->resetUpdateTime("alltime");
    c.calls->showLeaderboards("alltime", false);
    c.app.frames(3);

    const std::filesystem::path cache = c.app->files().documentsDir() / countly::kCacheFile;
    fuzz::writeFile(cache, c.body);
    countly::Options options;
    options.baseUrl = "https://stats.orvanti.example";
    options.appKey = "0123456789abcdef0123456789abcdef01234567";
    options.deviceId = kDeviceId;
    options.cacheFile = cache;
    {
        countly::Countly analytics(c.app.app(), c.web, c.device, options);
        analytics.startSession();
        c.app.frames(2);
        analytics.bulkSend();
        c.app.frames(2);
    }
    c.app.frames(1);
    return 0;
}
