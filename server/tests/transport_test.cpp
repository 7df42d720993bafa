// The HTTP transport over loopback sockets, byte for byte: deadlines, limits, pipelining, the
// connection cap and the static files of a web build.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>
#include <zlib.h>

#include "base64.h"
#include "server.h"

using namespace orvanti::server;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

namespace {

// Drives a Server inside the test process through raw loopback sockets, which can send bytes a
// proper HTTP client would not, and through httplib where ordinary requests will do. TransportTest
// gives each test an empty directory; start() opens SQLite storage there and launches the server,
// and port() may be called only after that. Socket owns one connection, sends bytes as given and
// gathers the reply until the line falls quiet, and statuses() reduces that reply to its codes.
// Several tests end with healthy(), which shows on a new connection that the server still answers.
class Socket {
  public:
    // A failed connect is only recorded, for the test to assert on. Success means the kernel
    // completed the handshake, not that the server has already accepted the connection.
    explicit Socket(int port) {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(uint16_t(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    }
    // Each Socket must stay the sole owner of its descriptor, since a copy would close it a second
    // time.
    ~Socket() { close(fd_); }
    bool connected() const { return connected_; }

    // Loops because send may take only part of the bytes. False means the connection failed, which
    // some tests read as the server having cut it.
    bool send_all(std::string_view bytes) {
        while (!bytes.empty()) {
            ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (n <= 0) return false;
            bytes.remove_prefix(size_t(n));
        }
        return true;
    }

    // Reads what comes within `wait` ms of quiet; sets `closed` when the server ended the
    // connection.
    std::string read_for(int wait_ms, bool* closed = nullptr) {
        std::string out;
        char buf[65536];
        for (;;) {
            pollfd p{fd_, POLLIN, 0};
            // A timeout or a poll error ends the read without touching closed.
            if (poll(&p, 1, wait_ms) <= 0) break;
            ssize_t n = recv(fd_, buf, sizeof buf, 0);
            // Zero is an orderly close and a negative value an error such as a reset; both count
            // as closed.
            if (n <= 0) {
                if (closed) *closed = true;
                break;
            }
            out.append(buf, size_t(n));
        }
        return out;
    }

    // Blocks until the server closes (true) or `limit_ms` passes (false).
    bool closed_within(int limit_ms) {
        auto end = Clock::now() + std::chrono::milliseconds(limit_ms);
        char buf[4096];
        while (Clock::now() < end) {
            pollfd p{fd_, POLLIN, 50};
            if (poll(&p, 1, 50) > 0 && recv(fd_, buf, sizeof buf, 0) <= 0) return true;
        }
        return false;
    }

  private:
    int fd_ = -1;
    bool connected_ = false;
};

// Status codes of the answers in a byte stream, in order.
std::vector<int> statuses(const std::string& stream) {
    std::vector<int> out;
    // The code starts 9 characters in, after "HTTP/1.1 ", and atoi stops at the next space:
    // "HTTP/1.1 404 Not Found" gives 404. A body containing the same prefix would be counted too.
    for (size_t at = stream.find("HTTP/1.1 "); at != std::string::npos;
         at = stream.find("HTTP/1.1 ", at + 1))
        out.push_back(std::atoi(stream.c_str() + at + 9));
    return out;
}

class TransportTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("orvanti-transport-" + std::to_string(getpid()));
        // Clears what an earlier run with the same process id may have left, so no old database is
        // picked up.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override {
        // The server goes before its directory, so the database is not deleted from under it. If
        // start() was never called this does nothing.
        server_.reset();
        fs::remove_all(dir_);
    }

    // Takes the settings by value and overrides port, threads and pool, so a test cannot choose
    // those three. Port 0 lets the system pick, and port() reports the result.
    void start(Settings s) {
        s.port = 0;
        s.threads = 4;
        s.pool = 2;
        server_ = std::make_unique<Server>(s, open_storage("sqlite:" + (dir_ / "db").string(), 2));
        server_->start();
    }
    int port() const { return server_->port(); }

    bool healthy() {
        httplib::Client c("127.0.0.1", port());
        // Without a short limit, a stuck server would hold the test for the client's default
        // timeout.
        c.set_read_timeout(2);
        auto r = c.Get("/health");
        return r && r->status == 200;
    }

