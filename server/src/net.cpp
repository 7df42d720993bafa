#include "net.h"

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>

#include "log.h"

namespace orvanti::server {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;

namespace {

bool iequal(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

std::chrono::milliseconds seconds(double s) {
    return std::chrono::milliseconds(int64_t(s * 1000));
}


}  // namespace

std::string Request::header(std::string_view name) const {
    for (auto& [n, v] : headers)
        if (iequal(n, name)) return v;
    return {};
}

bool Request::has_header(std::string_view name) const {
    for (auto& [n, v] : headers)
        if (iequal(n, name)) return true;
    return false;
}

// ---------------------------------------------------------------------------------------------

class Connection;

struct HttpServer::Impl {
    NetSettings settings;
    Handler handler;
    Logger logger;

    // Declared before the I/O context: the handlers it still holds when it goes keep
    // connections, which unregister here as they end.
    std::mutex sessions_mutex;
    std::unordered_map<void*, std::weak_ptr<Connection>> sessions;
    std::atomic<int> open{0};
    std::atomic<bool> stopping{false};

    std::optional<asio::ssl::context> tls;
    asio::io_context accept_ioc;  // the accept loop, on a thread of its own
    // One event loop per thread, each serving its share of the connections and running their
    // handlers itself: a request wakes exactly the thread that serves it and is handled there.
    struct Loop {
        asio::io_context ioc{1};
        // Keeps the thread running while stop() drains, also when none of its connections
        // waits on the network for a moment.
        asio::executor_work_guard<asio::io_context::executor_type> work =
            asio::make_work_guard(ioc);
    };
    std::vector<std::unique_ptr<Loop>> loops;
    size_t next_loop = 0;  // accept thread only
    std::optional<tcp::acceptor> acceptor;
    asio::steady_timer retry_timer{accept_ioc};
    std::vector<std::thread> io_threads;
    std::thread accept_thread;
    int port = 0;
    bool started = false, stopped = false;

    void accept();
    void on_socket(tcp::socket socket);
    void refuse(tcp::socket& socket);
    template <class F>
    void each_session(F f) {
        std::vector<std::shared_ptr<Connection>> live;
        {
            std::lock_guard lock(sessions_mutex);
            for (auto& [k, w] : sessions)
                if (auto s = w.lock()) live.push_back(std::move(s));
        }
        for (auto& s : live) f(*s);
    }
};

// One client connection. All its steps run on its own strand; a request's handler runs on the
// worker pool and hands its answer back to the strand. Requests are read one at a time and
// answered in the order they came, so pipelined requests keep their order.
class Connection : public std::enable_shared_from_this<Connection> {
  public:
    Connection(HttpServer::Impl& server, tcp::socket socket, bool tls)
        : server_(server) {
        beast::error_code ec;
        auto ep = socket.remote_endpoint(ec);
        if (!ec) peer_ = ep.address().to_string();
        if (tls)
            tls_.emplace(std::move(socket), *server.tls);
        else
            plain_.emplace(std::move(socket));
        server_.open.fetch_add(1);
    }

    ~Connection() {
        std::lock_guard lock(server_.sessions_mutex);
        server_.sessions.erase(this);
        server_.open.fetch_sub(1);
    }

    void start() {
        {
            std::lock_guard lock(server_.sessions_mutex);
            server_.sessions[this] = weak_from_this();
        }
        if (tls_) {
            lowest().expires_after(seconds(server_.settings.header_timeout_s));
            tls_->async_handshake(asio::ssl::stream_base::server,
                                  [self = shared_from_this()](beast::error_code ec) {
                                      if (ec) return self->close();
                                      self->wait_request();
                                  });
        } else {
            wait_request();
        }
    }

    // Stopping: a connection that waits for its next request ends now; one under way ends after
    // its answer.
    void drain() {
        asio::dispatch(lowest().get_executor(), [self = shared_from_this()] {
            if (self->idle_) self->close();
        });
    }

    void force_close() {
        asio::dispatch(lowest().get_executor(), [self = shared_from_this()] { self->close(); });
    }

  private:
    template <class F>
    void read_some(asio::mutable_buffer into, F&& f) {
        if (tls_)
            tls_->async_read_some(into, std::forward<F>(f));
        else
            plain_->async_read_some(into, std::forward<F>(f));
    }

    template <class Message, class F>
    void write_message(Message& m, F&& f) {
        if (tls_)
            http::async_write(*tls_, m, std::forward<F>(f));
        else
            http::async_write(*plain_, m, std::forward<F>(f));
    }

    template <class F>
    void write_raw(asio::const_buffer bytes, F&& f) {
        if (tls_)
            asio::async_write(*tls_, bytes, std::forward<F>(f));
        else
            asio::async_write(*plain_, bytes, std::forward<F>(f));
    }

