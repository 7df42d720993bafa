#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "engine/core/connection.h"
#include "engine/events/event_bus.h"
#include "engine/time/timers.h"

namespace engine {
class App;
class DeviceInfo;
class WebRequests;
struct SystemEvent;
}  // namespace engine

// `utilities/countly`: the client of the analytics server (the Countly protocol). It begins a
// session with the device's metrics, keeps it alive with a heartbeat, sends user details,
// queues events in cacheTable.json and sends them in bulk, joins an old device identity to the
// current one and reports crashes. Everyone else talks to it through "countlyListener".
namespace game::countly {

using Json = nlohmann::ordered_json;

inline constexpr const char* kCacheFile = "cacheTable.json";
inline constexpr double kHeartbeatMs = 10000;
inline constexpr int kHeartbeatSeconds = 10;
inline constexpr double kRequestTimeoutMs = 10000;
inline constexpr double kBulkTimeoutMs = 30000;
inline constexpr size_t kBulkBatch = 100;
inline constexpr double kSessionWaitMs = 5000;
inline constexpr double kFirstRetryMs = 1000;
inline constexpr double kRetryStepMs = 500;
inline constexpr double kMaxRetryMs = 10000;
// Bounds of the queue: a cache file over this size is not read, and the oldest requests go
// once the queue holds this many, so a device that never reaches the server cannot fill its
// disk or stall its frames on saving.
inline constexpr uintmax_t kMaxCacheBytes = uintmax_t{4} << 20;
inline constexpr size_t kMaxQueued = 1000;
inline constexpr size_t kMaxEventBytes = 4096;
inline constexpr size_t kMaxCrashTextBytes = 4000;

struct Options {
    std::string baseUrl;    // the analytics base URL: https, or http to a loopback host
    std::string appKey;     // 40 lower-case hex digits
    std::string deviceId;   // this device's identity
    std::string avatarUrl;  // base of the players' picture links; empty: no link
    std::filesystem::path cacheFile;
    std::string appVersion = "-1";
    bool simulator = false;  // the desktop simulator: names prefixed, no crash handlers
};

// The crash report object of an error (the masked message and trace included).
struct CrashInput {
    std::string message;
    std::string stack;
    int64_t runSeconds = 0;
    bool background = false;
};

// Removes what no analytics request may carry: e-mail addresses and secret settings values.
// Long texts are cut.
std::string maskCrashText(std::string_view text);

class Countly {
  public:
    Countly(engine::App& app, std::shared_ptr<engine::WebRequests> web,
            std::shared_ptr<engine::DeviceInfo> device, Options options);
    ~Countly();
    Countly(const Countly&) = delete;
    Countly& operator=(const Countly&) = delete;

    // The "countlyListener" handler.
    engine::AppEventAnswer handle(const engine::AppEvent& event);

    void recordEvent(const Json& params);
    void startSession(std::function<void()> done = {});
    void bulkSend();
    void updateUser();
    void setUserData(const Json& params);
    void recordCustomUserParam(const Json& params);
    void switchUser(std::function<void()> done);
    // A handled error: sent as a crash report at once; the answer is not read.
    void reportCrash(const std::string& message, const std::string& stack);
    // A fatal error: the report goes into the queue and the file is written before the
    // process ends; a later run sends it. Touches neither the app nor the network.
    void queueFatalError(const std::string& message, const std::string& stack) noexcept;

    const Json& cache() const { return cache_; }
    size_t queued() const;
    bool sessionBegun() const { return sessionBegun_; }
    bool heartbeatRunning() const { return heartbeat_.pending(); }
    bool inBackground() const { return background_; }
    double retryWaitMs() const { return retryWaitMs_; }
    const Options& options() const { return options_; }

    // The metrics and crash objects, as sent.
    Json metrics() const;
    Json crashReport(const CrashInput& input) const;

  private:
    void onSystemEvent(const engine::SystemEvent& event);
    void heartbeat();
    void sendGet(const std::string& query, std::function<void(bool ok)> done);
    void whenSession(std::function<void()> send);
    void sendUserDetails(const Json& details);
    Json& listOf(const std::string& identity);
    void append(const std::string& identity, Json request);
    void save();
    void load();
    std::string identityQuery() const;
    double runMs() const;

    engine::App& app_;
    std::shared_ptr<engine::WebRequests> web_;
    std::shared_ptr<engine::DeviceInfo> device_;
    Options options_;
    Json cache_;
    bool sessionBegun_ = false;
    bool starting_ = false;
    bool retryWaiting_ = false;
    bool bulkInFlight_ = false;
    bool bulkAgain_ = false;
    bool background_ = false;
    int beats_ = 0;
    double retryWaitMs_ = kFirstRetryMs;
    double startMs_ = 0;
    std::chrono::steady_clock::time_point startedAt_ = std::chrono::steady_clock::now();
    engine::TimerHandle heartbeat_;
    engine::Connection listener_;
    engine::Connection system_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

// Loads the client when the analytics base URL setting is set (never otherwise), with the
// desktop's web requests and device information, and registers for fatal errors outside the
// simulator. Kept in the globals until shutdown.
void loadIfConfigured(engine::App& app);

// Writes a fatal error into the loaded client's queue (the top-level error handler).
void recordFatalError(const std::string& message, const std::string& stack = {}) noexcept;

// Fatal signals (segmentation fault, abort, ...) write a crash report into the queue of the
// client given, then end the process as the signal would. Null removes the handlers.
void installFatalHandlers(Countly* client);

// The client loaded by loadIfConfigured, or null.
Countly* client();

}  // namespace game::countly
