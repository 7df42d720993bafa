// The main thread's cost of web requests: a frame while requests are under way, and send().
// The answers never come (a listener that never answers), so every request stays in flight
// for the whole measurement.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "engine/net/curl_web_requests.h"
#include "engine/testing/test_app.h"

namespace {

// A loopback port that takes connections into its backlog and never reads or answers.
struct SilentPort {
    int fd = -1;
    int port = 0;
    SilentPort() {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::listen(fd, 512);
        socklen_t len = sizeof addr;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
        port = ntohs(addr.sin_port);
    }
    ~SilentPort() { ::close(fd); }
};

void BM_FrameWithRequestsInFlight(benchmark::State& state) {
    engine::TestApp app;
    SilentPort silent;
    engine::CurlWebRequests web(app->mainThread());
    engine::WebRequest request;
    request.url = "http://127.0.0.1:" + std::to_string(silent.port) + "/get/v2/?event=x";
    request.timeoutMs = 600'000;
    for (int i = 0; i < state.range(0); ++i) web.send(request, [](const engine::WebResponse&) {});
    for (auto _ : state) app.frames(1);
    state.counters["inFlight"] = static_cast<double>(web.inFlight());
}
BENCHMARK(BM_FrameWithRequestsInFlight)->Arg(0)->Arg(10)->Arg(100)->Unit(benchmark::kMicrosecond);

void BM_Send(benchmark::State& state) {
    engine::TestApp app;
    SilentPort silent;
    engine::CurlWebRequests web(app->mainThread());
    engine::WebRequest request;
    request.method = "POST";
    request.url = "http://127.0.0.1:" + std::to_string(silent.port) + "/post/v2/?event=userdata";
    request.headers = {{"Content-Type", "application/x-www-form-urlencoded"}};
    request.body = std::string(4096, 'A');
    request.timeoutMs = 600'000;
    for (auto _ : state) web.send(request, [](const engine::WebResponse&) {});
}
BENCHMARK(BM_Send)->Iterations(200)->Unit(benchmark::kMicrosecond);

}  // namespace
