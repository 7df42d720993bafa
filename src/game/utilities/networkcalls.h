#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/connection.h"
#include "engine/display/geometry.h"
#include "engine/net/web_requests.h"

namespace engine {
class App;
class DeviceInfo;
class Group;
class WebView;
struct WebViewEvent;
}  // namespace engine

namespace game {

struct StartupHooks;
namespace core {
struct Services;
}

// `networkCalls` (utilities/networkcalls): the game's client of the game server. It backs the
// player record up, restores it, fetches leaderboards, the player's rank and the machine
// configuration, and opens the server's support page. Every request is sent and forgotten;
// its answer is handled whenever it comes, and an answer that fails or does not fit changes
// nothing.
namespace networkcalls {

using Json = nlohmann::ordered_json;

inline constexpr const char* kAppDisplayName = "Orvanti";
inline constexpr const char* kAppVersion = "1.300";
inline constexpr double kTimeoutMs = 5000;
inline constexpr double kLeaderboardCacheMs = 300'000;
inline constexpr size_t kMaxAnswerBytes = size_t{1} << 20;
inline constexpr size_t kRankHistoryLimit = 100;
inline constexpr const char* kCloseLink = "vorlin:close";
inline constexpr engine::RectF kSupportFrame{10, 25, 700, 900};

// The app name of the queries: form-encoded, then everything but letters, digits, '-' and '_'
// dropped and lower-cased ("Orvanti" gives "orvanti"; a '-' becomes "2d").
std::string serverAppName(std::string_view displayName);
// The debug requests' form: everything but letters and digits dropped, lower-cased.
std::string serverAppNameAlnum(std::string_view displayName);
// A tab title's timeframe: letters and digits only, lower-cased ("Daily" gives "daily").
std::string timeframeOf(std::string_view title);

// Account IDs sent to the server: 1 to 64 of [A-Za-z0-9._-]. Anything else is refused, so no
// ID can carry a query of its own.
bool validAccountId(std::string_view id);

// A rank the server reported: a whole number of at least 1, as a number or as its digits.
std::optional<int64_t> readRank(const Json& value);

// An answer body for the debug log: e-mail addresses and device IDs masked.
std::string maskForLog(std::string_view body, std::string_view ownDeviceId);

// The upload's form body (values in Base64, which stays unescaped on the wire).
struct UploadBody {
    std::string creditsText;  // the credits as decimal text
    std::string userDataJson;
    std::optional<std::pair<std::string, std::string>> daily, weekly, monthly;  // key, value
    std::optional<std::string> oldAccountId;
};
std::string uploadBody(const UploadBody& parts);

// What the support page's URL hook decides for a URL.
enum class PageUrl { close, load, browser, block };
PageUrl classifyPageUrl(std::string_view url, std::string_view serverBase);

// What the overlay `scenes/leaderboard` is given: how to fetch a timeframe again and the
// debug requests it sends by itself.
class NetworkCalls;

// Where the client gets its platform services. Empty makers use the desktop's own.
struct Platform {
    std::function<std::shared_ptr<engine::WebRequests>(engine::App&)> web;
    std::function<std::shared_ptr<engine::DeviceInfo>(engine::App&)> device;
    std::function<std::shared_ptr<engine::WebView>(engine::App&)> webView;
};

class NetworkCalls {
  public:
    NetworkCalls(engine::App& app, std::shared_ptr<engine::WebRequests> web,
                 std::shared_ptr<engine::DeviceInfo> device,
                 std::shared_ptr<engine::WebView> webView);
    ~NetworkCalls();
    NetworkCalls(const NetworkCalls&) = delete;
    NetworkCalls& operator=(const NetworkCalls&) = delete;

    void submitUsersData(bool showLeaderboard, bool showNotifications);
    void restoreUsersData();
    void showLeaderboards(const std::string& category, bool showNotifications);
    void resetUpdateTime(const std::string& category);
    void currentRank();
    void getMachineConfigs();
    void showSupportOverlay();

    // The debug requests of the leaderboards: the player's scores and deleting the player.
    // The answer comes to done (a refused device ID answers with a network error at once).
    void requestUserScores(const std::string& deviceId, engine::WebCompletion done);
    void requestDeleteUser(const std::string& deviceId, engine::WebCompletion done);

    // The machine's services, once the machine scene is up (null when it goes). Without them
    // late answers apply at once.
    void attach(core::Services* services) { services_ = services; }
    core::Services* attached() const { return services_; }

    // The network test: the simulator always has network, a device unless it says
    // "no internet".
    bool hasNetwork() const;
    std::string serverBase() const;
    const std::string& appName() const { return appName_; }
    const std::string& buildVersion() const { return buildVersion_; }
    // The device information of the support page, as JSON.
    Json deviceInformation() const;

    engine::WebRequests& web() { return *web_; }
    engine::WebView& webView() { return *webView_; }
    bool supportPageOpen() const { return pageLayer_ != nullptr; }

  private:
    struct CacheEntry {
        Json answer;
        double expiresMs = 0;
    };
    void send(std::string method, std::string target, std::string body,
              std::function<void(const engine::WebResponse&)> done,
              std::vector<std::pair<std::string, std::string>> headers = {});
    void debugBody(const char* banner, const engine::WebResponse& response) const;
    void whenAtRest(const std::string& source, std::function<void()> run);
    void openLeaderboardOverlay(const std::string& category);
    // After a failed upload: the board with the last answer kept for the timeframe, however
    // old; with none kept, as showLeaderboards.
    void showCachedLeaderboards(const std::string& category, bool showNotifications);
    void deliverLeaderboard(const std::string& category, bool showNotifications,
                            const engine::WebResponse& response);
    void applyRestore(const Json& userData);
    bool onPageUrl(const engine::WebViewEvent& event);
    void closeSupportPage();
    std::string accountQuery() const;
    bool accountUsable(const char* what) const;

    engine::App& app_;
    std::shared_ptr<engine::WebRequests> web_;
    std::shared_ptr<engine::DeviceInfo> device_;
    std::shared_ptr<engine::WebView> webView_;
    core::Services* services_ = nullptr;
    std::string appName_;
    std::string appNameAlnum_;
    std::string buildVersion_;
    std::map<std::string, CacheEntry> cache_;
    std::shared_ptr<engine::Group> pageLayer_;
    engine::Connection pageBackKey_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

// Start-up's hooks of the client: loadNetworkCalls makes it (platform services from the
// makers), the others call it.
void installHooks(StartupHooks& hooks, Platform platform = {});

// The machine feature: the rank every 21 spins, late answers at rest, overlays through the
// machine's overlay service.
void install(engine::App& app, core::Services& services);

// The client made by loadNetworkCalls, or null.
NetworkCalls* client();

}  // namespace networkcalls

}  // namespace game