    // Keep-alive: wait (up to the idle time) for the first byte of the next request; the header
    // deadline runs from that byte.
    void wait_request() {
        idle_ = true;
        if (server_.stopping) return close();
        if (buffer_.size() > 0) return begin_request();
        lowest().expires_after(seconds(server_.settings.idle_timeout_s));
        read_some(buffer_.prepare(16 << 10),
                  [self = shared_from_this()](beast::error_code ec, size_t n) {
                      self->buffer_.commit(n);
                      if (ec || n == 0) return self->close();
                      self->begin_request();
                  });
    }

    void begin_request() {
        idle_ = false;
        started_ = Clock::now();
        request_ = Request{};
        parser_.emplace();
        parser_->header_limit(uint32_t(server_.settings.max_header_bytes));
        parser_->body_limit(server_.settings.max_body);
        lowest().expires_after(seconds(server_.settings.header_timeout_s));
        auto done = [self = shared_from_this()](beast::error_code ec, size_t) {
            self->on_header(ec);
        };
        if (tls_)
            http::async_read_header(*tls_, buffer_, *parser_, done);
        else
            http::async_read_header(*plain_, buffer_, *parser_, done);
    }

    void on_header(beast::error_code ec) {
        if (ec == http::error::header_limit)
            return refuse(431, "Request headers too large");
        // A Content-Length over the body limit is refused while the headers are read.
        if (ec == http::error::body_limit) return refuse(413, "Request body too large");
        if (ec == beast::error::timeout) return refuse(408, "Request headers too slow");
        if (ec == http::error::end_of_stream || ec == asio::error::eof ||
            ec == asio::error::operation_aborted || ec == asio::ssl::error::stream_truncated)
            return close();
        if (ec) return refuse(400, "Malformed request");

        auto& h = parser_->get();
        request_.method = std::string(h.method_string());
        request_.target = std::string(h.target());
        request_.path = request_.target.substr(0, request_.target.find('?'));
        request_.peer = peer_;
        size_t count = 0;
        for (auto& field : h) {
            if (++count > server_.settings.max_header_count)
                return refuse(431, "Too many request headers");
            request_.headers.emplace_back(std::string(field.name_string()),
                                          std::string(field.value()));
        }
        if (request_.target.size() > server_.settings.max_target)
            return refuse(414, "Request target too long");
        auto length = parser_->content_length();
        if (length && *length > server_.settings.max_body)
            return refuse(413, "Request body too large");
        if (parser_->is_done()) return dispatch();

        // The body may take 10 s plus its size at the slowest rate accepted; a chunked body is
        // allowed the time of the largest body.
        double size = double(length ? *length : server_.settings.max_body);
        lowest().expires_after(seconds(10 + size / server_.settings.body_rate));
        if (iequal(h[http::field::expect], "100-continue")) {
            static const char kContinue[] = "HTTP/1.1 100 Continue\r\n\r\n";
            write_raw(asio::buffer(kContinue, sizeof kContinue - 1),
                      [self = shared_from_this()](beast::error_code ec, size_t) {
                          if (ec) return self->close();
                          self->read_body();
                      });
            return;
        }
        read_body();
    }

    void read_body() {
        auto done = [self = shared_from_this()](beast::error_code ec, size_t) {
            if (ec == http::error::body_limit) return self->refuse(413, "Request body too large");
            if (ec == beast::error::timeout) return self->refuse(408, "Request body too slow");
            if (ec == http::error::partial_message || ec == asio::error::eof ||
                ec == asio::error::operation_aborted)
                return self->close();
            if (ec) return self->refuse(400, "Malformed request");
            self->dispatch();
        };
        if (tls_)
            http::async_read(*tls_, buffer_, *parser_, done);
        else
            http::async_read(*plain_, buffer_, *parser_, done);
    }

    // The handler runs here, on the thread that read the request: one wake-up per request, no
    // hand-over between threads. The threads that run connections are the bounded pool of the
    // database work; a slow handler holds its thread (and the connections that thread serves,
    // a share of them all), never the accept loop, a thread of its own.
    void dispatch() {
        auto message = parser_->release();
        parser_.reset();
        keep_alive_ = message.keep_alive();
        request_.body = std::move(message.body());
        // Nothing is read while the handler runs: a deadline here would cut a slow query.
        lowest().expires_never();
        Response response;
        try {
            server_.handler(request_, response);
        } catch (const std::exception& e) {
            log(LogLevel::error, "handler failed", {{"error", e.what()}});
            response = Response{};
            response.status = 500;
            response.set_content(R"({"error":"Internal error","message":"Internal error"})",
                                 "application/json");
        }
        answer(std::move(response));
    }

