/*
 * Carries the game's traffic with its server: uploading and restoring the player's record,
 * fetching leaderboards, rank and machine configuration, and showing the support web page.
 * Requests pass through send, which adds the configured server base and drops answers that come
 * after the client is gone; the callbacks then check status and JSON shape before they touch the
 * shared globals. Work that must not disturb a spin goes through whenAtRest, which waits while a
 * machine's services are attached. Start-up calls installHooks first, load then creates the
 * client, and install ties it to a machine through the rank feature.
 */
#include "game/utilities/networkcalls.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <ctime>

#include "engine/app/app.h"
#include "engine/core/clock.h"
#include "engine/device/device_info.h"
#include "engine/display/display.h"
#include "engine/display/group.h"
#include "engine/display/shapes.h"
#include "engine/events/event_bus.h"
#include "engine/files/files.h"
#include "engine/input/input.h"
#include "engine/net/curl_web_requests.h"
#include "engine/scenes/scene_manager.h"
#include "engine/webview/web_view.h"
#include "game/app/globals.h"
#include "game/app/hooks.h"
#include "game/app/scene_keys.h"
#include "game/core/services.h"
#include "game/scenes/facebooklogin.h"
#include "game/scenes/leaderboard.h"
#include "game/utilities/developer_log.h"
#include "game/utilities/encode.h"
#include "game/utilities/number_format.h"
#include "game/utilities/text.h"
#include "game/utilities/toast.h"

