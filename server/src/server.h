#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>

#include "storage.h"

namespace orvanti::server {

struct Settings {
    std::string host = "127.0.0.1";
    int port = 8444;
    std::string data_dir;  // SQLite database directory
    std::string database;  // postgresql://... or sqlite:PATH; empty: DATA_DIR/orvanti.sqlite3
    std::string cert_file, key_file;
    std::string admin_token;           // empty: the debug endpoints are off
    std::string app_name = "Orvanti";  // display name; appName must be one of its two forms
    nlohmann::json machine_configs = nlohmann::json::object();
    int threads = 64;  // serve the connections and do the database work; bounded, not one
                       // per connection
    int pool = 16;
    size_t max_body = 1 << 20;
    int max_connections = 20000;
    double header_timeout_s = 10;  // a request's line and headers, from its first byte
    double idle_timeout_s = 5;     // keep-alive wait for the next request
    double drain_s = 10;           // stop(): time left to requests under way
    std::string web_dir;           // static files served beside the protocol (a web build)
    bool test_controls = false;
    bool group_commit = true;  // SQLite: several uploads share one transaction
};

// The server app names the client derives from a display name: the form of its uploads and
// boards (other bytes kept as lower-case hex), and the form of its debug requests (letters and
// digits only).
std::string app_name_form(const std::string& display);
std::string app_name_debug_form(const std::string& display);

bool valid_account_id(std::string_view id);
std::optional<int64_t> parse_int(std::string_view text);
// A score as the client writes credits: plain decimal, no exponent ("1000", "-5", "336.125"),
// held as whole thousandths; further digits are rounded to the nearest thousandth.
std::optional<int64_t> parse_score(std::string_view text);
nlohmann::json score_json(int64_t thousandths);
bool is_loopback(const std::string& host);

// Splits a form body or query on "&" and "=" without percent-decoding; "+" stays "+".
// Returns false when a name occurs twice.
bool split_raw(std::string_view text, std::vector<std::pair<std::string, std::string>>& out);
std::string form_decode(std::string_view text);  // "%XX" and "+" as space

class Server {
  public:
    Server(Settings settings, std::unique_ptr<Storage> storage);
    ~Server();

    // Binds the address (port 0 picks a free one) and serves on a thread of its own.
    void start();
    int port() const;
    // Stops accepting, finishes the requests in flight (for up to the drain time), then
    // returns.
    void stop();

    Storage& storage();

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace orvanti::server