    // An answer of the transport itself; the connection ends after it, as whatever follows in
    // the stream can no longer be framed.
    void refuse(int status, const char* text) {
        if (request_.method.empty()) request_.peer = peer_;
        Response r;
        r.status = status;
        r.set_content(std::string(R"({"error":")") + text + R"(","message":")" + text + "\"}",
                      "application/json");
        keep_alive_ = false;
        linger_ = true;
        answer(std::move(r));
    }

    void answer(Response r) {
        double ms = std::chrono::duration<double, std::milli>(Clock::now() - started_).count();
        if (r.drop) {
            static const char kDrop[] =
                "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 64\r\n\r\n";
            server_.logger(request_, r, ms);
            write_raw(asio::buffer(kDrop, sizeof kDrop - 1),
                      [self = shared_from_this()](beast::error_code, size_t) { self->close(); });
            return;
        }
        bool head = request_.method == "HEAD";
        response_.emplace(http::status(r.status), 11);
        auto& m = *response_;
        if (!r.content_type.empty()) m.set(http::field::content_type, r.content_type);
        for (auto& [n, v] : r.headers) m.set(n, v);
        bool keep = keep_alive_ && !server_.stopping;
        m.keep_alive(keep);
        size_t size = r.body.size();
        if (!head) m.body() = std::move(r.body);
        if (r.status != 204 && r.status != 304) m.content_length(size);
        response_log_ = std::move(r);
        response_log_.body.clear();
        lowest().expires_after(seconds(10 + double(size) / server_.settings.body_rate));
        auto done = [self = shared_from_this(), keep](beast::error_code ec, size_t) {
            self->written(ec, keep);
        };
        if (head) {
            serializer_.emplace(m);
            if (tls_)
                http::async_write_header(*tls_, *serializer_, done);
            else
                http::async_write_header(*plain_, *serializer_, done);
        } else {
            write_message(m, done);
        }
    }

    void written(beast::error_code ec, bool keep) {
        double ms = std::chrono::duration<double, std::milli>(Clock::now() - started_).count();
        server_.logger(request_, response_log_, ms);
        serializer_.reset();
        response_.reset();
        if (ec) return close();
        if (!keep) return linger_ ? linger() : close();
        wait_request();
    }

    // After an error answer the client may still be sending: read and drop what comes for a
    // moment, so that closing with unread bytes does not reset the connection before the client
    // has read the answer.
    void linger() {
        beast::error_code ignored;
        lowest().socket().shutdown(tcp::socket::shutdown_send, ignored);
        lowest().expires_after(std::chrono::seconds(2));
        discard_.resize(16 << 10);
        linger_left_ = 8 << 20;
        drop_some();
    }

    void drop_some() {
        lowest().async_read_some(asio::buffer(discard_),
                             [self = shared_from_this()](beast::error_code ec, size_t n) {
                                 if (ec || n >= self->linger_left_) return self->close();
                                 self->linger_left_ -= n;
                                 self->drop_some();
                             });
    }

    void close() {
        if (closed_) return;
        closed_ = true;
        beast::error_code ignored;
        lowest().socket().shutdown(tcp::socket::shutdown_both, ignored);
        lowest().socket().close(ignored);
    }

    beast::tcp_stream& lowest() { return tls_ ? tls_->next_layer() : *plain_; }

