/*
 * Creates short-lived certificates and runs a small HTTP or HTTPS server on the loopback address
 * for network tests. makeCertificates writes PEM files, which the constructor loads when TLS is
 * wanted before it opens the socket and starts the thread. That thread takes one connection at a
 * time: it reads and parses the request, records it, asks the handler and sends the answer. The
 * mutex guards the recorded requests, which tests read from their own thread.
 */
#include "loopback_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <csignal>
#include <cstdio>
#include <stdexcept>

namespace test_net {

namespace {

EVP_PKEY* newKey() {
    return EVP_EC_gen("P-256");
}

// Pass the certificate itself as issuer when it is self-signed. X509_add_ext stores a copy, so the
// extension is freed here.
void addExtension(X509* cert, X509* issuer, int nid, const char* value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

// Without an issuer the certificate names itself as issuer and is signed with its own key. The
// caller frees the result.
X509* newCert(EVP_PKEY* key, const char* commonName, X509* issuer, EVP_PKEY* issuerKey, bool isCa,
              long serial) {
    X509* cert = X509_new();
    // Versions count from zero, so 2 means X.509 v3, the version that allows extensions.
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), serial);
    // Valid from an hour ago, which tolerates small clock differences, until a day from now.
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 3600L * 24);
    X509_set_pubkey(cert, key);
    // This points into the certificate, so adding an entry changes the certificate directly and
    // the name must not be freed.
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
    X509_set_issuer_name(cert, issuer ? X509_get_subject_name(issuer) : name);
    X509* signer = issuer ? issuer : cert;
    if (isCa) {
        addExtension(cert, signer, NID_basic_constraints, "critical,CA:TRUE");
        addExtension(cert, signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        addExtension(cert, signer, NID_basic_constraints, "critical,CA:FALSE");
        // Clients that connect by IP address match it against this entry, not against the common
        // name.
        addExtension(cert, signer, NID_subject_alt_name, "IP:127.0.0.1");
        addExtension(cert, signer, NID_ext_key_usage, "serverAuth");
    }
    // Signing comes last because the signature covers all the fields set above.
    X509_sign(cert, issuerKey ? issuerKey : key, EVP_sha256());
    return cert;
}

void writeCert(const std::string& path, X509* cert) {
    FILE* f = std::fopen(path.c_str(), "w");
    if (!f) throw std::runtime_error("cannot write " + path);
    PEM_write_X509(f, cert);
    std::fclose(f);
}

void writeKey(const std::string& path, EVP_PKEY* key) {
    FILE* f = std::fopen(path.c_str(), "w");
    if (!f) throw std::runtime_error("cannot write " + path);
    PEM_write_PrivateKey(f, key, nullptr, nullptr, 0, nullptr, nullptr);
    std::fclose(f);
}

std::string statusText(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 404:
            return "Not Found";
        case 500:
            return "Internal Server Error";
        default:
            return "Status";
    }
}

}  // namespace

// With signedByCa false the server certificate is self-signed, so a client that trusts only caFile
// rejects it. The directory must exist, or writing throws.
TestCertificates makeCertificates(const std::string& dir, bool signedByCa) {
    TestCertificates files{dir + "/ca.pem", dir + "/cert.pem", dir + "/key.pem"};
    EVP_PKEY* caKey = newKey();
    X509* ca = newCert(caKey, "Orvanti test CA", nullptr, nullptr, true, 1);
    EVP_PKEY* key = newKey();
    X509* cert = signedByCa ? newCert(key, "127.0.0.1", ca, caKey, false, 2)
                            : newCert(key, "127.0.0.1", nullptr, nullptr, false, 3);
    writeCert(files.caFile, ca);
    writeCert(files.certFile, cert);
    writeKey(files.keyFile, key);
    X509_free(cert);
    X509_free(ca);
    EVP_PKEY_free(key);
    EVP_PKEY_free(caKey);
    return files;
}

struct LoopbackServer::Tls {
    SSL_CTX* ctx = nullptr;
    ~Tls() { SSL_CTX_free(ctx); }
};

// A null tls gives plain HTTP. The certificate files are read here, so the pointer is not needed
// afterwards.
LoopbackServer::LoopbackServer(Handler handler, const TestCertificates* tls)
    : handler_(std::move(handler)) {
    // A client that gives up mid-answer must not end the test program.
    std::signal(SIGPIPE, SIG_IGN);
    if (tls) {
        tls_ = std::make_unique<Tls>();
        tls_->ctx = SSL_CTX_new(TLS_server_method());
        if (SSL_CTX_use_certificate_file(tls_->ctx, tls->certFile.c_str(), SSL_FILETYPE_PEM) != 1 ||
            SSL_CTX_use_PrivateKey_file(tls_->ctx, tls->keyFile.c_str(), SSL_FILETYPE_PEM) != 1)
            throw std::runtime_error("test certificate not usable");
    }
    listenFd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    int yes = 1;
    ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free port; getsockname below finds out which one.
    addr.sin_port = 0;
    if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(listenFd_, 16) != 0)
        throw std::runtime_error("cannot listen on loopback");
    socklen_t len = sizeof addr;
    ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    // Started last, so serve() finds the socket, port and TLS context ready. Clients may connect
    // even earlier, since the listening socket queues them.
    thread_ = std::thread([this] { serve(); });
}