namespace game::networkcalls {

namespace {

// The ranges are spelled out so the result does not depend on the C locale, as std::isalnum would.
// Bytes above 127, such as parts of a UTF-8 character, are refused.
bool isAlnum(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

std::string lower(std::string text) {
    // std::tolower is undefined for negative values, and a plain char may be negative, hence the
    // cast before the call.
    for (auto& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The whole 200 to 299 range counts as success for an upload, where the body is not used. The
// restore, rank, leaderboard and configuration callbacks read the body and ask for exactly 200.
bool ok2xx(const engine::WebResponse& r) {
    return !r.isError && r.status >= 200 && r.status < 300;
}

// Valid JSON that is an array, number or string is refused just like malformed text, so callers
// can use find and contains on the result without testing its type again.
std::optional<Json> decodeObject(const std::string& body) {
    std::optional<Json> parsed = engine::parseJson(body);
    if (!parsed || !parsed->is_object()) return std::nullopt;
    return parsed;
}

// Two leading characters stay so that log lines can be told apart; the fixed stars hide the
// length. "ab12cd" becomes "ab***", while "abcd" becomes "***", since two characters would already
// be half of it.
std::string maskText(const std::string& value) {
    if (value.size() <= 4) return "***";
    return value.substr(0, 2) + "***";
}

bool looksLikeEmail(const std::string& text) {
    return utility::findEmail(text, 0).has_value();
}

// The comparison is on the lower-cased key, so accountID and accountId both match. "oldacountid"
// covers the spelling uploadBody sends.
bool isIdKey(const std::string& key) {
    const std::string k = lower(key);
    return k == "deviceid" || k == "accountid" || k == "oldacountid" || k == "oldaccountid" ||
           k == "email" || k == "emailaddress";
}

// Walks the tree and masks strings in place. An object hands each member's own name down, while an
// array passes on the name it was given, so the strings in {"email": ["x", "y"]} are masked as if
// each stood directly under "email".
void maskJson(Json& value, const std::string& key, const std::string& ownId) {
    if (value.is_object()) {
        for (auto& [k, v] : value.items()) maskJson(v, k, ownId);
    } else if (value.is_array()) {
        for (auto& v : value) maskJson(v, key, ownId);
    } else if (value.is_string()) {
        const std::string text = value.get<std::string>();
        // Without the test for an empty ownId, each empty string in the body would equal it and be
        // shown as masked.
        if (isIdKey(key) || looksLikeEmail(text) || (!ownId.empty() && text == ownId))
            value = maskText(text);
    }
}

// The search goes on behind the inserted text, so a replacement that contains the searched text is
// not replaced again. An empty search text matches at every position and would never end the loop,
// hence the early return.
std::string replaceAll(std::string text, const std::string& what, const std::string& with) {
    if (what.empty()) return text;
    for (size_t at = text.find(what); at != std::string::npos;
         at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
    return text;
}

// Gives scheme, host and port in one comparable form. The default port is dropped, so an https
// address with 443 written out equals the same one without it; any other port stays part of the
// result.
std::string originOf(const engine::UrlParts& parts) {
    std::string port = parts.port;
    if ((parts.scheme == "https" && port == "443") || (parts.scheme == "http" && port == "80"))
        port.clear();
    return parts.scheme + "://" + parts.host + (port.empty() ? "" : ":" + port);
}

}  // namespace

// Encoding comes before filtering, so an escape loses its percent sign but keeps its digits:
// "A%26B" ends up as "a26b". Swapping the two steps would give other names, and the server would
// be asked about a different app.
std::string serverAppName(std::string_view displayName) {
    const std::string encoded = utility::urlencode(displayName);
    std::string out;
    for (unsigned char c : encoded)
        if (isAlnum(c) || c == '-' || c == '_') out.push_back(static_cast<char>(c));
    return lower(out);
}

// Filters the raw name without encoding it, so "A&B" gives "ab" with no escape digits left over.
// The result can differ from serverAppName for the same title; the user scores and delete requests
// send this form, the other requests the first.
std::string serverAppNameAlnum(std::string_view displayName) {
    std::string out;
    for (unsigned char c : displayName)
        if (isAlnum(c)) out.push_back(static_cast<char>(c));
    return lower(out);
}

// Turns a button title into the category key used for requests and the cache: "All Time" becomes
// "alltime".
std::string timeframeOf(std::string_view title) {
    return serverAppNameAlnum(title);
}

// Accepts 1 to 64 characters out of ASCII letters, digits, dot, underscore and hyphen. None of
// these needs escaping in a query or form body, and uploadBody relies on that for the old account
// ID.
bool validAccountId(std::string_view id) {
    if (id.empty() || id.size() > 64) return false;
    return std::all_of(id.begin(), id.end(), [](unsigned char c) {
        return isAlnum(c) || c == '.' || c == '_' || c == '-';
    });
}

// Takes a rank as a JSON integer, a whole float such as 12.0 or a string of digits. Zero,
// negatives, fractions such as 12.5, null and other types give no rank, so the caller leaves the
// statistics alone.
std::optional<int64_t> readRank(const Json& value) {
    // 1e15 lies below 2^53, so whole numbers up to it are exact in a double, and the later cast to
    // int64_t cannot overflow.
    constexpr double kMaxRank = 1e15;
    if (value.is_number_integer()) {
        const auto rank = value.get<int64_t>();
        if (rank >= 1 && rank <= kMaxRank) return rank;
        return std::nullopt;
    }
    if (value.is_number_float()) {
        const double rank = value.get<double>();
        if (std::isfinite(rank) && rank >= 1 && rank <= kMaxRank && std::floor(rank) == rank)
            return static_cast<int64_t>(rank);
        return std::nullopt;
    }
    if (value.is_string()) {
        const std::string text = value.get<std::string>();
        // Fifteen digits reach at most 999999999999999, which is below kMaxRank and fits int64_t.
        // Together with the digit check this means std::stoll cannot throw, and no upper bound is
        // needed after it.
        if (text.empty() || text.size() > 15) return std::nullopt;
        if (!std::all_of(text.begin(), text.end(),
                         [](unsigned char c) { return c >= '0' && c <= '9'; }))
            return std::nullopt;
        const int64_t rank = std::stoll(text);
        // "007" gives 7, while "0" or "000" falls through to the empty result below.
        if (rank >= 1) return rank;
    }
    return std::nullopt;
}

// Makes a response body fit for the debug log. An object or array is masked member by member and
// written out again, so its spacing may differ from what arrived; anything else, a bare JSON
// string included, is handled as plain text.
std::string maskForLog(std::string_view body, std::string_view ownDeviceId) {
    const std::string ownId(ownDeviceId);
    if (std::optional<Json> parsed = engine::parseJson(body);
        parsed && (parsed->is_object() || parsed->is_array())) {
        maskJson(*parsed, "", ownId);
        return parsed->dump();
    }
    std::string text = utility::maskEmails(body);
    // With no ID of its own, replaceAll gets an empty search text and returns the text unchanged.
    return replaceAll(std::move(text), ownId, maskText(ownId));
}

// Builds the form body of an upload. Each field brings its own leading '&', so the body starts
// with one and the order of the fields needs no separator logic.
std::string uploadBody(const UploadBody& parts) {
    std::string body;
    body += "&score=" + encode::encode(parts.creditsText);
    body += "&userData=" + encode::encode(parts.userDataJson);
    // The period's number and its score are written together or not at all. A daily entry of
    // {"12", "500"} adds dailyNum=12 followed by dailyScore with the encoded 500.
    auto bucket = [&body](const char* num, const char* score, const auto& entry) {
        if (!entry) return;
        body += std::string("&") + num + "=" + entry->first;
        body += std::string("&") + score + "=" + encode::encode(entry->second);
    };
    bucket("dailyNum", "dailyScore", parts.daily);
    bucket("weeklyNum", "weeklyScore", parts.weekly);
    bucket("monthlyNum", "monthlyScore", parts.monthly);
    // Goes in without encoding, so the ID must have passed validAccountId; submitUsersData fills
    // this field only after that check.
    if (parts.oldAccountId) body += "&oldAcountID=" + *parts.oldAccountId;
    return body;
}

// Decides what becomes of an address the support page wants to open. With a base on https, the
// same host with port 443 written out still loads, another https host goes to the browser, and the
// same host over plain http is blocked.
PageUrl classifyPageUrl(std::string_view url, std::string_view serverBase) {
    const std::string text(url);
    // The close link is looked for in the raw text before parsing, because the scheme checks below
    // could block it and the page would then not close.
    if (text.find(kCloseLink) != std::string::npos) return PageUrl::close;
    const auto page = engine::parseUrl(text);
    if (!page) return PageUrl::block;  // file:, javascript:, data:, about: ... have no "://"
    const auto base = engine::parseUrl(serverBase);
    const bool secure = page->scheme == "https";
    const bool loopback = page->scheme == "http" && engine::isLoopbackHost(page->host);
    if (!secure && !loopback) return PageUrl::block;
    // If the server base cannot be parsed, nothing loads inside the page: https addresses go to
    // the browser and loopback ones are blocked.
    if (base && originOf(*base) == originOf(*page)) return PageUrl::load;
    return secure ? PageUrl::browser : PageUrl::block;
}

// ---------------------------------------------------------------------------------------------

NetworkCalls::NetworkCalls(engine::App& app, std::shared_ptr<engine::WebRequests> web,
                           std::shared_ptr<engine::DeviceInfo> device,
                           std::shared_ptr<engine::WebView> webView)
    : app_(app),
      web_(std::move(web)),
      device_(std::move(device)),
      webView_(std::move(webView)),
      appName_(serverAppName(kAppDisplayName)),
      appNameAlnum_(serverAppNameAlnum(kAppDisplayName)),
      buildVersion_(globals().isSimulator ? "-1" : utility::urlencode(kAppVersion)) {
    // Makes the board known to the scene manager, which openLeaderboardOverlay uses while no
    // machine services are attached.
    scenes::registerLeaderboardScene(app_);
    if (auto& toast = globals().toast) {
        std::weak_ptr<int> token = alive_;
        // The toast keeps this function, so it holds a weak token beside the raw pointer: once the
        // client is gone, lock() fails and the pointer is not used.
        toast->openLeaderboards = [this, token] {
            if (token.lock()) showLeaderboards("alltime", false);
        };
    }
}

// Takes the page down directly instead of through closeSupportPage, so the menu's completion
// callback does not run during teardown.
NetworkCalls::~NetworkCalls() {
    if (auto& toast = globals().toast) toast->openLeaderboards = {};
    if (pageLayer_) pageLayer_->removeSelf();
    if (webView_) webView_->close();
}

// Trailing slashes go because the request targets begin with one. The setting is read afresh on
// each call, so a change applies to the next request; a setting of nothing but slashes ends up
// empty and counts as no server.
std::string NetworkCalls::serverBase() const {
    std::string base = globals().settings.gameServerUrl;
    while (!base.empty() && base.back() == '/') base.pop_back();
    return base;
}

// Counts as connected unless the device reports kNoInternet. The simulator and a client without
// device information therefore go ahead and let the request itself fail.
bool NetworkCalls::hasNetwork() const {
    if (globals().isSimulator) return true;
    return !device_ || device_->networkStatus() != engine::DeviceInfo::kNoInternet;
}

// The callers in this class test accountUsable first; encoding alone would also let through an ID
// the server should not get.
std::string NetworkCalls::accountQuery() const {
    return engine::percentEncode(globals().deviceTable.deviceID);
}

// Gate for requests that carry the player's own ID. The log line names the refused request but not
// the ID.
bool NetworkCalls::accountUsable(const char* what) const {
    if (validAccountId(globals().deviceTable.deviceID)) return true;
    utility::print("Network Calls - account ID refused, not sent:", what);
    return false;
}

// Common way out for the client's requests. The body and its form content type are used for POST
// only; a GET ignores the body. Callers pass a target that starts with a slash and has its values
// already encoded.
void NetworkCalls::send(std::string method, std::string target, std::string body,
                        std::function<void(const engine::WebResponse&)> done,
                        std::vector<std::pair<std::string, std::string>> headers) {
    engine::WebRequest request;
    request.method = std::move(method);
    request.timeoutMs = kTimeoutMs;
    // An answer over this limit arrives as an error with the kAnswerTooLarge message, which
    // deliverLeaderboard tells apart from being offline.
    request.maxAnswerBytes = kMaxAnswerBytes;
    const std::string base = serverBase();
    if (base.empty()) {
        // The offline default: no server is configured. Answer as a network error would,
        // on a later frame like any answer.
        request.url = "offline:" + target;
    } else {
        request.url = base + target;
    }
    request.headers = std::move(headers);
    if (request.method == "POST") {
        request.headers.emplace_back("Content-Type", "application/x-www-form-urlencoded");
        request.body = std::move(body);
    }
    // The answer can come after the client is destroyed. Testing the token here lets the callbacks
    // use this directly, but it covers only the moment of the answer: anything they postpone needs
    // a token of its own.
    std::weak_ptr<int> token = alive_;
    web_->send(std::move(request), [token, done = std::move(done)](const engine::WebResponse& r) {
        if (token.lock() && done) done(r);
    });
}

// Prints in debug builds or settings where isDebug is on, and sends the body through maskForLog
// with the player's ID so that IDs and e-mail addresses do not appear in full.
void NetworkCalls::debugBody(const char* banner, const engine::WebResponse& response) const {
    if (!globals().isDebug) return;
    utility::print(std::string("-- ") + banner);
    if (response.isError)
        utility::print("network error:", response.errorMessage);
    else
        utility::print(maskForLog(response.body, globals().deviceTable.deviceID));
    utility::print(std::string("-- END ") + banner);
}

// Without attached services there is no spin to wait for, and run is called before this method
// returns. With them it may run later, so callers must cope with both and check alive_ inside the
// function they pass.
void NetworkCalls::whenAtRest(const std::string& source, std::function<void()> run) {
    if (services_)
        services_->whenAtRest(source, std::move(run));
    else
        run();
}

// --- upload ----------------------------------------------------------------------------------

void NetworkCalls::submitUsersData(bool showLeaderboard, bool showNotifications) {
    // Collects the record and the scores of the current periods, posts them, then acts on the
    // answer. showNotifications governs the toasts; showLeaderboard opens a board after the
    // answer, whether the upload worked or not. If the account ID is refused, nothing is sent and
    // no board opens.
    Globals& g = globals();
    if (g.isExiting) return;
    auto& variables = app_.scenes().variables();
    // Captures just the flag and looks up the toast when it runs, so the timer below can hold it
    // without an alive_ token.
    auto failed = [showNotifications] {
        if (showNotifications && globals().toast)
            globals().toast->show("Error, please try again later", 1500);
    };
    if (showNotifications && g.toast) g.toast->show("Submitting Score", 1000);
    if (!accountUsable("upload")) {
        // Reporting on a later turn keeps the order a real answer would have: the caller returns
        // first, then the failure shows.
        app_.timers().after(0, failed);
        return;
    }

    UploadBody parts;
    parts.creditsText = g.storeTable.credits.text();
    parts.userDataJson = records::toJson(g.storeTable).dump();
    // The keys name the current day, week and month by the game's wall clock. A period without a
    // score is left out of the request; older periods still travel inside userData.
    const auto keys = records::scoreKeys(utility::getTimezoneTime(g.wallClock()));
    const auto& scores = g.storeTable.scores;
    if (scores.daily.contains(keys.day))
        parts.daily = {{keys.day, scores.daily.value(keys.day).text()}};
    if (scores.weekly.contains(keys.week))
        parts.weekly = {{keys.week, scores.weekly.value(keys.week).text()}};
    if (scores.monthly.contains(keys.month))
        parts.monthly = {{keys.month, scores.monthly.value(keys.month).text()}};
    // The switch flag stays set until an upload that carried the old ID is accepted. If the old ID
    // is refused here, the upload goes out without it and the flag is left as it was.
    const bool switching = variables.get<bool>(scene_keys::kSwitchAccount, false);
    if (switching) {
        const std::string old = variables.get<std::string>(scene_keys::kOldAccountId, "");
        if (validAccountId(old))
            parts.oldAccountId = old;
        else
            utility::print("Network Calls - old account ID refused, not sent");
    }
    // Remembers what this particular request carried. If a switch begins while an upload without
    // an old ID is under way, the answer to that upload does not clear the new flag.
    const bool carriesSwitch = parts.oldAccountId.has_value();

    send("POST",
         "/post/v2/?event=userdata&appName=" + engine::percentEncode(appName_) +
             "&accountID=" + accountQuery(),
         uploadBody(parts),
         [this, showLeaderboard, showNotifications, carriesSwitch,
          failed](const engine::WebResponse& r) {
             debugBody("SUBMIT USERS DATA RESPONSE", r);
             // Only an answer of 2xx means the server has the record; the account switch
             // waits for one, so a failed first upload cannot lose the join.
             const bool uploaded = ok2xx(r);
             if (!uploaded) {
                 failed();
             } else {
                 if (carriesSwitch)
                     app_.scenes().variables().set(scene_keys::kSwitchAccount, false);
                 if (showNotifications && globals().toast)
                     globals().toast->show("Score submitted successfully.", 1000);
             }
             if (!showLeaderboard) return;
             // Picks the board from the titles on offer: daily first, then monthly, else all-time.
             // With Weekly, Monthly and All Time the choice is "monthly".
             const auto& buttons = scenes::leaderboardTitles();
             std::string timeframe = "alltime";
             if (std::find(buttons.begin(), buttons.end(), "Daily") != buttons.end())
                 timeframe = "daily";
             else if (std::find(buttons.begin(), buttons.end(), "Monthly") != buttons.end())
                 timeframe = "monthly";
             // A fresh token is needed because whenAtRest may run the function long after send has
             // made its own check.
             std::weak_ptr<int> token = alive_;
             whenAtRest("leaderboards after upload",
                        [this, token, timeframe, showNotifications, uploaded] {
                            if (!token.lock()) return;
                            if (uploaded)
                                showLeaderboards(timeframe, showNotifications);
                            else
                                showCachedLeaderboards(timeframe, showNotifications);
                        });
         });
}

// --- restore ---------------------------------------------------------------------------------

void NetworkCalls::restoreUsersData() {
    // Asks for the server's copy of the record. A refused ID, a missing network, a status other
    // than 200 or a body without a userData object ends the attempt quietly with the local record
    // untouched.
    if (globals().isExiting) return;
    if (!hasNetwork()) {
        utility::print("Network Calls - No internet available");
        return;
    }
    if (!accountUsable("restore")) return;
    send("GET",
         "/get/v2/?event=userdata&appName=" + engine::percentEncode(appName_) +
             "&accountID=" + accountQuery(),
         {}, [this](const engine::WebResponse& r) {
             debugBody("RESTORE USERS DATA RESPONSE", r);
             if (r.isError || r.status != 200) return;
             auto answer = decodeObject(r.body);
             if (!answer) return;
             auto userData = answer->find("userData");
             if (userData == answer->end() || !userData->is_object()) return;
             // Copied because the decoded answer ends with this callback, while applyRestore may
             // run later.
             Json data = *userData;
             std::weak_ptr<int> token = alive_;
             // Credits change only between spins: mid-spin the round's bet and win are still
             // on their way through the wallet.
             whenAtRest("restore", [this, token, data] {
                 if (token.lock()) applyRestore(data);
             });
         });
}

namespace {

// A missing list or one that is not an array gives no texts, and entries that are not strings are
// skipped, so odd data from the server cannot break the comparison in applyRestore.
std::vector<std::string> textsOf(const Json* list) {
    std::vector<std::string> texts;
    if (list && list->is_array())
        for (const auto& entry : *list)
            if (entry.is_string()) texts.push_back(entry.get<std::string>());
    return texts;
}

}  // namespace

// Lays the server's record over the local one and hands the resulting balance to the wallet. Must
// run between spins, which restoreUsersData arranges through whenAtRest.
void NetworkCalls::applyRestore(const Json& userData) {
    Globals& g = globals();
    // Sign-in bonuses granted here but not in the server's copy (the restore a sign-in starts
    // answers with the record as it was before): they are carried over onto its credits, so
    // the bonus survives whichever restore answers, in whatever order.
    const std::vector<std::string> granted =
        textsOf(g.storeTable.other(scenes::kSignInBonusMember));
    const auto serverList = userData.find(scenes::kSignInBonusMember);
    std::vector<std::string> inCopy =
        textsOf(serverList != userData.end() ? &*serverList : nullptr);
    int carried = 0;
    // If "a" and "b" were granted here and the server lists only "a", then "b" is added and
    // carried becomes 1. Adding it to inCopy at once also means an address listed twice locally
    // counts once.
    for (const std::string& email : granted)
        if (std::find(inCopy.begin(), inCopy.end(), email) == inCopy.end()) {
            inCopy.push_back(email);
            ++carried;
        }
    const auto credits = userData.find("credits");
    // When the server sends no credits, the merged record keeps the local balance, which already
    // holds the bonuses. Adding them again would pay them twice.
    const bool creditsFromServer = credits != userData.end() && !credits->is_null();

    // The overlay works on top-level members: a nested object from the server replaces the local
    // one whole. Members that are null or absent in the answer keep their local value.
    Json merged = records::toJson(g.storeTable);
    for (const auto& [key, value] : userData.items())
        if (!value.is_null()) merged[key] = value;
    // Read back through the record's own defaults and type checks: a member of the wrong type
    // from the server falls back to its default instead of breaking the record.
    records::PlayerRecord restored =
        records::readPlayer(merged, g.wallClock().nowSeconds(), g.random());
    Credits balance = restored.credits;
    if (carried > 0) {
        Json list = Json::array();
        for (const std::string& email : inCopy) list.push_back(email);
        restored.setOther(scenes::kSignInBonusMember, std::move(list));
        if (creditsFromServer) balance = balance + Credits(scenes::kSignInCredits * carried);
    }
    // The old balance goes back into the record so that the change itself is made by the wallet's
    // setBalance, under the reason "restore", and not by the assignment of the record.
    restored.credits = g.storeTable.credits;
    g.storeTable = std::move(restored);
    g.wallet.setBalance(balance, "restore");
    if (services_) services_->machine.updateEverything();
    // Saved last, so the file holds the merged record together with the new balance.
    g.saves.saveAt(SaveOccasion::serverAnswer);
}

// --- leaderboards ----------------------------------------------------------------------------

void NetworkCalls::openLeaderboardOverlay(const std::string& category) {
    // With a machine attached the board goes onto that machine's own overlays; otherwise the scene
    // manager shows it as a modal scene. Both get the category as a parameter.
    engine::SceneParams params;
    params.set("category", category);
    if (services_) {
        services_->overlays.show(scenes::kLeaderboardScene, std::move(params));
        return;
    }
    engine::SceneOptions options;
    options.isModal = true;
    options.params = std::move(params);
    app_.scenes().showOverlay(scenes::kLeaderboardScene, std::move(options));
}

// Opens the board first and fills it later through an event. The order matters because the cached
// path dispatches its result before this method returns.
void NetworkCalls::showLeaderboards(const std::string& category, bool showNotifications) {
    openLeaderboardOverlay(category);
    auto found = cache_.find(category);
    const double now = app_.clock().nowMs();
    // An entry is still used at exactly its expiry time and is out of date one moment later. The
    // times come from the app clock, not from the wall clock.
    if (found == cache_.end() || now > found->second.expiresMs) {
        utility::print("From Server");
        if (hasNetwork()) {
            send("GET",
                 "/get/v2/?appName=" + engine::percentEncode(appName_) +
                     "&event=leaderboard&timeframe=" + engine::percentEncode(category) + "&score=" +
                     engine::percentEncode(globals().storeTable.credits.text()) + "&type=JSON",
                 {}, [this, category, showNotifications](const engine::WebResponse& r) {
                     debugBody("JSON LEADERBOARD DATA RESPONSE", r);
                     deliverLeaderboard(category, showNotifications, r);
                 });
        } else if (showNotifications) {
            // With notices on, the toast is the whole answer and the board gets no event.
            // Otherwise the offline message is delivered to the board itself.
            if (globals().toast) globals().toast->show("Error - No internet available", 2500);
        } else {
            engine::WebResponse offline;
            // A local marker for a request that was never made; deliverLeaderboard turns it into
            // the offline text.
            offline.status = -1;
            deliverLeaderboard(category, showNotifications, offline);
        }
        return;
    }
    utility::print("From Device");
    // The kept answer is dressed up as a response with status 200, so cached and fresh data reach
    // the board by the same path.
    engine::WebResponse cached;
    cached.status = 200;
    cached.body = found->second.answer.dump();
    deliverLeaderboard(category, showNotifications, cached);
}

// Serves the board after a failed upload and does not look at the entry's expiry time.
void NetworkCalls::showCachedLeaderboards(const std::string& category, bool showNotifications) {
    const auto found = cache_.find(category);
    if (found == cache_.end()) {
        // Nothing kept for it: the server may still answer for the board.
        showLeaderboards(category, showNotifications);
        return;
    }
    // The upload did not get through, so the server is not asked again now: the board shows
    // the last answer it had, however old.
    openLeaderboardOverlay(category);
    utility::print("From Device");
    engine::WebResponse cached;
    cached.status = 200;
    cached.body = found->second.answer.dump();
    deliverLeaderboard(category, showNotifications, cached);
}

// Turns a response into one updateResults event for the board. Failures travel as an object with
// an "error" member in place of the data, so the listener has to look for that member. The
// exception is a network error with notices on, which ends in a toast and sends no event.
void NetworkCalls::deliverLeaderboard(const std::string& category, bool showNotifications,
                                      const engine::WebResponse& r) {
    Json result;
    if (r.isError) {
        if (showNotifications) {
            if (globals().toast) globals().toast->show("Error - please try again later", 2500);
            return;
        }
        // A request that got no answer (no connection, a time-out) is the offline case; one
        // whose answer was too large did reach the server.
        result = Json{{"error", r.errorMessage == engine::kAnswerTooLarge
                                    ? "Leaderboard Load Error"
                                    : "You device is currently offline"}};
    } else if (r.status == -1) {
        result = Json{{"error", "You device is currently offline"}};
    } else if (r.status == 200) {
        if (auto decoded = decodeObject(r.body)) {
            result = *decoded;
            // Only a 200 answer that decodes to an object is kept. A failed request leaves the
            // earlier entry in place, and showCachedLeaderboards can still fall back on it.
            cache_[category] = {*decoded, app_.clock().nowMs() + kLeaderboardCacheMs};
        } else {
            result = Json{{"error", "Leaderboard Load Error"}};
        }
    } else {
        result = Json{{"error", "Leaderboard Load Error"}};
    }
    nlohmann::json params;
    // The event carries a plain nlohmann::json, so the result is passed over as text and parsed
    // anew.
    params["value"] = nlohmann::json::parse(result.dump());
    params["timeframe"] = category;
    app_.events().dispatch("leaderboardListener", "updateResults", std::move(params));
}

// Removes the entry itself and not just its time. The next showLeaderboards asks the server, and
// showCachedLeaderboards has nothing old to show for this category until then.
void NetworkCalls::resetUpdateTime(const std::string& category) {
    cache_.erase(category);
}

// --- rank ------------------------------------------------------------------------------------

void NetworkCalls::currentRank() {
    // Sends the current credits as the score and files the rank that comes back. An unusable
    // answer changes nothing and shows nothing.
    if (globals().isExiting) return;
    if (!accountUsable("rank")) return;
    send("GET",
         "/get/v2/?event=currentrank&appName=" + engine::percentEncode(appName_) +
             "&score=" + engine::percentEncode(globals().storeTable.credits.text()) +
             "&accountID=" + accountQuery(),
         {}, [this](const engine::WebResponse& r) {
             debugBody("GET USERS RANK RESPONSE", r);
             if (r.isError || r.status != 200) return;
             const auto answer = decodeObject(r.body);
             if (!answer || !answer->contains("rank")) return;
             const auto rank = readRank((*answer)["rank"]);
             if (!rank) return;
             Globals& g = globals();
             auto& stats = g.storeTable.stats;
             // The best rank is the smallest number, and 0 stands for none so far. From 0, a rank
             // of 40 is stored, 25 then replaces it, and a later 60 leaves it at 25.
             if (stats.highestRank == 0 || stats.highestRank > *rank) stats.highestRank = *rank;
             // The history records changes, not answers: 25, 25, 30 is kept as 25, 30.
             if (stats.rankHistory.empty() || stats.rankHistory.back() != *rank) {
                 stats.rankHistory.push_back(*rank);
                 // Drops the oldest entries so that the newest kRankHistoryLimit remain, even if
                 // the list was already several over. The size test must come first, or the end of
                 // the erased range would lie before the beginning.
                 if (stats.rankHistory.size() > kRankHistoryLimit)
                     stats.rankHistory.erase(
                         stats.rankHistory.begin(),
                         stats.rankHistory.end() - static_cast<long>(kRankHistoryLimit));
             }
             stats.currentRank = *rank;
             if (g.toast)
                 g.toast->show("NEW RANK:\n#" + utility::comma_value(*rank), 2500, "left", true);
             g.saves.saveAt(SaveOccasion::serverAnswer);
         });
}

// --- machine configuration -------------------------------------------------------------------

void NetworkCalls::getMachineConfigs() {
    // Fetches the machine settings and stores them whole in the device table. An answer without a
    // "configs" object leaves the stored ones as they were.
    if (globals().isExiting) return;
    if (!accountUsable("machine configuration")) return;
    send("GET",
         "/get/v2/?appName=" + engine::percentEncode(appName_) +
             "&event=machineconfigs&accountID=" + accountQuery(),
         {}, [this](const engine::WebResponse& r) {
             debugBody("FETCH MACHINE CONFIGS", r);
             // Tested ahead of the status, so an empty body gets this message whatever status came
             // with it.
             if (r.body.empty()) {
                 utility::print("No response from server. Check internet connection.");
                 return;
             }
             if (r.status != 200) return;
             const auto answer = r.isError ? std::nullopt : decodeObject(r.body);
             if (!answer || !answer->contains("configs") || !(*answer)["configs"].is_object()) {
                 utility::print("getMachineConfigs() Error");
                 return;
             }
             const Json configs = (*answer)["configs"];
             Globals& g = globals();
             g.deviceTable.eraseOther("machineConfig");
             g.deviceTable.machineConfigs = configs;
             g.saves.saveAt(SaveOccasion::machineConfigs);
             // Only a JSON true counts; 1 or "true" does not start a restore. The type is tested
             // first because get<bool> throws on other types. The restore begins after the new
             // configuration has been stored.
             const auto force = configs.find("forceUpdate");
             if (force != configs.end() && force->is_boolean() && force->get<bool>())
                 restoreUsersData();
         });
}

// --- debug requests of the leaderboards ------------------------------------------------------

namespace {
// The server's debug endpoints want its admin token; it comes from a setting and is never logged.
std::vector<std::pair<std::string, std::string>> adminHeaders() {
    // Without a token the list is empty and the request goes out with no such header, not with a
    // blank one.
    const std::string& token = globals().settings.serverAdminToken;
    if (token.empty()) return {};
    return {{"X-Admin-Token", token}};
}
}  // namespace

// Takes the ID of whichever user the caller names, so that ID is checked here instead of through
// accountUsable, which tests the player's own.
void NetworkCalls::requestUserScores(const std::string& deviceId, engine::WebCompletion done) {
    if (!validAccountId(deviceId)) {
        utility::print("Network Calls - account ID refused, not sent: user scores");
        // A refusal is reported as an error answer on a later turn, so done is not called before
        // this method returns, just as with a real request.
        app_.timers().after(0, [done] { done({0, true, {}, "account ID refused"}); });
        return;
    }
    send("GET",
         "/get/v2/?event=usersscores&appName=" + engine::percentEncode(appNameAlnum_) +
             "&accountID=" + engine::percentEncode(deviceId),
         {}, std::move(done), adminHeaders());
}

// Changes nothing locally. A board kept in cache_ can still list the user, so a caller who wants
// the removal to show has to drop the entry with resetUpdateTime.
void NetworkCalls::requestDeleteUser(const std::string& deviceId, engine::WebCompletion done) {
    if (!validAccountId(deviceId)) {
        utility::print("Network Calls - account ID refused, not sent: delete user");
        app_.timers().after(0, [done] { done({0, true, {}, "account ID refused"}); });
        return;
    }
    send("GET",
         "/get/v2/?event=deleteuser&appName=" + engine::percentEncode(appNameAlnum_) +
             "&accountID=" + engine::percentEncode(deviceId),
         {}, std::move(done), adminHeaders());
}

// --- support page ----------------------------------------------------------------------------

Json NetworkCalls::deviceInformation() const {
    // Gathers what the support page is told about the device. The same members are present
    // whatever is known; without device information the report keeps its default values.
    engine::DeviceReport report;
    if (device_) report = device_->report();
    // An unknown figure becomes an empty string, which keeps it distinct from a real 0.
    auto figure = [](const std::optional<uint64_t>& v) -> Json { return v ? Json(*v) : Json(""); };
    char zone[64] = {};
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // localtime_r fills the caller's own struct, not the shared one of std::localtime. %Z then
    // writes the zone's short name, such as CET.
    localtime_r(&now, &local);
    std::strftime(zone, sizeof zone, "%Z", &local);
    Json info = Json::object();
    info["os"] = report.os;
    info["os_version"] = report.osVersion;
    info["device"] = report.manufacturer + " - " + report.model;
    info["resolution"] =
        std::to_string(report.screenWidth) + "x" + std::to_string(report.screenHeight);
    info["cpu"] = report.cpu;
    info["opengl"] = report.graphicsDriver;
    // Memory is given in thousands of kilobytes, so 2048000 becomes 2048.0, while the two disk
    // figures below stay in bytes.
    info["ram_current"] =
        report.memoryKilobytes ? Json(double(*report.memoryKilobytes) / 1000) : Json("");
    info["disk_total"] = figure(report.diskTotalBytes);
    info["disk_available"] = figure(report.diskFreeBytes);
    info["buildVersion"] = buildVersion_;
    info["networkType"] = device_ ? device_->networkStatus() : std::string();
    info["timeZone"] = zone;
    info["deniedPermissions"] = Json::array();
    return info;
}

void NetworkCalls::showSupportOverlay() {
    // Sends the current record without toasts or a board. The page does not wait for the answer,
    // and the upload is tried even when the page cannot be shown.
    submitUsersData(false, false);
    auto& variables = app_.scenes().variables();
    if (!hasNetwork() || serverBase().empty() || !accountUsable("support page")) {
        // Offline there is no page, and so nothing would take a covering layer away again.
        utility::print("Network Calls - No internet available");
        return;
    }
    if (pageLayer_) return;  // already open
    // If a menu is already flagged as open, the HUD is told to disable itself; otherwise the page
    // sets the flag. closeSupportPage clears it in both cases.
    if (variables.get<bool>(scene_keys::kMenuOverlay, false))
        app_.events().dispatch("hudListener", "disable");
    else
        variables.set(scene_keys::kMenuOverlay, true);

    engine::Display& d = app_.display();
    pageLayer_ = d.newGroup(nullptr);
    auto shade = d.newRect(pageLayer_.get(), engine::kContentWidth / 2, engine::kContentHeight / 2,
                           engine::kContentWidth, engine::kContentHeight);
    shade->fill = engine::Color{0, 0, 0, 1};
    shade->alpha = 0.7f;
    // Returning true takes the touch, so it does not reach what lies below the shade; clearing the
    // focus takes it from any field that still has it.
    shade->onTouch([this](const engine::TouchEvent&) {
        app_.input().setFocus(nullptr);
        return true;
    });

    const std::string url =
        serverBase() + "/get/v2/?event=webviewsupport&appName=" + engine::percentEncode(appName_) +
        "&accountID=" + accountQuery() + "&userInfo=" + utility::escape(deviceInformation().dump());
    // The web view can report events late. With the client gone the answer is false and the
    // address is not followed.
    std::weak_ptr<int> token = alive_;
    webView_->show(kSupportFrame, url, [this, token](const engine::WebViewEvent& event) {
        return token.lock() && onPageUrl(event);
    });
    // pageLayer_ is tested again because an error reported while show is still running makes
    // onPageUrl close the page. A key listener added after that would swallow the back key with no
    // page up.
    if (!globals().isSimulator && pageLayer_) {
        // The back key closes the page on its release; both phases are taken while it is up.
        pageBackKey_ = app_.input().addKeyListener([this](const engine::KeyEvent& key) {
            if (!key.isBack) return false;
            if (key.phase == engine::KeyPhase::up) closeSupportPage();
            return true;
        });
    }
}

// The result tells the web view whether to go on with the address. Addresses for the browser or to
// be blocked return false, so the page stays where it is.
bool NetworkCalls::onPageUrl(const engine::WebViewEvent& event) {
    using Type = engine::WebViewEvent::Type;
    if (event.type == Type::loaded) return true;
    std::weak_ptr<int> token = alive_;
    auto& variables = app_.scenes().variables();
    // The variable holds a function while the page is up and is set to false by closeSupportPage,
    // so a reader has to check which of the two types it finds.
    variables.set(scene_keys::kIsWebPopup, std::function<void()>([this, token] {
                      if (token.lock()) closeSupportPage();
                  }));
    if (event.type == Type::error) {
        if (globals().toast)
            globals().toast->show("Something went wrong! Check your connection.", 3000);
        closeSupportPage();
        return false;
    }
    switch (classifyPageUrl(event.url, serverBase())) {
        case PageUrl::close:
            // The page is closed a little later and not from inside the web view's own callback.
            // If the back key closes it in the meantime, closeSupportPage finds no layer and
            // returns.
            app_.timers().after(200, [this, token] {
                if (token.lock()) closeSupportPage();
            });
            return false;
        case PageUrl::load:
            return true;
        case PageUrl::browser:
            webView_->openInBrowser(event.url);
            return false;
        case PageUrl::block:
            utility::print("Network Calls - support page link blocked");
            return false;
    }
    return false;
}

// Reached from the back key, the close link, an error or the stored popup function. The test of
// pageLayer_ makes a second call do nothing, so the completion callback runs once for each page.
void NetworkCalls::closeSupportPage() {
    if (!pageLayer_) return;
    auto& variables = app_.scenes().variables();
    variables.set(scene_keys::kIsWebPopup, false);
    pageLayer_->removeSelf();
    // Reset before the web view is closed and the callback runs, so a call back into this method
    // stops at the test above.
    pageLayer_.reset();
    webView_->close();
    pageBackKey_.disconnect();
    variables.set(scene_keys::kMenuOverlay, false);
    // Comes last, when the flags and the layer are already cleared, so the callback meets a
    // finished state and may open something new.
    if (const auto* done = variables.find<std::function<void()>>(scene_keys::kMenuOnComplete))
        if (*done) (*done)();
}

// --- module ----------------------------------------------------------------------------------

NetworkCalls* client() {
    // Null until load has run. The globals own the client; callers ask for it each time and test
    // it, and do not keep the pointer.
    return globals().networkCalls.get();
}

namespace {

// Start-up's and the screens' way to the client, once it is loaded.
class ClientCalls final : public ServerCalls {
  public:
    explicit ClientCalls(Platform platform) : platform_(std::move(platform)) {}
    // True as soon as the hooks are installed, although the client itself exists only after load.
    bool available() const override { return true; }
    void load(engine::App& app) override;
    // Does nothing before load has created the client, as do the other forwarding calls below.
    void submitUsersData(bool showLeaderboard, bool showNotices) override {
        if (auto* c = client()) c->submitUsersData(showLeaderboard, showNotices);
    }
    void restoreUsersData() override {
        if (auto* c = client()) c->restoreUsersData();
    }
    void getMachineConfigs() override {
        if (auto* c = client()) c->getMachineConfigs();
    }
    void showSupportOverlay() override {
        if (auto* c = client()) c->showSupportOverlay();
    }

  private:
    Platform platform_;
};

void ClientCalls::load(engine::App& app) {
    // Each factory of the platform is optional. Where one is missing, the desktop version is built
    // instead: curl for requests, DesktopDeviceInfo for the device, DesktopWebView for pages.
    const Platform& platform = platform_;
    {
        Globals& g = globals();
        auto web = platform.web ? platform.web(app)
                                : std::make_shared<engine::CurlWebRequests>(app.mainThread());
        std::shared_ptr<engine::DeviceInfo> device;
        if (platform.device) {
            device = platform.device(app);
        } else {
            device = std::make_shared<engine::DesktopDeviceInfo>(engine::DesktopDeviceInfo::Options{
                g.documentsDirectory, g.offline, app.rendererName()});
        }
        auto webView = platform.webView ? platform.webView(app)
                                        : std::make_shared<engine::DesktopWebView>(app, kCloseLink);
        // From here on client() finds the new object, and the forwarding calls take effect.
        g.networkCalls = std::make_shared<NetworkCalls>(app, std::move(web), std::move(device),
                                                        std::move(webView));
    }
}

}  // namespace

// Has to run before start-up calls load, since load is reached through the object provided here.
// The platform's factories are kept in it until then.
void installHooks(StartupHooks& hooks, Platform platform) {
    hooks.provide(std::make_unique<ClientCalls>(std::move(platform)));
}

namespace {

// The rank every 21 spins, through the machine's replaceable online feature. It also ties the
// client to the machine's services for as long as the machine has it.
class RankFeature final : public core::OnlineClient {
  public:
    // Attaches when the feature is made, so the client must be loaded by then; otherwise
    // whenAtRest keeps running its work at once.
    explicit RankFeature(core::Services& services) : services_(services) {
        if (auto* c = client()) c->attach(&services);
    }
    ~RankFeature() override {
        // Detaches only if the client still points to these services. When another machine has
        // attached in the meantime, clearing the pointer would cut off that one.
        if (auto* c = client(); c && c->attached() == &services_) c->attach(nullptr);
    }
    void requestRank() override {
        if (auto* c = client()) c->currentRank();
    }

  private:
    core::Services& services_;
};

}  // namespace

void install(engine::App& app, core::Services& services) {
    (void)app;
    // The overlays need the scene under the same name the constructor gave the scene manager,
    // because openLeaderboardOverlay uses them once services are attached.
    services.overlays.add(scenes::kLeaderboardScene, scenes::makeLeaderboardScene);
    services.features.provide(std::make_unique<RankFeature>(services));
}

}  // namespace game::networkcalls