    HttpServer::Impl& server_;
    std::optional<beast::tcp_stream> plain_;
    std::optional<beast::ssl_stream<beast::tcp_stream>> tls_;
    std::string peer_;
    beast::flat_buffer buffer_{64 << 10};
    std::optional<http::request_parser<http::string_body>> parser_;
    std::optional<http::response<http::string_body>> response_;
    std::optional<http::response_serializer<http::string_body>> serializer_;
    Request request_;
    Response response_log_;
    Clock::time_point started_ = Clock::now();
    bool keep_alive_ = true, idle_ = true, linger_ = false, closed_ = false;
    std::vector<char> discard_;
    size_t linger_left_ = 0;
};

void HttpServer::Impl::accept() {
    auto& loop = *loops[next_loop++ % loops.size()];
    acceptor->async_accept(loop.ioc, [this](beast::error_code ec,
                                                          tcp::socket socket) {
        if (ec == asio::error::operation_aborted || !acceptor->is_open()) return;
        if (ec) {
            // Out of descriptors and the like: wait a moment rather than spin, then go on.
            log(LogLevel::warn, "accept failed", {{"error", ec.message()}});
            retry_timer.expires_after(std::chrono::milliseconds(50));
            retry_timer.async_wait([this](beast::error_code e) {
                if (!e) accept();
            });
            return;
        }
        on_socket(std::move(socket));
        accept();
    });
}

void HttpServer::Impl::on_socket(tcp::socket socket) {
    beast::error_code ec;
    socket.set_option(tcp::no_delay(true), ec);
    if (stopping) return;
    if (open.load() >= settings.max_connections) return refuse(socket);
    std::make_shared<Connection>(*this, std::move(socket), tls.has_value())->start();
}

// Past the connection cap: a short answer without reading the request, and the connection ends.
void HttpServer::Impl::refuse(tcp::socket& socket) {
    static int64_t last_warning = 0;
    int64_t now = std::chrono::duration_cast<std::chrono::seconds>(
                      Clock::now().time_since_epoch())
                      .count();
    if (now != last_warning) {
        last_warning = now;
        log(LogLevel::warn, "connection refused: too many connections",
            {{"limit", settings.max_connections}});
    }
    beast::error_code ec;
    if (!tls) {
        static const char kBusy[] =
            "HTTP/1.1 503 Service Unavailable\r\nContent-Type: application/json\r\n"
            "Retry-After: 1\r\nConnection: close\r\nContent-Length: 61\r\n\r\n"
            R"({"error":"Server busy, try again","message":"Server busy, try"})";
        socket.non_blocking(true, ec);
        socket.write_some(asio::buffer(kBusy, sizeof kBusy - 1), ec);
    }
    socket.shutdown(tcp::socket::shutdown_both, ec);
    socket.close(ec);
}

HttpServer::HttpServer(NetSettings settings, Handler handler, Logger logger) : impl_(new Impl) {
    impl_->settings = std::move(settings);
    impl_->handler = std::move(handler);
    impl_->logger = std::move(logger);
}

HttpServer::~HttpServer() {
    stop();
}

void HttpServer::start() {
    auto& s = impl_->settings;
    if (!s.cert_file.empty()) {
        auto& ctx = impl_->tls.emplace(asio::ssl::context::tls_server);
        ctx.set_options(asio::ssl::context::default_workarounds | asio::ssl::context::no_sslv2 |
                        asio::ssl::context::no_sslv3 | asio::ssl::context::no_tlsv1 |
                        asio::ssl::context::no_tlsv1_1 | asio::ssl::context::single_dh_use);
        beast::error_code ec;
        ctx.use_certificate_chain_file(s.cert_file, ec);
        if (!ec) ctx.use_private_key_file(s.key_file, asio::ssl::context::pem, ec);
        if (ec) throw std::runtime_error("cannot load the TLS certificate or key");
    }
    beast::error_code ec;
    auto address = asio::ip::make_address(s.host == "localhost" ? "127.0.0.1" : s.host, ec);
    if (ec) throw std::runtime_error("cannot listen on " + s.host + ": not an IP address");
    tcp::endpoint endpoint(address, uint16_t(s.port));
    auto& acceptor = impl_->acceptor.emplace(impl_->accept_ioc);
    acceptor.open(endpoint.protocol(), ec);
    // SO_REUSEADDR only, never SO_REUSEPORT: a second server must not share a port already
    // served.
    if (!ec) acceptor.set_option(asio::socket_base::reuse_address(true), ec);
    if (!ec) acceptor.bind(endpoint, ec);
    if (!ec) acceptor.listen(asio::socket_base::max_listen_connections, ec);
    if (ec)
        throw std::runtime_error("cannot listen on " + s.host + ":" + std::to_string(s.port) +
                                 ": " + ec.message());
    impl_->port = acceptor.local_endpoint().port();
    for (int i = 0; i < std::max(1, s.workers); ++i)
        impl_->loops.push_back(std::make_unique<Impl::Loop>());
    impl_->accept();
    impl_->accept_thread = std::thread([this] { impl_->accept_ioc.run(); });
    for (auto& loop : impl_->loops)
        impl_->io_threads.emplace_back([l = loop.get()] { l->ioc.run(); });
    impl_->started = true;
}

int HttpServer::port() const {
    return impl_->port;
}

void HttpServer::stop() {
    auto& m = *impl_;
    if (!m.started || m.stopped) return;
    m.stopped = true;
    m.stopping = true;
    asio::post(m.accept_ioc, [&m] {
        beast::error_code ec;
        m.acceptor->close(ec);
        m.retry_timer.cancel();
    });
    m.accept_thread.join();
    m.each_session([](Connection& c) { c.drain(); });
    auto deadline = Clock::now() + seconds(m.settings.drain_s);
    while (m.open.load() > 0 && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (m.open.load() > 0) {
        log(LogLevel::warn, "closing slow connections", {{"connections", m.open.load()}});
        m.each_session([](Connection& c) { c.force_close(); });
        auto grace = Clock::now() + std::chrono::seconds(1);
        while (m.open.load() > 0 && Clock::now() < grace)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    for (auto& loop : m.loops) {
        loop->work.reset();
        loop->ioc.stop();
    }
    for (auto& t : m.io_threads) t.join();
    m.io_threads.clear();
}

}  // namespace orvanti::server
