#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A small HTTP/1.1 server on 127.0.0.1 for the web-request tests: one thread, one connection
// at a time, optionally over TLS with a certificate made for the test.
namespace test_net {

struct ReceivedRequest {
    std::string method;
    std::string target;
    std::map<std::string, std::string> headers;  // names lower-cased
    std::string body;
};

struct Answer {
    int status = 200;
    std::string body;
    bool silent = false;  // read the request, never answer (a time-out)
};

// A certificate authority and a certificate for 127.0.0.1 signed by it, as PEM files in dir.
struct TestCertificates {
    std::string caFile;
    std::string certFile;
    std::string keyFile;
};
// signedByCa false: the certificate signs itself and no CA file trusts it.
TestCertificates makeCertificates(const std::string& dir, bool signedByCa = true);

class LoopbackServer {
  public:
    using Handler = std::function<Answer(const ReceivedRequest&)>;
    // With certificates the server speaks TLS.
    explicit LoopbackServer(Handler handler, const TestCertificates* tls = nullptr);
    ~LoopbackServer();

    int port() const { return port_; }
    std::string url(const std::string& target) const;
    std::vector<ReceivedRequest> received() const;

  private:
    void serve();
    struct Tls;
    Handler handler_;
    std::unique_ptr<Tls> tls_;
    int listenFd_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    mutable std::mutex mutex_;
    std::vector<ReceivedRequest> received_;
    std::vector<int> silentFds_;
    std::thread thread_;
};

}  // namespace test_net
