// Web requests in the browser: the same CurlWebRequests service (the game makes it by that name
// on every platform), sent through the page's fetch() instead of libcurl. Same rules as the
// desktop: the time-out covers the whole exchange, an answer over the size limit is a network
// error, redirects are not followed, no cookies go along. Plain HTTP goes only to the page's
// own origin when that is a loopback one; everything else must be HTTPS.
#include <emscripten.h>

#include <functional>
#include <map>

#include <nlohmann/json.hpp>

#include "engine/core/main_thread_queue.h"
#include "engine/net/curl_web_requests.h"
#include "engine/platform/web/page.h"

namespace engine {

namespace {

std::string defaultPort(const UrlParts& parts) {
    if (!parts.port.empty()) return parts.port;
    return parts.scheme == "https" ? "443" : "80";
}

// The extra rule of a page: plain HTTP to loopback is for the page's own server only, not for
// whatever else listens on the player's computer.
std::optional<std::string> pageRefusal(const WebRequest& request) {
    const auto target = parseUrl(request.url);
    if (!target || target->scheme != "http") return std::nullopt;
    const auto page = parseUrl(web::pageOrigin());
    if (page && page->scheme == "http" && page->host == target->host &&
        defaultPort(*page) == defaultPort(*target))
        return std::nullopt;
    return std::string("plain HTTP only goes to the page's own server");
}

EM_JS(void, jsFetch,
      (int id, const char* method, const char* url, const char* headers, const char* body,
       size_t bodyLength, double timeoutMs, double maxBytes),
      {
          Module.orvantiFetch(id, UTF8ToString(method), UTF8ToString(url),
                              JSON.parse(UTF8ToString(headers)),
                              HEAPU8.slice(body, body + bodyLength), timeoutMs, maxBytes);
      });

// Requests sent to the page and not yet answered, by id.
std::map<int, std::function<void(WebResponse)>>& pendingFetches() {
    static std::map<int, std::function<void(WebResponse)>> pending;
    return pending;
}
int nextFetchId = 1;

std::string headersJson(const std::vector<std::pair<std::string, std::string>>& headers) {
    nlohmann::json list = nlohmann::json::array();
    for (const auto& [name, value] : headers) list.push_back({name, value});
    return list.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

struct CurlWebRequests::Worker {
    MainThreadQueue& mainThread;
    size_t inFlight = 0;
    std::shared_ptr<int> alive = std::make_shared<int>(0);

    explicit Worker(MainThreadQueue& queue) : mainThread(queue) {}

    void deliver(WebCompletion completion, WebResponse response) {
        std::weak_ptr<int> token = alive;
        mainThread.post([this, token, completion = std::move(completion),
                         response = std::move(response)] {
            if (!token.lock()) return;
            --inFlight;
            if (completion) completion(response);
        });
    }
};

// The page's answer to request id (orvanti_pre.js calls it once per request).
extern "C" EMSCRIPTEN_KEEPALIVE void orvanti_fetch_done(int id, int status, int isError,
                                                        const char* body, size_t length,
                                                        const char* message) {
    auto& pending = pendingFetches();
    auto it = pending.find(id);
    if (it == pending.end()) return;
    auto answer = std::move(it->second);
    pending.erase(it);
    WebResponse response;
    response.isError = isError != 0;
    response.status = response.isError ? 0 : status;
    if (!response.isError) response.body.assign(body, length);
    if (message) response.errorMessage = message;
    answer(std::move(response));
}

CurlWebRequests::CurlWebRequests(MainThreadQueue& mainThread)
    : CurlWebRequests(mainThread, Options{}) {}

CurlWebRequests::CurlWebRequests(MainThreadQueue& mainThread, Options)
    : worker_(std::make_shared<Worker>(mainThread)) {}

CurlWebRequests::~CurlWebRequests() {
    // Answers still on their way find no owner and are dropped.
    worker_->alive.reset();
    worker_.reset();
}

void CurlWebRequests::send(WebRequest request, WebCompletion completion) {
    ++worker_->inFlight;
    std::optional<std::string> why = refusal(request);
    if (!why) why = pageRefusal(request);
    if (why) {
        WebResponse refused;
        refused.isError = true;
        refused.errorMessage = *why;
        worker_->deliver(std::move(completion), std::move(refused));
        return;
    }
    const int id = nextFetchId++;
    std::weak_ptr<Worker> owner = worker_;
    pendingFetches()[id] = [owner, completion = std::move(completion)](WebResponse response) {
        if (auto worker = owner.lock()) worker->deliver(completion, std::move(response));
    };
    const std::string headers = headersJson(request.headers);
    jsFetch(id, request.method.c_str(), request.url.c_str(), headers.c_str(),
            request.body.data(), request.method == "POST" ? request.body.size() : 0,
            std::max(1.0, request.timeoutMs), static_cast<double>(request.maxAnswerBytes));
}

size_t CurlWebRequests::inFlight() const {
    return worker_->inFlight;
}

}  // namespace engine
