#pragma once

#include <memory>
#include <string>

#include "engine/net/web_requests.h"

namespace engine {

class MainThreadQueue;

// Web requests over libcurl's multi interface on one worker thread. Completions are posted to
// the main-thread queue, which the loop drains between frames. Certificates are always
// verified (against the system's store, plus caFile when given); redirects are not followed.
class CurlWebRequests final : public WebRequests {
  public:
    struct Options {
        std::string caFile;  // an extra PEM bundle to trust (a test CA); empty: the system's
        std::string userAgent = "Orvanti";
    };

    explicit CurlWebRequests(MainThreadQueue& mainThread);
    CurlWebRequests(MainThreadQueue& mainThread, Options options);
    // Stops the worker at once; transfers under way are abandoned and their completions
    // never run.
    ~CurlWebRequests() override;
    CurlWebRequests(const CurlWebRequests&) = delete;
    CurlWebRequests& operator=(const CurlWebRequests&) = delete;

    void send(WebRequest request, WebCompletion completion) override;
    size_t inFlight() const override;

  private:
    struct Worker;
    std::shared_ptr<Worker> worker_;
};

}  // namespace engine
