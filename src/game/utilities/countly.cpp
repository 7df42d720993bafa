/*
 * Collects analytics requests in a JSON cache on disk, one list per device identity, and delivers
 * them to the analytics server. App events enter through handle(): recorded events are queued,
 * while user details go out as single GET requests once a session has begun. System events drive a
 * heartbeat that begins the session, reports its duration and regularly triggers bulkSend(), which
 * empties the queue batch by batch. Requests leave the cache only after the server has confirmed
 * them, so a failed send loses nothing. Fatal errors are written to the same cache and travel with
 * a later bulk send.
 */
#include "game/utilities/countly.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstring>
#include <regex>
#include <system_error>

#include "engine/app/app.h"
#include "engine/core/clock.h"
#include "engine/device/device_info.h"
#include "engine/files/files.h"
#include "engine/input/input.h"
#include "engine/net/curl_web_requests.h"
#include "engine/net/web_requests.h"
#include "engine/scenes/scene_manager.h"
#include "game/app/globals.h"
#include "game/app/scene_keys.h"
#include "game/utilities/developer_log.h"
#include "game/utilities/text.h"

namespace game::countly {

namespace {

constexpr const char* kAppVersion = "1.300";

// Reads a member as text: strings as they are, numbers in their JSON form (5 becomes "5").
// Anything else, or a missing member, gives an empty string, which callers treat as absent.
std::string text(const Json& params, const char* key) {
    if (!params.is_object()) return {};
    const auto it = params.find(key);
    if (it == params.end()) return {};
    if (it->is_string()) return it->get<std::string>();
    if (it->is_number()) return it->dump();
    return {};
}

// A queued request is usable only with a non-empty device_id. Checked when the cache is loaded and
// again before a batch is built.
bool isRequest(const Json& request) {
    if (!request.is_object()) return false;
    const auto id = request.find("device_id");
    return id != request.end() && id->is_string() && !id->get<std::string>().empty();
}

bool ok200(const engine::WebResponse& r) {
    return !r.isError && r.status == 200;
}

bool isSuccessBody(const std::string& body) {
    const auto parsed = engine::parseJson(body);
    // The whole body must equal this object. A reply with a further member counts as a failure,
    // and the batch stays queued.
    return parsed && *parsed == Json{{"result", "Success"}};
}

// Only the members an event may have, each of its own kind.
Json eventObject(const Json& params) {
    Json event = Json::object();
    if (!params.is_object()) return event;
    if (const auto k = params.find("key"); k != params.end() && k->is_string()) event["key"] = *k;
    for (const char* member : {"count", "sum"})
        if (const auto v = params.find(member); v != params.end() && v->is_number())
            event[member] = *v;
    if (const auto s = params.find("segmentation"); s != params.end() && s->is_object()) {
        Json segmentation = Json::object();
        // Only flat values pass; nested objects, arrays and nulls are left out of the
        // segmentation.
        for (const auto& [name, value] : s->items())
            if (value.is_string() || value.is_number() || value.is_boolean())
                segmentation[name] = value;
        event["segmentation"] = std::move(segmentation);
    }
    // Callers pass "duration", but the queued event carries it as "dur".
    if (const auto d = params.find("duration"); d != params.end() && d->is_number())
        event["dur"] = *d;
    return event;
}

constexpr int kFatalSignals[] = {SIGSEGV, SIGABRT, SIGFPE, SIGILL, SIGBUS};
// A signal handler receives nothing but the signal number, so the client must be reachable from
// here. The destructor clears it, so it does not outlive its object.
Countly* fatalClient = nullptr;
// Set once the first fatal signal is being reported. If reporting raises another one, the handler
// skips the report and lets the process end instead of looping.
volatile std::sig_atomic_t inFatal = 0;

}  // namespace

// Masks before cutting: a cut made first could split an address or a secret so that its remainder
// no longer matches a pattern. The limit counts bytes of the masked text.
std::string maskCrashText(std::string_view input) {
    static const std::regex email(R"([A-Za-z0-9._%+\-]+@[A-Za-z0-9.\-]+\.[A-Za-z]{2,})");
    std::string masked = std::regex_replace(std::string(input), email, "***");
    masked = utility::maskSecrets(std::move(masked));
    if (masked.size() > kMaxCrashTextBytes) masked.resize(kMaxCrashTextBytes);
    return masked;
}

// The cache is loaded before the listeners are registered, because load() replaces cache_ and
// would discard anything queued earlier.
Countly::Countly(engine::App& app, std::shared_ptr<engine::WebRequests> web,
                 std::shared_ptr<engine::DeviceInfo> device, Options options)
    : app_(app), web_(std::move(web)), device_(std::move(device)), options_(std::move(options)) {
    startMs_ = app_.clock().nowMs();
    load();
    listener_ = app_.events().addListener(
        "countlyListener", [this](const engine::AppEvent& event) { return handle(event); });
    system_ = app_.input().addSystemListener(
        [this](const engine::SystemEvent& event) { onSystemEvent(event); });
}

Countly::~Countly() {
    heartbeat_.cancel();
    // Handlers are reset only if they still point to this object; a client installed later keeps
    // its own.
    if (fatalClient == this) installFatalHandlers(nullptr);
}

// --- the cache -------------------------------------------------------------------------------

void Countly::load() {
    // Starting from a valid empty queue lets each early return below leave cache_ usable: the
    // other methods index "requests" without checking for it.
    cache_ = Json{{"requests", Json::object()}};
    const auto& path = options_.cacheFile;
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return;
    // The size is checked before parsing, so an oversized file is never read into memory. A size
    // that cannot be determined is handled the same way.
    const uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec || size > kMaxCacheBytes) {
        utility::print(
            "countly: cacheTable.json is too large to read; starting with an empty queue");
        return;
    }
    const auto parsed = engine::readJsonFile(path);
    if (!parsed || !parsed->is_object()) {
        utility::print("countly: cacheTable.json is not readable; starting with an empty queue");
        return;
    }
    const auto requests = parsed->find("requests");
    if (requests == parsed->end() || !requests->is_object()) return;
    size_t kept = 0, dropped = 0;
    for (const auto& [identity, list] : requests->items()) {
        if (!list.is_array()) {
            ++dropped;
            continue;
        }
        Json& mine = cache_["requests"][identity];
        mine = Json::array();
        for (const auto& request : list) {
            // The bound covers all identities together: once kMaxQueued requests are kept, the
            // remaining ones in the file are counted as dropped.
            if (kept >= kMaxQueued || !isRequest(request)) {
                ++dropped;
                continue;
            }
            mine.push_back(request);
            ++kept;
        }
    }
    if (dropped > 0) utility::print("countly: left out", dropped, "unreadable queued requests");
}