    fs::path dir_;
    std::unique_ptr<Server> server_;
};

TEST_F(TransportTest, SlowHeadersAndIdleConnectionsAreCutAtTheirDeadlines) {
    Settings s;
    s.header_timeout_s = 0.6;
    s.idle_timeout_s = 0.4;
    start(s);
    // Both connections open together, so the idle one waits in silence while the slow one
    // trickles.
    Socket slow(port()), idle(port());
    ASSERT_TRUE(slow.connected() && idle.connected());
    auto begun = Clock::now();
    // One header line every 100 ms: the connection never idles, yet its headers never end.
    bool cut = false;
    slow.send_all("GET /health HTTP/1.1\r\nHost: x\r\n");
    // Each quiet round lasts about 100 ms, so 40 rounds give up after some 4 s, well past the 0.6
    // s header deadline.
    for (int i = 0; i < 40 && !cut; ++i) {
        cut = !slow.send_all("X-Trickle: " + std::to_string(i) + "\r\n");
        bool closed = false;
        std::string got = slow.read_for(100, &closed);
        if (closed || !got.empty()) {
            cut = true;
            // The close may arrive without an answer, so a 408 is required only when bytes were
            // received.
            if (!got.empty()) {
                EXPECT_EQ(statuses(got), std::vector<int>{408}) << got;
            }
        }
    }
    double seconds = std::chrono::duration<double>(Clock::now() - begun).count();
    EXPECT_TRUE(cut);
    // The trickle must not extend the deadline: 0.6 s is expected, and the rest is slack for a
    // busy machine.
    EXPECT_LT(seconds, 2.5) << "the header deadline did not hold";
    EXPECT_TRUE(idle.closed_within(2000)) << "an idle keep-alive connection was kept";
    EXPECT_TRUE(healthy());
}

TEST_F(TransportTest, LimitsHoldForEveryKindOfBody) {
    Settings s;
    // 64 << 10 is 65536 bytes, the limit the body cases below are measured against.
    s.max_body = 64 << 10;
    start(s);
    std::string upload = "POST /post/v2/?event=userdata&appName=orvanti&accountID=big HTTP/1.1\r\n"
                         "Host: x\r\nContent-Type: application/x-www-form-urlencoded\r\n";
    // A chunked body over the limit, in many small chunks.
    std::string chunk(4096, 'A');
    std::string chunked = upload + "Transfer-Encoding: chunked\r\n\r\n";
    // Chunk sizes are hexadecimal: 1000 is 4096 bytes. Forty of them make 163840, over the limit,
    // though no single chunk is.
    for (int i = 0; i < 40; ++i) chunked += "1000\r\n" + chunk + "\r\n";
    chunked += "0\r\n\r\n";
    std::string many_headers = "GET /health HTTP/1.1\r\nHost: x\r\n";
    for (int i = 0; i < 150; ++i) many_headers += "X-H" + std::to_string(i) + ": v\r\n";
    many_headers += "\r\n";
    struct Case {
        const char* what;
        std::string bytes;
        int status;
    } cases[] = {
        {"chunked body over the limit", chunked, 413},
        {"declared length over the limit",
         upload + "Content-Length: " + std::to_string(1 << 20) + "\r\n\r\n" + chunk, 413},
        {"too many headers", many_headers, 431},
        {"headers too large", "GET /health HTTP/1.1\r\nX-Big: " + std::string(40000, 'b') + "\r\n\r\n",
         431},
        {"target too long", "GET /health?" + std::string(9000, 'q') + " HTTP/1.1\r\n\r\n", 414},
        {"not HTTP", "HELLO THERE\r\n\r\n", 400},
    };
    for (const auto& c : cases) {
        Socket sock(port());
        // The result is ignored on purpose: the server may answer and close before it has taken
        // all the bytes.
        sock.send_all(c.bytes);
        bool closed = false;
        std::string got = sock.read_for(1500, &closed);
        // Must stop the test here, because the next line reads element 0.
        ASSERT_FALSE(statuses(got).empty()) << c.what;
        EXPECT_EQ(statuses(got)[0], c.status) << c.what;
    }
    // A form-encoded upload well past 8 KiB but within the limit is stored whole.
    std::string name(30000, 'n');
    std::string record = R"({"credits":5,"username":")" + name + R"("})";
    std::string body = "&score=" + base64_encode("5") + "&userData=" + base64_encode(record);
    httplib::Client c("127.0.0.1", port());
    // Sends the path and query exactly as written, with no second round of escaping.
    c.set_url_encode(false);
    auto r = c.Post("/post/v2/?event=userdata&appName=orvanti&accountID=big", body,
                    "application/x-www-form-urlencoded");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    auto back = c.Get("/get/v2/?event=userdata&appName=orvanti&accountID=big");
    ASSERT_TRUE(back);
    EXPECT_NE(back->body.find(name), std::string::npos);
    EXPECT_TRUE(healthy());
}

TEST_F(TransportTest, PipelinedRequestsAreAnsweredInOrder) {
    // Default settings, apart from those start() overrides.
    start({});
    std::string body = "&score=" + base64_encode("77") + "&userData=" +
                       base64_encode(R"({"credits":77,"username":"pipe"})");
    // Five requests in a single send. The same record is read before and after its upload, so the
    // codes 404, 200, 200 come out only if the requests take effect in order.
    std::string stream =
        "GET /get/v2/?event=userdata&appName=orvanti&accountID=pipe HTTP/1.1\r\nHost: x\r\n\r\n"
        "POST /post/v2/?event=userdata&appName=orvanti&accountID=pipe HTTP/1.1\r\nHost: x\r\n"
        "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
        std::to_string(body.size()) + "\r\n\r\n" + body +
        "GET /get/v2/?event=userdata&appName=orvanti&accountID=pipe HTTP/1.1\r\nHost: x\r\n\r\n"
        "GET /nowhere HTTP/1.1\r\nHost: x\r\n\r\n"
        "GET /health HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
    Socket sock(port());
    ASSERT_TRUE(sock.send_all(stream));
    bool closed = false;
    std::string got;
    // Answers may come in several bursts, so it reads until all five are in, the server closes, or
    // 20 rounds have passed.
    for (int i = 0; i < 20 && !closed && statuses(got).size() < 5; ++i) got += sock.read_for(200, &closed);
    EXPECT_EQ(statuses(got), (std::vector<int>{404, 200, 200, 404, 200})) << got;
    // The restore after the upload sees it: the answers are for the requests in their order.
    size_t third = got.find("HTTP/1.1", got.find("HTTP/1.1", got.find("HTTP/1.1") + 1) + 1);
    EXPECT_NE(got.find(R"("username":"pipe")", third), std::string::npos) << got;
    EXPECT_NE(got.find(R"("status":"ok")"), std::string::npos);
}

TEST_F(TransportTest, ConnectionsPastTheCapAreRefusedClearly) {
    Settings s;
    s.max_connections = 3;
    start(s);
    std::vector<std::unique_ptr<Socket>> held;
    for (int i = 0; i < 3; ++i) held.push_back(std::make_unique<Socket>(port()));
    // A finished connect may still be waiting in the accept queue; the pause lets the server count
    // all three before the fourth arrives.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    Socket extra(port());
    extra.send_all("GET /health HTTP/1.1\r\nHost: x\r\n\r\n");
    bool closed = false;
    std::string got = extra.read_for(1000, &closed);
    // Comparing whole vectors also demands exactly one answer.
    EXPECT_EQ(statuses(got), std::vector<int>{503}) << got;
    // Destroying the sockets closes them, and the pause after it gives the server time to free the
    // places before healthy() needs one.
    held.clear();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_TRUE(healthy());
}

// Returns the inflated bytes, or an empty string when the stream is damaged or cut short.
std::string gunzip(const std::string& in) {
    z_stream z{};
    // 15 selects the largest window and adding 16 makes zlib accept only a gzip wrapper, so a zlib
    // or raw deflate body would fail.
    inflateInit2(&z, 15 + 16);
    std::string out;
    char buf[65536];
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    z.avail_in = uInt(in.size());
    int rc;
    do {
        z.next_out = reinterpret_cast<Bytef*>(buf);
        z.avail_out = sizeof buf;
        rc = inflate(&z, Z_NO_FLUSH);
        // Only the filled part of the buffer is kept: its size less the room inflate left over.
        out.append(buf, sizeof buf - z.avail_out);
    } while (rc == Z_OK);
    inflateEnd(&z);
    return rc == Z_STREAM_END ? out : "";
}

TEST_F(TransportTest, WebDirectoryServesItsFilesAndNothingElse) {
    // The private directory is a sibling of the web root, so one ".." or one followed symlink is
    // enough to reach it.
    fs::path web = dir_ / "web", outside = dir_ / "private";
    fs::create_directories(web / "sub");
    fs::create_directories(outside);
    auto write = [](const fs::path& p, const std::string& text) { std::ofstream(p) << text; };
    std::string js(5000, 'x');
    write(web / "index.html", "<!DOCTYPE html><title>game</title>");
    write(web / "orvanti.js", js);
    // The explicit length 4 is needed: the literal starts with a NUL and would otherwise become an
    // empty string.
    write(web / "orvanti.wasm", std::string("\0asm", 4) + std::string(3000, '\1'));
    write(web / "orvanti.data", std::string(2000, 'd'));
    write(web / "sub" / "icon.png", "\x89PNG....");
    write(outside / "secret.txt", "the database password");
    // One link to a file and one to a directory, so both the last part of a path and a middle part
    // are tried.
    fs::create_symlink(outside / "secret.txt", web / "link.txt");
    fs::create_directory_symlink(outside, web / "linkdir");
    Settings s;
    s.web_dir = web.string();
    start(s);

    httplib::Client c("127.0.0.1", port());
    c.set_url_encode(false);
    // Keeps the body as it came over the wire, so the test can measure and inflate the gzip bytes
    // itself.
    c.set_decompress(false);
    // A null type marks a path that must give 404 rather than a file.
    struct Type {
        const char* path;
        const char* type;
    } types[] = {{"/", "text/html; charset=utf-8"},
                 {"/index.html", "text/html; charset=utf-8"},
                 {"/orvanti.js", "text/javascript; charset=utf-8"},
                 {"/orvanti.wasm", "application/wasm"},
                 {"/orvanti.data", "application/octet-stream"},
                 {"/sub/icon.png", "image/png"},
                 {"/sub/", nullptr}};
    for (auto& t : types) {
        auto r = c.Get(t.path);
        ASSERT_TRUE(r) << t.path;
        if (!t.type) {
            EXPECT_EQ(r->status, 404) << t.path;  // a directory without its index.html
            continue;
        }
        EXPECT_EQ(r->status, 200) << t.path;
        EXPECT_EQ(r->get_header_value("Content-Type"), t.type) << t.path;
        EXPECT_FALSE(r->get_header_value("Cache-Control").empty()) << t.path;
    }
    // Compressed for a client that asks, byte-identical once inflated; plain otherwise.
    auto zipped = c.Get("/orvanti.js", {{"Accept-Encoding", "gzip, deflate"}});
    ASSERT_TRUE(zipped);
    EXPECT_EQ(zipped->get_header_value("Content-Encoding"), "gzip");
    EXPECT_LT(zipped->body.size(), js.size());
    EXPECT_EQ(gunzip(zipped->body), js);
    // A quality of 0 means the client refuses gzip, even though the header names it.
    auto plain = c.Get("/orvanti.js", {{"Accept-Encoding", "gzip;q=0"}});
    EXPECT_EQ(plain->body, js);
    // Sending back the tag from the earlier answer must give 304, not the file again.
    auto again = c.Get("/orvanti.js", {{"If-None-Match", zipped->get_header_value("ETag")}});
    EXPECT_EQ(again->status, 304);
    // The protocol still answers beside the files.
    EXPECT_EQ(c.Get("/health")->status, 200);

    // Plain and percent-encoded ways up and out (%2e is a dot, %2f a slash), the two symlinks, an
    // encoded NUL, an invalid escape and backslashes as separators.
    const char* refused[] = {"/../private/secret.txt", "/sub/../../private/secret.txt",
                             "/%2e%2e/private/secret.txt", "/sub/%2E%2E%2F%2E%2E%2Fprivate/secret.txt",
                             "/..%2fprivate%2fsecret.txt", "/link.txt", "/linkdir/secret.txt",
                             "/orvanti.js%00.png", "/%zz", "/sub\\..\\..\\private\\secret.txt"};
    for (const char* path : refused) {
        // A raw socket puts the path on the wire untouched, where an HTTP client might rewrite it.
        Socket sock(port());
        sock.send_all(std::string("GET ") + path + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
        std::string got = sock.read_for(1000);
        ASSERT_FALSE(statuses(got).empty()) << path;
        EXPECT_GE(statuses(got)[0], 400) << path;
        // The word comes from secret.txt, so finding it would mean the file's content leaked,
        // whatever the status says.
        EXPECT_EQ(got.find("password"), std::string::npos) << path;
    }
}

}  // namespace
