/*
 * Starts a server program as a child process for a test and stops it when the object goes away.
 * The constructor makes a data folder, picks a port, spawns the binary with both on its command
 * line, then polls the port until a connection succeeds or ten seconds pass. Neither a failed
 * spawn nor a timeout throws, so a test has to ask running() after construction. The destructor
 * ends the child first and then removes its folder.
 */
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace online_e2e {

// The real orvanti-server, started on a free loopback port with a database of its own.
class ServerProcess {
  public:
    static std::filesystem::path binary() {
#ifdef ORVANTI_SERVER_BINARY
        return ORVANTI_SERVER_BINARY;
#else
        return {};
#endif
    }
    static bool available() {
        const auto path = binary();
        return !path.empty() && std::filesystem::exists(path);
    }

    explicit ServerProcess(std::vector<std::string> extra = {}) {
        // The process id keeps concurrent test programs apart, the counter several servers within
        // one program.
        dir_ = std::filesystem::temp_directory_path() /
               ("orvanti-e2e-" + std::to_string(::getpid()) + "-" + std::to_string(++count()));
        std::filesystem::create_directories(dir_);
        port_ = freePort();
        std::vector<std::string> args = {
            binary().string(), "--port", std::to_string(port_), "--data", dir_.string(),
            "--log-level",     "warn"};
        args.insert(args.end(), extra.begin(), extra.end());
        // These pointers lead into the strings of args, so args must not change from here until
        // the spawn. The list ends with a null pointer, as posix_spawn requires.
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, argv[0], nullptr, nullptr, argv.data(), environ) != 0) pid_ = -1;
        // Ready once it accepts connections.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // A failed spawn leaves pid_ at -1, which skips the wait.
        while (pid_ > 0 && std::chrono::steady_clock::now() < until && !accepts())
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ~ServerProcess() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            int status = 0;
            ::waitpid(pid_, &status, 0);
        }
        // With an error code, a failed removal does not throw out of the destructor.
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    bool running() const {
        return pid_ > 0 && accepts();
    }
    std::string url() const {
        return "http://127.0.0.1:" + std::to_string(port_);
    }
    const std::filesystem::path& dir() const {
        return dir_;
    }

  private:
    static int& count() {
        static int n = 0;
        return n;
    }
    static int freePort() {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        // The port stays 0, which asks the system for a free one; getsockname then tells which it
        // gave.
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        socklen_t len = sizeof addr;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
        ::close(fd);
        return ntohs(addr.sin_port);
    }
    bool accepts() const {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = htons(static_cast<uint16_t>(port_));
        const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
        ::close(fd);
        return ok;
    }

    std::filesystem::path dir_;
    int port_ = 0;
    pid_t pid_ = -1;
};

}  // namespace online_e2e