// Writes the complete cache each time. A failed write is only logged; the queue in memory stays
// and goes out with the next save.
void Countly::save() {
    if (!engine::writeJsonFile(options_.cacheFile, cache_, -1))
        utility::print("countly: could not write cacheTable.json");
}

size_t Countly::queued() const {
    size_t n = 0;
    for (const auto& [identity, list] : cache_["requests"].items()) n += list.size();
    return n;
}

// Creates the list if it is missing or not an array, so callers can append to the result at once.
// The reference points into cache_ and ends when that identity is erased.
Json& Countly::listOf(const std::string& identity) {
    Json& requests = cache_["requests"];
    if (!requests.contains(identity) || !requests[identity].is_array())
        requests[identity] = Json::array();
    return requests[identity];
}

void Countly::append(const std::string& identity, Json request) {
    listOf(identity).push_back(std::move(request));
    // Over the bound the oldest requests go first, whoever they belong to.
    while (queued() > kMaxQueued) {
        // Each pass removes one request from the front of the first non-empty list, in the order
        // the object iterates, and then the total is counted again.
        for (auto& [id, list] : cache_["requests"].items()) {
            if (!list.empty()) {
                list.erase(list.begin());
                break;
            }
        }
    }
    save();
}

// --- requests --------------------------------------------------------------------------------

std::string Countly::identityQuery() const {
    return "/i?app_key=" + engine::percentEncode(options_.appKey) +
           "&device_id=" + engine::percentEncode(options_.deviceId);
}

double Countly::runMs() const {
    return app_.clock().nowMs() - startMs_;
}

// Sends a GET and reports whether it came back without error and with status 200. The alive check
// happens here, before done is called, which is why callers can pass callbacks that capture a
// plain this. An empty done means nobody waits for the result.
void Countly::sendGet(const std::string& query, std::function<void(bool ok)> done) {
    engine::WebRequest request;
    request.method = "GET";
    request.url = options_.baseUrl + query;
    request.timeoutMs = kRequestTimeoutMs;
    std::weak_ptr<int> alive = alive_;
    web_->send(std::move(request), [alive, done = std::move(done)](const engine::WebResponse& r) {
        if (alive.expired() || !done) return;
        done(ok200(r));
    });
}

