// orvanti-server: the game server of Orvanti.
#include <fcntl.h>
#include <malloc.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "log.h"
#include "server.h"

using namespace orvanti::server;
using nlohmann::json;

namespace {

const char* kVersion = ORVANTI_SERVER_VERSION;

const char* kUsage = R"(usage: orvanti-server [options]

Serves the Orvanti game server protocol (/get/v2/, /post/v2/), the analytics sink (/i, /i/bulk)
and /health.

  --port N             port to listen on (default 8444; 0 picks a free port)
  --host ADDR          address to listen on (default 127.0.0.1); plain HTTP only on loopback
  --data DIR           directory of the SQLite database orvanti.sqlite3 and of settings.json
                       (default ~/.local/share/orvanti-server)
  --database URL       postgresql://user:password@host:port/db, or sqlite:PATH
  --cert FILE          TLS certificate chain (PEM); serves HTTPS
  --key FILE           TLS private key (PEM)
  --admin-token TEXT   token of the debug endpoints (header X-Admin-Token); without one they
                       answer 403. Prefer "adminToken" in the settings file: options show in ps
  --settings FILE      JSON settings file (default DIR/settings.json when present); its keys:
                       port, host, data, database, cert, key, adminToken, appName,
                       machineConfigs, threads, pool, maxBody, maxConnections,
                       headerTimeout, idleTimeout, drainTimeout, web, logLevel
  --app-name NAME      display name of the app whose appName is served (default Orvanti)
  --machine-configs F  JSON object served as "configs" (forceUpdate is added per account)
  --threads N          threads that serve the connections and do the database work
                       (default 64); a connection takes no thread of its own
  --pool N             database connections (default 16)
  --max-body BYTES     largest request body, chunked or not (default 1048576); larger: 413
  --max-connections N  connections held at once (default 20000); past it a new connection
                       gets 503 and is closed. Needs as many file descriptors (ulimit -n)
  --header-timeout S   seconds from a request's first byte to the end of its headers
                       (default 10); a body may take 10 s more plus 1 s per 32 KiB
  --idle-timeout S     seconds a keep-alive connection may wait for its next request (default 5)
  --drain-timeout S    on SIGTERM, seconds left to requests under way before the remaining
                       connections are closed (default 10)
  --web DIR            also serve the static files of DIR (a web build of the game) at /
  --log-level LEVEL    debug, info (default: one line per request), warn or error
  --test-controls      enable /test/... controls for end-to-end tests of the client
                       (forced status, delay, non-JSON body, dropped connection, request log);
                       never for a deployment
  --force-update ID    operator command: make account ID restore its record from the server at
                       its next start (once), then exit
  --version            print the version and exit
  --help               show this text
)";

[[noreturn]] void usage_error(const std::string& message) {
    std::fprintf(stderr, "orvanti-server: %s\n(see orvanti-server --help)\n", message.c_str());
    std::exit(2);
}

std::string default_data_dir() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        return std::string(xdg) + "/orvanti-server";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::string(home) + "/.local/share/orvanti-server";
    return "orvanti-server-data";
}

int to_number(const std::string& option, const std::string& text) {
    auto v = parse_int(text);
    if (!v || *v < 0 || *v > 1000000000) usage_error(option + " needs a whole number");
    return int(*v);
}

// A database URL as it may be logged: any password taken out.
std::string without_password(const std::string& url) {
    size_t scheme = url.find("://");
    size_t at = url.find('@');
    if (scheme == std::string::npos || at == std::string::npos) return url;
    size_t colon = url.find(':', scheme + 3);
    if (colon == std::string::npos || colon > at) return url;
    return url.substr(0, colon) + url.substr(at);
}

double to_seconds(const std::string& option, const std::string& text) {
    char* end = nullptr;
    double v = std::strtod(text.c_str(), &end);
    if (text.empty() || *end || !(v > 0) || v > 3600) usage_error(option + " needs seconds (0 to 3600)");
    return v;
}

json read_json_file(const std::string& path, const char* what) {
    std::ifstream in(path);
    if (!in) usage_error(std::string("cannot read ") + what + " " + path);
    json j = json::parse(in, nullptr, false);
    if (j.is_discarded() || !j.is_object())
        usage_error(std::string(what) + " " + path + " is not a JSON object");
    return j;
}

