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
#include <vector>

namespace {

// Runs the built server as a separate process and judges it by exit status, captured output and
// its answers over loopback. Commands expected to end by themselves go through run_binary, which
// blocks until they do and hands back the raw wait status, so callers unpack it with WEXITSTATUS.
// Long-lived servers go through spawn, which returns at once, so a test must poll with
// wait_until_up before relying on them. Such a server is then sent SIGTERM and reaped with waitpid
// before its temporary directory is removed.
std::string run_binary(const std::string& binary, const std::string& args, int* status) {
    std::string out;
    // The line goes through the shell, which splits it at spaces. Folding stderr into stdout is
    // what lets the tests search the returned text for error messages.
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
    // run waits for the process to end, so a server that accepted these settings would hang here
    // instead of failing an expectation.
    std::string remote = run("--host 0.0.0.0 --port 0 --data /tmp", &status);
    EXPECT_NE(WEXITSTATUS(status), 0);
    EXPECT_NE(remote.find("loopback"), std::string::npos);
}

// The kernel picks the port, and nothing holds it after the close, so callers use the number right
// away.
int free_port() {
    // Bind port 0, read the port back, close it.
    int probe = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(probe, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    // Overwrites addr with the bound address. Its port is in network byte order, hence ntohs on
    // return.
    getsockname(probe, reinterpret_cast<sockaddr*>(&addr), &len);
    close(probe);
    return ntohs(addr.sin_port);
}

// Starts the server without waiting and returns its pid, or -1 when fork fails. The caller must
// reap it with waitpid.
pid_t spawn(const std::vector<std::string>& args) {
    pid_t pid = fork();
    if (pid == 0) {
        std::vector<char*> argv{const_cast<char*>(ORVANTI_SERVER_BINARY)};
        for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        // execv finds the end of the argument list by this null pointer.
        argv.push_back(nullptr);
        execv(ORVANTI_SERVER_BINARY, argv.data());
        // Reached only when execv fails. _exit skips the exit handlers and stdio buffers copied
        // from the test process, which must not run or be flushed twice.
        _exit(127);
    }
    return pid;
}

// Works for both the plain and the TLS client. The pauses alone add up to 100 x 50 ms = 5 s before
// it gives up; a refused connection yields an empty result and counts as one more try.
template <class Client>
bool wait_until_up(Client& client) {
    for (int i = 0; i < 100; ++i) {
        auto r = client.Get("/health");
        if (r && r->status == 200) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

TEST(ServerProcess, ServesHttpsWithTheGivenCertificate) {
    auto dir =
        std::filesystem::temp_directory_path() / ("orvanti-server-tls-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::string cert = (dir / "cert.pem").string(), key = (dir / "key.pem").string();
    int status = 0;
    // -nodes leaves the key without a passphrase, so the server can load it unattended.
    run_binary("openssl",
               "req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=localhost -keyout " + key +
                   " -out " + cert,
               &status);
    // The directory goes first because GTEST_SKIP returns from the test at once.
    if (WEXITSTATUS(status) != 0) {
        std::filesystem::remove_all(dir);
        GTEST_SKIP() << "no openssl command to make a certificate";
    }
    int port = free_port();
    pid_t pid = spawn({"--port", std::to_string(port), "--data", dir.string(), "--cert", cert,
                       "--key", key, "--log-level", "warn"});
    httplib::SSLClient tls("127.0.0.1", port);
    // The certificate is self-signed, so verification would reject it before any request was made.
    tls.enable_server_certificate_verification(false);
    EXPECT_TRUE(wait_until_up(tls));
    httplib::Client plain("127.0.0.1", port);
    EXPECT_FALSE(plain.Get("/health"));  // no plain HTTP on a TLS port
    kill(pid, SIGTERM);
    waitpid(pid, &status, 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    std::filesystem::remove_all(dir);
}

TEST(ServerProcess, SigtermFinishesTheRequestInFlight) {
    auto dir = std::filesystem::temp_directory_path() /
               ("orvanti-server-process-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    int port = free_port();
    pid_t pid = spawn({"--port", std::to_string(port), "--data", dir.string(), "--test-controls",
                       "--log-level", "warn"});
    // A failed fork gives -1, and kill(-1, ...) would signal every process this user may signal.
    ASSERT_GT(pid, 0);
    httplib::Client client("127.0.0.1", port);
    ASSERT_TRUE(wait_until_up(client));
    ASSERT_EQ(
        client.Post("/test/next", R"({"delayMs":800,"event":"currentrank"})", "application/json")
            ->status,
        200);
    // A second server cannot take the port.
    int second = 0;
    // It gets its own data directory, so the port is the one thing the two servers contend for.
    std::string refused =
        run("--port " + std::to_string(port) + " --data " + (dir / "other").string(), &second);
    EXPECT_NE(WEXITSTATUS(second), 0);
    EXPECT_NE(refused.find("cannot listen"), std::string::npos) << refused;
    std::thread slow([&] {
        httplib::Client c("127.0.0.1", port);
        auto r = c.Get("/get/v2/?event=currentrank&appName=orvanti&score=5&accountID=dev-1");
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 200);
        EXPECT_TRUE(r->body.starts_with(R"({"rank":)")) << r->body;
    });
    // Gives the thread time to get its request to the server before the signal. With the 800 ms
    // delay, about 600 ms then remain for the load run.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // A tiny load run meanwhile: every request answered.
    int load_status = 0;
    std::string load =
        run_binary(ORVANTI_LOAD_BINARY,
                   "--port " + std::to_string(port) + " --clients 4 --requests 200 --accounts 50",
                   &load_status);
    EXPECT_EQ(WEXITSTATUS(load_status), 0) << load;
    kill(pid, SIGTERM);
    // Joined before the wait: the delayed request has to get its full answer although the signal
    // is already sent.
    slow.join();
    int status = 0;
    waitpid(pid, &status, 0);
    // An exit code means something only after a normal exit, not after death by a signal.
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    std::filesystem::remove_all(dir);
}

// Opens a connection and sends the start of a request, never its end.
int slow_client(int port) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(uint16_t(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return -1;
    const char start[] = "GET /health HTTP/1.1\r\nHost: x\r\n";
    // The -1 drops the literal's terminating NUL. Without the blank line that ends a header block,
    // the request stays incomplete.
    send(fd, start, sizeof start - 1, MSG_NOSIGNAL);
    return fd;
}

TEST(ServerProcess, OneServerPerDataDirectoryAndSigtermEndsWithinItsDeadline) {
    auto dir = std::filesystem::temp_directory_path() /
               ("orvanti-server-drain-" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    int status = 0;
    std::string version = run("--version", &status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(version.starts_with("orvanti-server ")) << version;

    int port = free_port();
    // Slow clients would hold their connections for 60 s; the drain gives them 1 s.
    pid_t pid = spawn({"--port", std::to_string(port), "--data", dir.string(), "--header-timeout",
                       "60", "--drain-timeout", "1", "--log-level", "warn"});
    httplib::Client client("127.0.0.1", port);
    ASSERT_TRUE(wait_until_up(client));

    // A second server on the same data directory, on another port, is refused.
    std::string second = run("--port " + std::to_string(free_port()) + " --data " + dir.string(),
                             &status);
    EXPECT_NE(WEXITSTATUS(status), 0);
    EXPECT_NE(second.find("another orvanti-server"), std::string::npos) << second;
    // The refused start must not have disturbed the server that owns the directory.
    EXPECT_TRUE(client.Get("/health"));

    // The player records are the owner's only.
    for (const char* file : {"orvanti.sqlite3", "orvanti.sqlite3-wal"}) {
        auto perms = std::filesystem::status(dir / file).permissions();
        // Masks the group and other bits: 0600 leaves nothing, while 0640 would leave 040 and
        // fail.
        EXPECT_EQ(perms & (std::filesystem::perms::group_all | std::filesystem::perms::others_all),
                  std::filesystem::perms::none)
            << file;
    }

    std::vector<int> slow;
    for (int i = 0; i < 5; ++i) slow.push_back(slow_client(port));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    auto sent = std::chrono::steady_clock::now();
    kill(pid, SIGTERM);
    // Each slow client sends one more header line every 200 ms meanwhile.
    bool exited = false;
    // At most 50 x 200 ms = 10 s, so a server that never drains cannot hang the test.
    for (int tick = 0; tick < 50 && !exited; ++tick) {
        // Once the server has closed a connection this send just fails; MSG_NOSIGNAL keeps SIGPIPE
        // from killing the test.
        for (int fd : slow) send(fd, "X-Slow: 1\r\n", 11, MSG_NOSIGNAL);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        // With WNOHANG the call returns 0 while the server runs and its pid once it is reaped,
        // which also fills status.
        exited = waitpid(pid, &status, WNOHANG) == pid;
    }
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - sent).count();
    // Only for a server still running: after a successful waitpid the pid is no longer ours to
    // signal.
    if (!exited) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    EXPECT_TRUE(exited);
    // Leaves room above the 1 s drain for polling and shutdown, yet stays far below the 60 s
    // header timeout.
    EXPECT_LT(seconds, 4.0) << "the drain deadline did not hold";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    for (int fd : slow) close(fd);

    // Once it has stopped, the directory is free again.
    pid = spawn({"--port", std::to_string(port), "--data", dir.string(), "--log-level", "warn"});
    // The same client serves again because the new server listens on the same port.
    EXPECT_TRUE(wait_until_up(client));
    kill(pid, SIGTERM);
    waitpid(pid, &status, 0);
    std::filesystem::remove_all(dir);
}

}  // namespace
