#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/net/web_requests.h"
#include "engine/time/timers.h"

namespace engine {

class MainThreadQueue;

// Web requests answered by a test, in virtual time. Every request sent is kept; the test
// answers it (or lets its time-out run out on the app's timers). Answers are delivered like
// the real ones: through the main-thread queue, at the start of the next frame. The same
// checks as the real service apply: refused URLs and answers over the size limit are
// network errors.
class ScriptedWebRequests final : public WebRequests {
  public:
    struct Sent {
        int64_t id = 0;
        WebRequest request;
        bool answered = false;
    };
    // Answers a request as it is sent (an answer later by delayMs), or leaves it open.
    struct Reply {
        WebResponse response;
        double delayMs = 0;
    };
    using Responder = std::function<std::optional<Reply>(const WebRequest&)>;

    ScriptedWebRequests(MainThreadQueue& mainThread, Timers& timers);
    ~ScriptedWebRequests() override;

    void send(WebRequest request, WebCompletion completion) override;
    size_t inFlight() const override;

    // Every request sent so far, oldest first.
    const std::vector<Sent>& sent() const { return sent_; }
    // The requests not answered yet.
    std::vector<const Sent*> open() const;
    // The last request sent whose URL contains the text, or null.
    const Sent* last(const std::string& urlPart = {}) const;

    // Answers the oldest open request (or the one with this id). False if there is none.
    bool respond(int status, std::string body);
    bool respond(int64_t id, int status, std::string body);
    // Ends the oldest open request (or the one with this id) with a network error.
    bool fail(std::string message = "could not connect");
    bool fail(int64_t id, std::string message);

    // Answers every later request as it comes (null: leave them open).
    void setResponder(Responder responder) { responder_ = std::move(responder); }

  private:
    struct Pending {
        int64_t id;
        WebCompletion completion;
        size_t maxAnswerBytes;
        TimerHandle timeout;
    };
    void complete(int64_t id, WebResponse response);

    MainThreadQueue& mainThread_;
    Timers& timers_;
    std::vector<Sent> sent_;
    std::deque<Pending> pending_;
    Responder responder_;
    int64_t nextId_ = 1;
    size_t posted_ = 0;  // answers handed to the queue but not yet delivered
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace engine
