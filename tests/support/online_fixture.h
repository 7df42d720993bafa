/*
 * Extends the machine test with the game-server client, whose network, device report and browser
 * are replaced by objects the test controls. startOnline() adds a feature that writes the server
 * address and device id into the globals, installs the hooks, loads the server part and then
 * installs the client into the scene. The fields are read while that feature or its factories run,
 * so a test sets serverUrl, deviceId and realWeb before calling startOnline(). Afterwards it works
 * through web, webView and opened, and reads results off the stage.
 */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/device/device_info.h"
#include "engine/display/group.h"
#include "engine/display/text.h"
#include "engine/net/curl_web_requests.h"
#include "engine/net/scripted_web_requests.h"
#include "engine/webview/web_view.h"
#include "game/scenes/leaderboard.h"
#include "game/utilities/networkcalls.h"
#include "support/machine_scene.h"

namespace online_test {

using game::core::testing::MachineOptions;
using Json = nlohmann::ordered_json;

// A device that says what the test wants about its network.
class FakeDevice final : public engine::DeviceInfo {
  public:
    // Read afresh by each query, so a test can change it in mid-run and the next query sees it.
    std::string status = "wifi";
    engine::DeviceReport report() const override {
        engine::DeviceReport r;
        r.os = "Linux";
        r.networkStatus = status;
        return r;
    }
    std::string networkStatus() const override { return status; }
};

// The machine with the game-server client loaded over a scripted web service.
class OnlineTest : public game::core::testing::MachineTest {
  protected:
    void startOnline(MachineOptions options = {}) {
        // Placed ahead of the test's own features. start() then puts its two in front, giving
        // minigames, celebrations, this one, then the test's.
        options.features.insert(
            options.features.begin(), [this](engine::App& app, game::core::Services& services) {
                game::Globals& g = game::globals();
                g.settings.gameServerUrl = serverUrl;
                // Written here and not before start(), which replaces the whole device record.
                g.deviceTable.deviceID = deviceId;
                game::networkcalls::Platform platform;
                platform.web = [this](engine::App& a) -> std::shared_ptr<engine::WebRequests> {
                    // With realWeb set, web stays null, so only scripted tests may use it.
                    if (realWeb) return std::make_shared<engine::CurlWebRequests>(a.mainThread());
                    web = std::make_shared<engine::ScriptedWebRequests>(a.mainThread(), a.timers());
                    return web;
                };
                platform.device = [this](engine::App&) { return fakeDevice; };
                platform.webView = [this](engine::App& a) {
                    webView = std::make_shared<engine::DesktopWebView>(
                        a, game::networkcalls::kCloseLink, [this](const std::string& url) {
                            // The address is noted even when browserWorks is false, so a failed
                            // opening can be checked too.
                            opened.push_back(url);
                            return browserWorks;
                        });
                    return webView;
                };
                // Comes before load(), which is reached through these same hooks.
                game::networkcalls::installHooks(g.hooks, platform);
                g.hooks.server().load(app);
                game::networkcalls::install(app, services);
            });
        start(options);
    }

    void TearDown() override {
        // The client goes before the base TearDown destroys the app, whose main thread its web
        // requests were built on.
        game::globals().networkCalls.reset();
        MachineTest::TearDown();
    }

    game::networkcalls::NetworkCalls& calls() { return *game::networkcalls::client(); }
    engine::SceneVariables& vars() { return app()->scenes().variables(); }

    // Every text on the stage (toasts included).
    std::vector<std::string> texts() {
        std::vector<std::string> out;
        collect(app()->display().stage(), out);
        return out;
    }
    bool showing(const std::string& text) {
        for (const auto& t : texts())
            if (t == text) return true;
        return false;
    }
    game::scenes::LeaderboardScene* board() {
        return dynamic_cast<game::scenes::LeaderboardScene*>(app()->scenes().overlay());
    }
    // The form values of an upload body.
    static std::string formValue(const std::string& body, const std::string& name) {
        // The leading & keeps "id" from matching inside "deviceid", so a field is found only when
        // & stands before it.
        const std::string key = "&" + name + "=";
        const size_t at = body.find(key);
        if (at == std::string::npos) return "<absent>";
        const size_t start = at + key.size();
        // In "&a=1&b=2", a starts at 3 and ends at the & at 4, giving "1". For b no & follows, and
        // the huge count that results makes substr run to the end, giving "2". Values come back
        // still encoded, and an empty one is "", unlike "<absent>".
        return body.substr(start, body.find('&', start) - start);
    }

    std::string deviceId = "0f8fad5b-d9cb-469f-a165-70867728950e";
    std::string serverUrl = "https://games.example";
    bool realWeb = false;  // the real web requests instead of the scripted ones
    std::shared_ptr<engine::ScriptedWebRequests> web;
    std::shared_ptr<FakeDevice> fakeDevice = std::make_shared<FakeDevice>();
    std::shared_ptr<engine::DesktopWebView> webView;
    std::vector<std::string> opened;
    bool browserWorks = true;

  private:
    static void collect(const engine::Group& group, std::vector<std::string>& out) {
        for (const auto& child : group.children()) {
            // Skipping a removed group skips everything below it as well.
            if (child->isRemoved()) continue;
            if (auto text = std::dynamic_pointer_cast<engine::Text>(child))
                out.push_back(text->text());
            else if (child->isGroup())
                collect(static_cast<const engine::Group&>(*child), out);
        }
    }
};

}  // namespace online_test