void apply_file(Settings& s, const json& f, std::string& log_level) {
    auto text = [&](const char* key, std::string& out) {
        if (auto it = f.find(key); it != f.end()) {
            if (!it->is_string()) usage_error(std::string("settings: ") + key + " must be text");
            out = it->get<std::string>();
        }
    };
    auto number = [&](const char* key, auto& out) {
        if (auto it = f.find(key); it != f.end()) {
            if (!it->is_number_unsigned())
                usage_error(std::string("settings: ") + key + " must be a whole number");
            out = it->get<std::decay_t<decltype(out)>>();
        }
    };
    auto seconds = [&](const char* key, double& out) {
        if (auto it = f.find(key); it != f.end()) {
            if (!it->is_number() || it->get<double>() <= 0 || it->get<double>() > 3600)
                usage_error(std::string("settings: ") + key + " must be seconds (0 to 3600)");
            out = it->get<double>();
        }
    };
    text("host", s.host);
    text("data", s.data_dir);
    text("database", s.database);
    text("cert", s.cert_file);
    text("key", s.key_file);
    text("adminToken", s.admin_token);
    text("appName", s.app_name);
    text("logLevel", log_level);
    number("port", s.port);
    number("threads", s.threads);
    number("pool", s.pool);
    number("maxBody", s.max_body);
    number("maxConnections", s.max_connections);
    seconds("headerTimeout", s.header_timeout_s);
    seconds("idleTimeout", s.idle_timeout_s);
    seconds("drainTimeout", s.drain_s);
    text("web", s.web_dir);
    if (auto it = f.find("machineConfigs"); it != f.end()) {
        if (!it->is_object()) usage_error("settings: machineConfigs must be an object");
        s.machine_configs = *it;
    }
}

}  // namespace