// Works without a device too: the report is then a default one. The resolution stays empty unless
// both sides are positive, and a missing app version is sent as "-1".
Json Countly::metrics() const {
    const engine::DeviceReport report = device_ ? device_->report() : engine::DeviceReport{};
    const std::string resolution =
        report.screenWidth > 0 && report.screenHeight > 0
            ? std::to_string(report.screenWidth) + "x" + std::to_string(report.screenHeight)
            : std::string();
    return Json{{"_os", report.os},
                {"_os_version", report.osVersion},
                {"_device", report.model},
                {"_resolution", resolution},
                {"_app_version", options_.appVersion.empty() ? "-1" : options_.appVersion}};
}

Json Countly::crashReport(const CrashInput& input) const {
    const engine::DeviceReport report = device_ ? device_->report() : engine::DeviceReport{};
    Json crash = metrics();
    crash["_cpu"] = report.cpu;
    crash["_opengl"] = report.graphicsDriver;
    // Kilobytes become megabytes by a factor of 1000: 2048000 gives 2048.0. Values the device does
    // not report are sent as 0.
    crash["_ram_current"] = report.memoryKilobytes ? *report.memoryKilobytes / 1000.0 : 0.0;
    crash["_disk_total"] = report.diskTotalBytes ? *report.diskTotalBytes : 0;
    crash["_disk_current"] = report.diskFreeBytes ? *report.diskFreeBytes : 0;
    const std::string message = maskCrashText(input.message);
    crash["_name"] = message;
    // Joined before masking, so the byte limit applies to message and stack together and the end
    // of the stack is cut first.
    crash["_error"] = maskCrashText(input.message + input.stack);
    crash["_run"] = input.runSeconds;
    // Without a device object the app counts as online.
    crash["_online"] = !device_ || device_->networkStatus() != engine::DeviceInfo::kNoInternet;
    crash["_background"] = input.background;
    crash["_bat"] = -1;  // the desktop reports no battery
    return crash;
}

// An avatar whose text is 7 gives base + "/old/7.png". Without a base URL the link stays empty.
std::string pictureLink(const std::string& base) {
    if (base.empty()) return {};
    return base + "/old/" + utility::logText(globals().storeTable.avatar) + ".png";
}

// --- session ---------------------------------------------------------------------------------

void Countly::startSession(std::function<void()> done) {
    // Refuses while a begin request is under way as well as after one has succeeded, so two
    // callers cannot open two sessions.
    if (globals().isExiting || sessionBegun_ || starting_) return;
    const std::string name = globals().storeTable.username;
    const Json details{
        {"name", name}, {"username", name}, {"picture", pictureLink(options_.avatarUrl)}};
    starting_ = true;
    sendGet(identityQuery() +
                "&begin_session=1&token_session=1&metrics=" + utility::escape(metrics().dump()) +
                "&user_details=" + utility::escape(details.dump()),
            [this, done = std::move(done)](bool ok) mutable {
                starting_ = false;
                if (!ok) {
                    // After a failure the whole call is repeated with the same done. The wait
                    // grows by kRetryStepMs per attempt up to kMaxRetryMs, and retryWaiting_ keeps
                    // the heartbeat from starting another attempt meanwhile.
                    retryWaiting_ = true;
                    std::weak_ptr<int> alive = alive_;
                    app_.timers().after(retryWaitMs_, [this, alive, done = std::move(done)] {
                        if (alive.expired()) return;
                        retryWaiting_ = false;
                        retryWaitMs_ = std::min(retryWaitMs_ + kRetryStepMs, kMaxRetryMs);
                        startSession(done);
                    });
                    return;
                }
                // Must be set before bulkSend(), which returns at once without a session.
                sessionBegun_ = true;
                bulkSend();
                if (done) done();
            });
}

void Countly::heartbeat() {
    if (globals().isExiting) return;
    // A beat without a session only tries to begin one; it reports no duration.
    if (!sessionBegun_) {
        if (!starting_ && !retryWaiting_) startSession();
        return;
    }
    sendGet(identityQuery() + "&session_duration=" + std::to_string(kHeartbeatSeconds),
            [this](bool ok) {
                if (!ok) return;
                // Only successful beats count, and every second one flushes the queue.
                if (++beats_ >= 2) {
                    beats_ = 0;
                    bulkSend();
                }
            });
}

