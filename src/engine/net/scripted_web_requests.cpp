/*
 * Answers web requests without a network: each request is logged and held as pending until a
 * responder, a manual respond() or fail(), or its timeout settles it. Every outcome goes through
 * complete(), which removes the pending entry, so the first outcome wins and later ones find
 * nothing. The completion is then posted to the main-thread queue rather than called on the spot.
 * Timers and posted closures check a liveness token before they touch the object.
 */
#include "engine/net/scripted_web_requests.h"

#include <algorithm>

#include "engine/core/main_thread_queue.h"

namespace engine {

ScriptedWebRequests::ScriptedWebRequests(MainThreadQueue& mainThread, Timers& timers)
    : mainThread_(mainThread), timers_(timers) {}

ScriptedWebRequests::~ScriptedWebRequests() {
    for (auto& p : pending_) p.timeout.cancel();
}

void ScriptedWebRequests::send(WebRequest request, WebCompletion completion) {
    const int64_t id = nextId_++;
    // Logged before the refusal check, so refused requests show up in the log as well.
    sent_.push_back({id, request, false});
    Pending pending{id, std::move(completion), request.maxAnswerBytes, {}};
    if (auto why = refusal(request)) {
        pending_.push_back(std::move(pending));
        WebResponse refused;
        refused.isError = true;
        refused.errorMessage = *why;
        complete(id, std::move(refused));
        return;
    }
    std::weak_ptr<int> token = alive_;
    pending.timeout = timers_.after(request.timeoutMs, [this, token, id] {
        if (!token.lock()) return;
        WebResponse timedOut;
        timedOut.isError = true;
        timedOut.errorMessage = "timed out";
        complete(id, std::move(timedOut));
    });
    // Must be in the list before the responder is asked, because complete() ignores an id it
    // cannot find there.
    pending_.push_back(std::move(pending));
    if (responder_) {
        // With no reply the request stays open for respond(), fail() or the timeout.
        if (auto reply = responder_(request)) {
            if (reply->delayMs <= 0) {
                complete(id, std::move(reply->response));
            } else {
                // The timeout keeps running meanwhile. With timeoutMs 300 and delayMs 500 the
                // request times out at 300, and the reply at 500 finds no pending entry and is
                // dropped.
                timers_.after(reply->delayMs, [this, token, id, response = reply->response] {
                    if (token.lock()) complete(id, response);
                });
            }
        }
    }
}

size_t ScriptedWebRequests::inFlight() const {
    // A settled request moves from pending_ to posted_ and still counts until its closure runs:
    // with two open and one then answered, this is 1 + 1 = 2, and 1 after the queue drains.
    return pending_.size() + posted_;
}

std::vector<const ScriptedWebRequests::Sent*> ScriptedWebRequests::open() const {
    std::vector<const Sent*> out;
    for (const auto& s : sent_)
        if (!s.answered) out.push_back(&s);
    return out;
}

const ScriptedWebRequests::Sent* ScriptedWebRequests::last(const std::string& urlPart) const {
    // Searches from the newest request back, answered or not.
    for (auto it = sent_.rbegin(); it != sent_.rend(); ++it)
        if (it->request.url.find(urlPart) != std::string::npos) return &*it;
    return nullptr;
}

bool ScriptedWebRequests::respond(int status, std::string body) {
    if (pending_.empty()) return false;
    // New entries go to the back, so the front is the oldest open request.
    return respond(pending_.front().id, status, std::move(body));
}

bool ScriptedWebRequests::respond(int64_t id, int status, std::string body) {
    WebResponse response;
    response.status = status;
    response.body = std::move(body);
    // Checked first because complete() does not report whether it found the id; a second answer to
    // the same request returns false.
    const bool known = std::any_of(pending_.begin(), pending_.end(),
                                   [id](const Pending& p) { return p.id == id; });
    if (known) complete(id, std::move(response));
    return known;
}

bool ScriptedWebRequests::fail(std::string message) {
    if (pending_.empty()) return false;
    return fail(pending_.front().id, std::move(message));
}

bool ScriptedWebRequests::fail(int64_t id, std::string message) {
    WebResponse response;
    response.isError = true;
    response.errorMessage = std::move(message);
    const bool known = std::any_of(pending_.begin(), pending_.end(),
                                   [id](const Pending& p) { return p.id == id; });
    if (known) complete(id, std::move(response));
    return known;
}

void ScriptedWebRequests::complete(int64_t id, WebResponse response) {
    auto it = std::find_if(pending_.begin(), pending_.end(),
                           [id](const Pending& p) { return p.id == id; });
    if (it == pending_.end()) return;
    Pending pending = std::move(*it);
    pending_.erase(it);
    pending.timeout.cancel();
    for (auto& s : sent_)
        if (s.id == id) s.answered = true;
    // A body of exactly maxAnswerBytes passes; one byte more replaces the whole response, status
    // included, with the error.
    if (!response.isError && response.body.size() > pending.maxAnswerBytes) {
        response = WebResponse{};
        response.isError = true;
        response.errorMessage = kAnswerTooLarge;
    }
    ++posted_;
    std::weak_ptr<int> token = alive_;
    mainThread_.post(
        [this, token, completion = std::move(pending.completion), response = std::move(response)] {
            if (!token.lock()) return;
            // Lowered before the completion runs, so inFlight() called from inside it leaves this
            // request out.
            --posted_;
            if (completion) completion(response);
        });
}

}  // namespace engine