int main(int argc, char** argv) {
    // glibc hands the top of a thread's heap back to the kernel as soon as 128 KiB of it are
    // free; the writer's batches cross that line every few milliseconds, and each return
    // (madvise) flushes the TLB of every CPU the server's threads run on. Keep up to 16 MiB.
    mallopt(M_TRIM_THRESHOLD, 16 << 20);
    Settings settings;
    std::string settings_file, log_level = "info", force_account, configs_file;
    // Options given on the command line win over the settings file; remember them.
    std::vector<std::pair<std::string, std::string>> given;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) usage_error(arg + " needs a value");
            return argv[++i];
        };
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (arg == "--version") {
            std::printf("orvanti-server %s\n", kVersion);
            return 0;
        } else if (arg == "--test-controls") {
            settings.test_controls = true;
        } else if (arg == "--settings") {
            settings_file = value();
        } else if (arg == "--force-update") {
            force_account = value();
        } else if (arg == "--machine-configs") {
            configs_file = value();
        } else if (arg == "--port" || arg == "--host" || arg == "--data" || arg == "--database" ||
                   arg == "--cert" || arg == "--key" || arg == "--admin-token" ||
                   arg == "--app-name" || arg == "--threads" || arg == "--pool" ||
                   arg == "--max-body" || arg == "--log-level" || arg == "--max-connections" ||
                   arg == "--header-timeout" ||
                   arg == "--idle-timeout" || arg == "--drain-timeout" || arg == "--web") {
            given.emplace_back(arg, value());
        } else {
            usage_error("unknown option " + arg);
        }
    }
    auto given_value = [&](const char* name) -> const std::string* {
        for (auto& [n, v] : given)
            if (n == name) return &v;
        return nullptr;
    };

    settings.data_dir = given_value("--data") ? *given_value("--data") : default_data_dir();
    if (settings_file.empty() && std::filesystem::exists(settings.data_dir + "/settings.json"))
        settings_file = settings.data_dir + "/settings.json";
    if (!settings_file.empty())
        apply_file(settings, read_json_file(settings_file, "settings"), log_level);
    for (auto& [n, v] : given) {
        if (n == "--port") settings.port = to_number(n, v);
        if (n == "--host") settings.host = v;
        if (n == "--data") settings.data_dir = v;
        if (n == "--database") settings.database = v;
        if (n == "--cert") settings.cert_file = v;
        if (n == "--key") settings.key_file = v;
        if (n == "--admin-token") settings.admin_token = v;
        if (n == "--app-name") settings.app_name = v;
        if (n == "--threads") settings.threads = std::max(1, to_number(n, v));
        if (n == "--pool") settings.pool = std::max(1, to_number(n, v));
        if (n == "--max-body") settings.max_body = size_t(to_number(n, v));
        if (n == "--log-level") log_level = v;
        if (n == "--max-connections") settings.max_connections = std::max(1, to_number(n, v));
        if (n == "--header-timeout") settings.header_timeout_s = to_seconds(n, v);
        if (n == "--idle-timeout") settings.idle_timeout_s = to_seconds(n, v);
        if (n == "--drain-timeout") settings.drain_s = to_seconds(n, v);
        if (n == "--web") settings.web_dir = v;
    }
    if (!configs_file.empty())
        settings.machine_configs = read_json_file(configs_file, "machine configs");
    if (settings.port > 65535) usage_error("--port must be at most 65535");
    if (settings.cert_file.empty() != settings.key_file.empty())
        usage_error("--cert and --key go together");
    if (settings.app_name.empty()) usage_error("--app-name must not be empty");
    if (log_level == "debug")
        set_log_level(LogLevel::debug);
    else if (log_level == "info")
        set_log_level(LogLevel::info);
    else if (log_level == "warn")
        set_log_level(LogLevel::warn);
    else if (log_level == "error")
        set_log_level(LogLevel::error);
    else
        usage_error("--log-level must be debug, info, warn or error");
    if (settings.cert_file.empty() && !is_loopback(settings.host))
        usage_error("plain HTTP is only served on a loopback address; give --cert and --key");

    std::string where = settings.database;
    if (where.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(settings.data_dir, ec);
        if (ec) usage_error("cannot create the data directory " + settings.data_dir);
        where = "sqlite:" + settings.data_dir + "/orvanti.sqlite3";
    }

    // SIGTERM and SIGINT are taken by sigwait below; every thread inherits the mask.
    sigset_t stop_signals;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGTERM);
    sigaddset(&stop_signals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
    signal(SIGPIPE, SIG_IGN);

    bool is_sqlite = !where.starts_with("postgresql://") && !where.starts_with("postgres://");
    std::string db_path = where.starts_with("sqlite:") ? where.substr(7) : where;
    // One server per SQLite database: a second one would take half the traffic with its own
    // group commit and checkpoints. The lock goes with the process, also when it is killed.
    if (is_sqlite && force_account.empty()) {
        std::string lock_path = db_path + ".lock";
        int fd = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0) {
            log(LogLevel::error, "cannot start", {{"error", "cannot open " + lock_path}});
            return 1;
        }
        if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
            log(LogLevel::error, "cannot start",
                {{"error", "another orvanti-server is using the database " + db_path}});
            return 1;
        }
        // Left open (and locked) until the process ends.
    }

    try {
        auto storage = open_storage(where, settings.pool);
        if (!force_account.empty()) {
            if (!valid_account_id(force_account)) usage_error("invalid account ID");
            if (!storage->set_force_update(force_account)) {
                std::fprintf(stderr, "orvanti-server: no account %s\n", force_account.c_str());
                return 1;
            }
            std::printf("account %s restores from the server at its next start\n",
                        force_account.c_str());
            return 0;
        }
        std::string kind = storage->kind();
        int version = storage->schema_version();
        Server server(settings, std::move(storage));
        server.start();
        log(LogLevel::warn, "listening",
            {{"version", kVersion},
             {"address", (settings.host.find(':') != std::string::npos
                              ? "[" + settings.host + "]"
                              : settings.host) +
                             ":" + std::to_string(server.port())},
             {"host", settings.host},
             {"port", server.port()},
             {"data", is_sqlite ? std::filesystem::absolute(db_path).string()
                                : without_password(where)},
             {"web", settings.web_dir},
             {"tls", !settings.cert_file.empty()},
             {"storage", kind},
             {"schemaVersion", version},
             {"debugEndpoints", !settings.admin_token.empty()},
             {"testControls", settings.test_controls}});
        int sig = 0;
        sigwait(&stop_signals, &sig);
        log(LogLevel::warn, "stopping", {{"signal", sig == SIGTERM ? "SIGTERM" : "SIGINT"}});
        server.stop();
        log(LogLevel::warn, "stopped");
    } catch (const std::exception& e) {
        log(LogLevel::error, "cannot start", {{"error", e.what()}});
        return 1;
    }
    return 0;
}
