// The game server's request parsing: the input is the raw bytes a client sends on one
// connection (one request or several), served by a real server over loopback with its SQLite
// storage, the debug endpoints on. Every request the server accepts must be answered by its
// own handlers: a handler that fails with an unexpected error (the 500 answer) is a finding.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "log.h"
#include "server.h"
#include "storage.h"
#include "support.h"

using namespace orvanti::server;

namespace {

Server& server() {
    static Server* running = [] {
        set_log_level(LogLevel::error);
        Settings settings;
        settings.port = 0;
        settings.admin_token = "fuzz-admin-token";
        settings.threads = 4;
        settings.pool = 2;
        settings.machine_configs = {{"ostrel", {{"spinLength", 1200}}}};
        const std::string where = "sqlite:" + (fuzz::scratchDir() / "server.sqlite3").string();
        // Never destroyed: the server thread runs until the process ends.
        auto* s = new Server(settings, open_storage(where, settings.pool));
        s->start();
        return s;
    }();
    return *running;
}

// Sends the bytes on a fresh connection and reads the answers until the server closes. The
// sending side is ended only once the answers have stopped coming for a moment: the HTTP
// library takes a peer that has ended its side as gone, and then writes no answer at all.
std::string exchange(int port, std::string_view bytes) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) fuzz::fail("no socket");
    // Hundreds of connections a second, each waiting out its close for a minute, would use up
    // the local ports: each comes from the next of 200 loopback addresses, with ports of its own.
    static uint32_t next = 0;
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK + 1 + next++ % 200);
    if (bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0)
        fuzz::fail("cannot bind a loopback address");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        fuzz::fail("cannot connect to the server");
    // The server may answer and close before it has read everything (a refused header).
    size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<size_t>(n);
    }
    std::string answer;
    char buffer[16384];
    bool ended = false;
    for (;;) {
        pollfd ready{fd, POLLIN, 0};
        // Quiet for a moment (2 ms before the first answer, 1 ms after one): end our side.
        // After that, wait for the server to close (its own read time-out is 10 s).
        const int n = poll(&ready, 1, ended ? 20'000 : answer.empty() ? 2 : 1);
        if (n < 0) break;
        if (n == 0) {
            if (ended) fuzz::fail("the server neither answered nor closed within 20 s");
            shutdown(fd, SHUT_WR);
            ended = true;
            continue;
        }
        const ssize_t got = recv(fd, buffer, sizeof buffer, 0);
        if (got <= 0) break;
        answer.append(buffer, static_cast<size_t>(got));
    }
    close(fd);
    return answer;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string answer =
        exchange(server().port(), std::string_view(reinterpret_cast<const char*>(data), size));
    if (answer.starts_with("HTTP/1.1 500 ")) fuzz::fail("a request handler failed (answer 500)");
    return 0;
}