void Countly::onSystemEvent(const engine::SystemEvent& event) {
    using engine::SystemEventType;
    const double now = app_.clock().nowMs();
    switch (event.type) {
        case SystemEventType::start:
        case SystemEventType::open:
        case SystemEventType::resume:
            background_ = false;
            // The first of these events creates the timer; later ones resume it after a suspend
            // instead of adding a second heartbeat.
            if (!heartbeat_.pending()) {
                std::weak_ptr<int> alive = alive_;
                heartbeat_ = app_.timers().every(kHeartbeatMs, 0, [this, alive](int) {
                    if (!alive.expired()) heartbeat();
                });
            } else {
                heartbeat_.resume(now);
            }
            break;
        case SystemEventType::suspend:
            background_ = true;
            if (heartbeat_.pending()) heartbeat_.pause(now);
            break;
        case SystemEventType::exit:
            // The handle doubles as a flag: clearing it means a second exit event adds no second
            // end_session.
            if (heartbeat_) {
                heartbeat_.cancel();
                heartbeat_ = {};
                // The end of the session is saved to the cache, not sent, so it does not depend on
                // a reply arriving while the app shuts down.
                append(options_.deviceId,
                       Json{{"device_id", options_.deviceId},
                            {"end_session", 1},
                            {"timestamp", std::to_string(globals().wallClock().nowSeconds())}});
            }
            break;
    }
}

// --- bulk ------------------------------------------------------------------------------------

void Countly::bulkSend() {
    // Sends one batch for one identity. A confirmed batch is removed and the next call follows
    // from the reply, until the queue is empty or a send fails.
    if (globals().isExiting || !sessionBegun_) return;
    // One bulk send at a time: a second one would send the same requests again.
    if (bulkInFlight_) {
        // The wish is remembered, and the reply handler starts the next send if this one succeeds.
        bulkAgain_ = true;
        return;
    }
    listOf(options_.deviceId);
    Json& requests = cache_["requests"];

    // Empty lists go; the first identity with requests is sent.
    std::string identity;
    bool changed = false;
    while (!requests.empty()) {
        auto first = requests.begin();
        if (first->is_array() && !first->empty()) {
            identity = first.key();
            break;
        }
        requests.erase(first);
        changed = true;
    }
    if (identity.empty()) {
        if (changed) save();
        return;
    }
    Json& list = requests[identity];
    // Requests that no server could take (no identity) would block the queue for ever.
    const auto before = list.size();
    list.erase(
        std::remove_if(list.begin(), list.end(), [](const Json& r) { return !isRequest(r); }),
        list.end());
    if (list.size() != before) {
        utility::print("countly: dropped", before - list.size(),
                       "queued requests without identity");
        changed = true;
    }
    if (changed) save();
    if (list.empty()) {
        // This list is now empty, so the next call erases it and moves on. Each such round clears
        // one list of unusable requests, so the recursion ends.
        bulkSend();
        return;
    }

    const size_t count = std::min(list.size(), kBulkBatch);
    Json batch = Json::array();
    // The requests are copied and the originals stay in the saved queue until the server confirms
    // them.
    for (size_t i = 0; i < count; ++i) batch.push_back(list[i]);

    engine::WebRequest request;
    request.method = "POST";
    request.url = options_.baseUrl + "/i/bulk?app_key=" + engine::percentEncode(options_.appKey);
    request.headers = {{"Content-Type", "application/x-www-form-urlencoded"}};
    request.body = "requests=" + utility::urlencode(batch.dump());
    request.timeoutMs = kBulkTimeoutMs;
    bulkInFlight_ = true;
    std::weak_ptr<int> alive = alive_;
    // Captures the identity and the count rather than a reference to the list, because requests
    // can be added or moved before the reply arrives.
    web_->send(std::move(request), [this, alive, identity, count](const engine::WebResponse& r) {
        if (alive.expired()) return;
        bulkInFlight_ = false;
        // Reads and clears the flag in one step, so a wish is honoured once.
        bool more = std::exchange(bulkAgain_, false);
        if (ok200(r) && isSuccessBody(r.body)) {
            Json& sent = listOf(identity);
            // New requests join at the back, so the batch is taken from the front: 10 sent and 3
            // added meanwhile leaves those 3. The minimum keeps the erase within a list that has
            // become shorter.
            const size_t n = std::min(count, sent.size());
            sent.erase(sent.begin(), sent.begin() + static_cast<std::ptrdiff_t>(n));
            save();
            if (!sent.empty() || queued() > 0) more = true;
        } else {
            // Overrides a remembered wish as well, so a server that fails is not asked again
            // immediately.
            more = false;  // the queue stays as it was for a later send
        }
        if (more) bulkSend();
    });
}

