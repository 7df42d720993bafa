#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

// One web request. Only GET and POST are sent; the answer is read as text.
struct WebRequest {
    std::string method = "GET";
    std::string url;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;  // POST only
    double timeoutMs = 5000;
    size_t maxAnswerBytes = size_t{1} << 20;  // a longer answer counts as a network error
};

// What came back. A network error (no connection, time-out, refused URL, a certificate that
// does not verify, an answer over the size limit) has isError set and status 0.
struct WebResponse {
    int status = 0;
    bool isError = false;
    std::string body;
    std::string errorMessage;  // what went wrong, for the log
};

// The errorMessage of an answer that came but was over the request's size limit.
inline constexpr const char* kAnswerTooLarge = "the answer is larger than the limit";

using WebCompletion = std::function<void(const WebResponse&)>;

// Asynchronous web requests. send() never answers from inside itself: the completion runs
// later on the main thread, between frames. Completions still outstanding when the service
// goes away are dropped.
class WebRequests {
  public:
    virtual ~WebRequests() = default;
    virtual void send(WebRequest request, WebCompletion completion) = 0;
    // Requests sent whose completion has not run yet.
    virtual size_t inFlight() const = 0;
};

// The parts of an absolute http(s) URL.
struct UrlParts {
    std::string scheme;  // lower case
    std::string host;    // without brackets for IPv6
    std::string port;    // may be empty
    std::string target;  // path and query, "/" at least
};
std::optional<UrlParts> parseUrl(std::string_view url);

// 127.0.0.0/8, ::1 and "localhost".
bool isLoopbackHost(std::string_view host);

// Why a request may not be sent, or nothing when it may: the URL must be https, or plain http
// to a loopback host; the method GET or POST; no header may hold a line break.
std::optional<std::string> refusal(const WebRequest& request);

// RFC 3986 percent-encoding of a query value: letters, digits and "-._~" stay, every other
// byte becomes %XX (upper-case hex).
std::string percentEncode(std::string_view value);

}  // namespace engine