LoopbackServer::~LoopbackServer() {
    stopping_ = true;
    // The join comes before the closes because serve() uses listenFd_ and adds to silentFds_
    // without a lock. It waits for a connection in progress to finish.
    thread_.join();
    ::close(listenFd_);
    for (int fd : silentFds_) ::close(fd);
}

std::string LoopbackServer::url(const std::string& target) const {
    return std::string(tls_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_) + target;
}

// Returns a copy, so the caller can go through it while the server keeps adding requests.
std::vector<ReceivedRequest> LoopbackServer::received() const {
    std::lock_guard lock(mutex_);
    return received_;
}

void LoopbackServer::serve() {
    while (!stopping_) {
        pollfd p{listenFd_, POLLIN, 0};
        // Wakes every 50 ms to look at stopping_ again; a blocking accept would not notice it.
        if (::poll(&p, 1, 50) <= 0) continue;
        const int fd = ::accept(listenFd_, nullptr, nullptr);
        if (fd < 0) continue;
        SSL* ssl = nullptr;
        if (tls_) {
            ssl = SSL_new(tls_->ctx);
            SSL_set_fd(ssl, fd);
            if (SSL_accept(ssl) != 1) {  // the client refused our certificate
                SSL_free(ssl);
                ::close(fd);
                continue;
            }
        }
        auto readSome = [&](char* buf, int size) {
            return ssl ? SSL_read(ssl, buf, size) : static_cast<int>(::read(fd, buf, size));
        };
        auto writeAll = [&](const std::string& data) {
            // A write may take only part of the data, so the rest is sent in further rounds until
            // all is out or the connection fails.
            size_t done = 0;
            while (done < data.size()) {
                const int n =
                    ssl ? SSL_write(ssl, data.data() + done, static_cast<int>(data.size() - done))
                        : static_cast<int>(::write(fd, data.data() + done, data.size() - done));
                if (n <= 0) return;
                done += static_cast<size_t>(n);
            }
        };
        std::string raw;
        char buf[4096];
        size_t headerEnd = std::string::npos;
        // Headers may arrive in pieces, and the last piece may already hold part of the body. If
        // the client closes early, headerEnd stays npos and an empty request is still recorded and
        // handled.
        while ((headerEnd = raw.find("\r\n\r\n")) == std::string::npos) {
            const int n = readSome(buf, sizeof buf);
            if (n <= 0) break;
            raw.append(buf, static_cast<size_t>(n));
        }
        ReceivedRequest request;
        if (headerEnd != std::string::npos) {
            const std::string head = raw.substr(0, headerEnd);
            size_t lineEnd = head.find("\r\n");
            const std::string first = head.substr(0, lineEnd);
            // For "GET /a HTTP/1.1" the spaces are at 3 and 6, so the target is the 2 characters
            // from 4, "/a".
            const size_t sp1 = first.find(' '), sp2 = first.rfind(' ');
            request.method = first.substr(0, sp1);
            request.target = first.substr(sp1 + 1, sp2 - sp1 - 1);
            while (lineEnd != std::string::npos && lineEnd < head.size()) {
                const size_t next = head.find("\r\n", lineEnd + 2);
                // lineEnd marks the break before this line. On the last line next is npos and the
                // length becomes huge, which substr cuts to what is left.
                const std::string line = head.substr(lineEnd + 2, next - lineEnd - 2);
                const size_t colon = line.find(':');
                if (colon != std::string::npos) {
                    std::string name = line.substr(0, colon);
                    // Lower case makes lookups independent of the client's spelling. A repeated
                    // header keeps its last value.
                    for (auto& c : name) c = static_cast<char>(std::tolower(c));
                    std::string value = line.substr(colon + 1);
                    while (!value.empty() && value[0] == ' ') value.erase(0, 1);
                    request.headers[name] = value;
                }
                lineEnd = next;
            }
            size_t length = 0;
            if (auto it = request.headers.find("content-length"); it != request.headers.end())
                length = std::stoul(it->second);
            // Starts with the body bytes that came along with the headers: with a length of 10 and
            // 4 already here, the loop reads the other 6.
            request.body = raw.substr(headerEnd + 4);
            while (request.body.size() < length) {
                const int n = readSome(buf, sizeof buf);
                if (n <= 0) break;
                request.body.append(buf, static_cast<size_t>(n));
            }
        }
        {
            std::lock_guard lock(mutex_);
            // Recorded before the answer goes out, so a client that has its answer will find the
            // request in received(). The lock ends before the handler runs, so the handler may
            // call received() itself.
            received_.push_back(request);
        }
        const Answer answer = handler_(request);
        if (answer.silent) {
            // SSL_free leaves a descriptor given by SSL_set_fd open, so the client keeps waiting
            // on a live connection.
            if (ssl) SSL_free(ssl);
            silentFds_.push_back(fd);  // held open until the server goes
            continue;
        }
        writeAll("HTTP/1.1 " + std::to_string(answer.status) + " " + statusText(answer.status) +
                 "\r\nContent-Type: application/json\r\nContent-Length: " +
                 std::to_string(answer.body.size()) + "\r\nConnection: close\r\n\r\n" +
                 answer.body);
        if (ssl) {
            SSL_shutdown(ssl);
            SSL_free(ssl);
        }
        ::close(fd);
    }
}

}  // namespace test_net