// --- intents ---------------------------------------------------------------------------------

engine::AppEventAnswer Countly::handle(const engine::AppEvent& event) {
    if (globals().isExiting) return std::nullopt;
    const std::string& intent = event.intent;
    const Json params = Json::parse(event.params.dump());
    if (intent == "recordEvent") {
        // The event may be nested under "params" or be the parameters themselves.
        recordEvent(params.is_object() && params.contains("params") ? params["params"] : params);
    } else if (intent == "setUserData") {
        setUserData(params);
    } else if (intent == "updateUser") {
        updateUser();
    } else if (intent == "recordCustomUserParam") {
        recordCustomUserParam(params);
    } else if (intent == "switchUser") {
        std::function<void()> done;
        // The pointer form of any_cast gives null for data of another type, so the switch then
        // runs without a completion.
        if (const auto* fn = std::any_cast<std::function<void()>>(&event.data)) done = *fn;
        switchUser(std::move(done));
    } else {
        return std::nullopt;
    }
    // Reached only for the intents handled above. It lets an event just queued leave without
    // waiting for the heartbeat, provided a session has begun.
    if (params.is_object() && params.value("forceSend", false)) bulkSend();
    return std::nullopt;
}

void Countly::recordEvent(const Json& params) {
    Json event = eventObject(params);
    // Measured after filtering, so members that eventObject() leaves out do not count towards the
    // limit.
    if (event.dump().size() > kMaxEventBytes) {
        utility::print("countly: an event over", kMaxEventBytes, "bytes is not queued");
        return;
    }
    append(options_.deviceId, Json{{"app_key", options_.appKey},
                                   {"device_id", options_.deviceId},
                                   {"events", Json::array({std::move(event)})}});
}

// Runs send now if a session has begun, otherwise looks again every kSessionWaitMs with a new
// one-shot timer. The waiting ends without a send when the app is exiting or this object is gone.
void Countly::whenSession(std::function<void()> send) {
    if (globals().isExiting) return;
    if (sessionBegun_) {
        send();
        return;
    }
    std::weak_ptr<int> alive = alive_;
    app_.timers().after(kSessionWaitMs, [this, alive, send = std::move(send)]() mutable {
        if (!alive.expired()) whenSession(std::move(send));
    });
}

void Countly::sendUserDetails(const Json& details) {
    // The query is built now, so it carries the identity and details of the moment of the call
    // even if the session begins much later. These requests are not queued: a failed one is not
    // repeated.
    const std::string query = identityQuery() + "&user_details=" + utility::escape(details.dump());
    whenSession([this, query] { sendGet(query, {}); });
}

void Countly::updateUser() {
    std::string name = globals().storeTable.username;
    if (options_.simulator) name = "(SIM)" + name;
    sendUserDetails(
        Json{{"username", name}, {"name", name}, {"picture", pictureLink(options_.avatarUrl)}});
}

void Countly::setUserData(const Json& params) {
    std::string gender = text(params, "gender");
    Json details = Json::object();
    // Only the first letter is sent, in upper case: "female" becomes "F". The cast to unsigned
    // char is needed because toupper is undefined for negative values.
    if (!gender.empty())
        details["gender"] =
            std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(gender[0]))));
    if (params.is_object() && params.contains("byear") &&
        (params["byear"].is_number() || params["byear"].is_string()))
        details["byear"] = params["byear"];
    sendUserDetails(details);
}

void Countly::recordCustomUserParam(const Json& params) {
    const std::string key = text(params, "key");
    if (key.empty()) return;
    // Produces {"custom": {key: value}}. A missing value is sent as empty text, while a missing
    // key ends the call above.
    sendUserDetails(Json{{"custom", {{key, text(params, "value")}}}});
}

