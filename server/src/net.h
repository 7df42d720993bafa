#pragma once

// The server's HTTP/1.1 transport: event-driven connections served by a bounded pool of threads
// that also run the handlers, and an accept loop on a thread of its own. It knows nothing of the
// protocol it carries.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvanti::server {

class Connection;

struct Request {
    std::string method;  // "GET", "POST", ... ("HEAD" is answered as GET without the body)
    std::string target;  // as sent: path and query
    std::string path;    // target up to "?"
    std::string body;
    std::string peer;  // client address
    std::vector<std::pair<std::string, std::string>> headers;

    // First value of a header (names compare case-insensitively); empty when absent.
    std::string header(std::string_view name) const;
    bool has_header(std::string_view name) const;
};

struct Response {
    int status = 200;
    std::string body;
    std::string content_type;
    std::vector<std::pair<std::string, std::string>> headers;
    // Test controls: headers promising a body that never comes, then the connection ends.
    bool drop = false;
    // A plain word for the request log (the protocol's event name); never a value or a body.
    std::string log_event;

    void set_content(std::string text, std::string type) {
        body = std::move(text);
        content_type = std::move(type);
    }
};

struct NetSettings {
    std::string host = "127.0.0.1";
    int port = 8444;
    std::string cert_file, key_file;  // both set: HTTPS
    int workers = 64;  // threads that serve the connections and run the handlers
    size_t max_body = 1 << 20;
    size_t max_header_bytes = 16 << 10;
    size_t max_header_count = 100;
    size_t max_target = 8 << 10;
    int max_connections = 20000;
    double header_timeout_s = 10;  // from a request's first byte to the end of its headers
    double idle_timeout_s = 5;     // keep-alive wait for the next request
    double body_rate = 32 << 10;   // slowest body accepted, bytes per second (beyond 10 s)
    double drain_s = 10;           // stop(): how long requests under way may take
};

class HttpServer {
  public:
    using Handler = std::function<void(const Request&, Response&)>;
    // Called once per answered request, or per request refused by the transport itself.
    using Logger = std::function<void(const Request&, const Response&, double ms)>;

    HttpServer(NetSettings settings, Handler handler, Logger logger);
    ~HttpServer();

    // Binds (port 0 picks a free one) and starts serving; throws when it cannot.
    void start();
    int port() const;
    // Stops accepting, closes idle connections, lets requests under way finish for up to the
    // drain time, then closes whatever is left and returns.
    void stop();

  private:
    friend class Connection;
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace orvanti::server
