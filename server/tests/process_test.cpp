// The executable itself: usage, refusal of unsafe settings, and a clean stop on SIGTERM.
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

namespace {

std::string run_binary(const std::string& binary, const std::string& args, int* status) {
    std::string out;
    FILE* p = popen((binary + " " + args + " 2>&1").c_str(), "r");
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    *status = pclose(p);
    return out;
}

std::string run(const std::string& args, int* status) {
    return run_binary(ORVANTI_SERVER_BINARY, args, status);
}

TEST(ServerProcess, HelpAndRefusedSettings) {
    int status = 0;
    std::string help = run("--help", &status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_NE(help.find("--database"), std::string::npos);
    EXPECT_NE(help.find("--admin-token"), std::string::npos);
    run("--no-such-option", &status);
    EXPECT_EQ(WEXITSTATUS(status), 2);
    std::string remote = run("--host 0.0.0.0 --port 0 --data /tmp", &status);
    EXPECT_NE(WEXITSTATUS(status), 0);
    EXPECT_NE(remote.find("loopback"), std::string::npos);
}

TEST(ServerProcess, SigtermFinishesTheRequestInFlight) {
    auto dir = std::filesystem::temp_directory_path() /
               ("orvanti-server-process-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    // A free port: bind one, read it back, close it, hand it to the server.
    int probe = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(probe, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    socklen_t len = sizeof addr;
    getsockname(probe, reinterpret_cast<sockaddr*>(&addr), &len);
    int port = ntohs(addr.sin_port);
    close(probe);

    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        execl(ORVANTI_SERVER_BINARY, ORVANTI_SERVER_BINARY, "--port", std::to_string(port).c_str(),
              "--data", dir.c_str(), "--test-controls", "--log-level", "warn", nullptr);
        _exit(127);
    }
    httplib::Client client("127.0.0.1", port);
    bool up = false;
    for (int i = 0; i < 100 && !up; ++i) {
        auto r = client.Get("/health");
        up = r && r->status == 200;
        if (!up) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_TRUE(up);
    ASSERT_EQ(
        client.Post("/test/next", R"({"delayMs":800,"event":"currentrank"})", "application/json")
            ->status,
        200);
    std::thread slow([&] {
        httplib::Client c("127.0.0.1", port);
        auto r = c.Get("/get/v2/?event=currentrank&appName=orvanti&score=5&accountID=dev-1");
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 200);
        EXPECT_TRUE(r->body.starts_with(R"({"rank":)")) << r->body;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // A tiny load run meanwhile: every request answered.
    int load_status = 0;
    std::string load =
        run_binary(ORVANTI_LOAD_BINARY,
                   "--port " + std::to_string(port) + " --clients 4 --requests 200 --accounts 50",
                   &load_status);
    EXPECT_EQ(WEXITSTATUS(load_status), 0) << load;
    kill(pid, SIGTERM);
    slow.join();
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    std::filesystem::remove_all(dir);
}

}  // namespace