void Countly::switchUser(std::function<void()> done) {
    const auto& variables = app_.scenes().variables();
    const std::string old = variables.get<std::string>(scene_keys::kOldAccountId, "");
    const std::string current = options_.deviceId;
    // Joining an identity to itself would delete its own queue.
    if (current.empty() || old.empty() || old == current) return;
    // The server joins the identities first. The local queue is touched only after it agrees, so a
    // failure leaves both lists as they were.
    sendGet(identityQuery() + "&old_device_id=" + engine::percentEncode(old),
            [this, old, current, done = std::move(done)](bool ok) {
                if (!ok) return;
                Json& requests = cache_["requests"];
                if (requests.contains(old) && requests[old].is_array()) {
                    // Copied out before the erase, which destroys the old list.
                    Json moved = requests[old];
                    requests.erase(old);
                    Json& mine = listOf(current);
                    for (auto& request : moved) {
                        if (!request.is_object()) continue;
                        // Queued requests name their own identity, so each must be rewritten;
                        // otherwise they would still be sent under the old one.
                        request["device_id"] = current;
                        mine.push_back(std::move(request));
                    }
                }
                save();
                if (done) done();
            });
}

// --- crashes ---------------------------------------------------------------------------------

void Countly::reportCrash(const std::string& message, const std::string& stack) {
    // For errors the app survives: the report is sent directly and does not enter the queue.
    if (globals().isExiting) return;
    const Json crash =
        crashReport(CrashInput{message, stack, static_cast<int64_t>(runMs() / 1000), background_});
    sendGet(identityQuery() + "&crash=" + utility::escape(crash.dump()), {});
}

// For errors that end the process: the report goes to the cache file and nothing is sent. It is
// noexcept and swallows each exception, since an error here must not replace the one being
// reported.
void Countly::queueFatalError(const std::string& message, const std::string& stack) noexcept {
    try {
        // The app may be half gone: only this object's own state is used.
        const auto run = std::chrono::steady_clock::now() - startedAt_;
        Json crash = crashReport(
            CrashInput{message, stack,
                       std::chrono::duration_cast<std::chrono::seconds>(run).count(), background_});
        // The crash is stored as a JSON string inside the request, not as a nested object.
        listOf(options_.deviceId)
            .push_back(Json{{"app_key", options_.appKey},
                            {"device_id", options_.deviceId},
                            {"crash", crash.dump()}});
        save();
    } catch (...) {
    }
}

// --- module ----------------------------------------------------------------------------------

Countly* client() {
    return globals().countly.get();
}

void recordFatalError(const std::string& message, const std::string& stack) noexcept {
    // Without a client, as when analytics is not configured, the error is not recorded.
    if (Countly* c = client()) c->queueFatalError(message, stack);
}

namespace {

void onFatalSignal(int signal) {
    if (!inFatal) {
        inFatal = 1;
        // Best effort: the report is written before the process ends as the signal would.
        if (fatalClient)
            fatalClient->queueFatalError(std::string("fatal signal ") + std::to_string(signal) +
                                             " (" + strsignal(signal) + ")",
                                         {});
    }
    // Restoring the default action and raising the signal again makes the process end with the
    // original signal, so its parent still sees the true cause.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

}  // namespace

// The client is stored before the handlers are installed, so a signal arriving in between finds
// it. Null puts the default actions back.
void installFatalHandlers(Countly* client) {
    fatalClient = client;
    for (int s : kFatalSignals) std::signal(s, client ? onFatalSignal : SIG_DFL);
}

void loadIfConfigured(engine::App& app) {
    Globals& g = globals();
    // Without a URL no client is created, and client() keeps returning null.
    if (g.settings.analyticsUrl.empty()) return;
    std::string base = g.settings.analyticsUrl;
    while (!base.empty() && base.back() == '/') base.pop_back();
    const auto parts = engine::parseUrl(base);
    // Plain http is accepted only for a loopback host, such as a server on the same machine.
    if (!parts || !(parts->scheme == "https" ||
                    (parts->scheme == "http" && engine::isLoopbackHost(parts->host)))) {
        utility::print("countly: the analytics base URL must be https; analytics stays off");
        return;
    }
    Options options;
    options.baseUrl = base;
    options.appKey = g.appKey;
    options.deviceId = g.deviceId;
    options.avatarUrl = g.settings.avatarUrl;
    options.cacheFile = g.documentsDirectory / kCacheFile;
    options.appVersion = kAppVersion;
    options.simulator = g.isSimulator;
    auto web = std::make_shared<engine::CurlWebRequests>(app.mainThread());
    auto device = std::make_shared<engine::DesktopDeviceInfo>(
        engine::DesktopDeviceInfo::Options{g.documentsDirectory, g.offline, app.rendererName()});
    g.countly = std::make_shared<Countly>(app, std::move(web), std::move(device), options);
    // The simulator keeps the system's default signal actions.
    if (!options.simulator) installFatalHandlers(g.countly.get());
}

}  // namespace game::countly
