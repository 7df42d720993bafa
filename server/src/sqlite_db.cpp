#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <mutex>

#include "db.h"
#include "log.h"

namespace orvanti::server {

namespace {

class SqliteConnection : public Connection {
  public:
    explicit SqliteConnection(const std::string& path) {
        int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
        if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
            std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
            sqlite3_close(db_);
            throw StorageError("cannot open SQLite database: " + message);
        }
        sqlite3_busy_timeout(db_, 5000);
        // WAL: readers do not block the writer. synchronous=NORMAL: a committed transaction is
        // in the WAL file before COMMIT returns, so a killed process loses nothing; only a
        // power loss may lose the last transactions.
        script("PRAGMA journal_mode=WAL");
        script("PRAGMA synchronous=NORMAL");
        // 64 MiB of page cache per connection: the board index stays in memory.
        script("PRAGMA cache_size=-65536");
        // A connection drops its page cache whenever another one has written, which under
        // uploads is before nearly every read: pages of the database file are read from a
        // memory map instead, without a copy or a system call each.
        script("PRAGMA mmap_size=1073741824");
        // Checkpoints run on a background connection of the storage, never in a writer's commit.
        script("PRAGMA wal_autocheckpoint=0");
        // The first commit after the WAL starts over trims the file back to this size.
        script("PRAGMA journal_size_limit=67108864");
    }

    ~SqliteConnection() override {
        for (auto* stmt : statements_) sqlite3_finalize(stmt);
        for (auto* stmt : {begin_read_, begin_write_, commit_}) sqlite3_finalize(stmt);
        sqlite3_close(db_);
    }

    void script(const std::string& sql) override {
        char* error = nullptr;
        int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error);
        if (rc != SQLITE_OK) {
            std::string message = error ? error : sqlite3_errstr(rc);
            sqlite3_free(error);
            fail(rc, message);
        }
    }

    std::vector<Row> run(int id, const char* sql, const std::vector<Param>& params) override {
        if (id >= int(statements_.size())) statements_.resize(id + 1, nullptr);
        sqlite3_stmt*& stmt = statements_[id];
        if (!stmt) {
            int rc = sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
            if (rc != SQLITE_OK) fail(rc, sqlite3_errmsg(db_));
        }
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
        for (size_t i = 0; i < params.size(); ++i) {
            std::string name = std::to_string(i + 1);
            name.insert(0, 1, '$');
            int index = sqlite3_bind_parameter_index(stmt, name.c_str());
            if (index == 0) continue;
            if (auto* v = std::get_if<int64_t>(&params[i]))
                sqlite3_bind_int64(stmt, index, *v);
            else {
                const auto& s = std::get<std::string>(params[i]);
                sqlite3_bind_text(stmt, index, s.data(), int(s.size()), SQLITE_TRANSIENT);
            }
        }
        std::vector<Row> rows;
        for (;;) {
            int rc = sqlite3_step(stmt);
            if (rc == SQLITE_DONE) break;
            if (rc != SQLITE_ROW) {
                std::string message = sqlite3_errmsg(db_);
                sqlite3_reset(stmt);
                fail(rc, message);
            }
            int n = sqlite3_column_count(stmt);
            Row row(n);
            for (int c = 0; c < n; ++c) {
                if (sqlite3_column_type(stmt, c) == SQLITE_NULL) continue;
                auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
                row[c] = std::string(text, sqlite3_column_bytes(stmt, c));
            }
            rows.push_back(std::move(row));
        }
        sqlite3_reset(stmt);
        return rows;
    }

    int64_t changes() override { return sqlite3_changes64(db_); }
    // Prepared once, like every statement: each request begins and ends a transaction.
    void begin(bool write) override {
        fixed(write ? begin_write_ : begin_read_, write ? "BEGIN IMMEDIATE" : "BEGIN");
    }
    void commit() override { fixed(commit_, "COMMIT"); }
    void rollback() override {
        if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    }

  private:
    void fixed(sqlite3_stmt*& stmt, const char* sql) {
        if (!stmt) {
            int rc = sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
            if (rc != SQLITE_OK) fail(rc, sqlite3_errmsg(db_));
        }
        int rc = sqlite3_step(stmt);
        std::string message = rc == SQLITE_DONE ? "" : sqlite3_errmsg(db_);
        sqlite3_reset(stmt);
        if (rc != SQLITE_DONE) fail(rc, message);
    }

    [[noreturn]] void fail(int rc, const std::string& message) {
        int primary = rc & 0xFF;
        if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED) throw RetryableError(message);
        throw StorageError("SQLite: " + message);
    }

    sqlite3* db_ = nullptr;
    std::vector<sqlite3_stmt*> statements_;
    sqlite3_stmt *begin_read_ = nullptr, *begin_write_ = nullptr, *commit_ = nullptr;
};

}  // namespace

void sqlite_checkpoint(Connection& c, std::mutex& writers) {
    // Passive checkpoints never block anybody, but while writers come and go without a pause
    // the WAL is never started again from its beginning and keeps growing. Once it holds more
    // than 64 MiB (16,384 pages) it is started over: passive passes, back to back, catch up
    // with the writers without holding anyone back, until what is left is a few hundred frames
    // (a pass takes time in proportion to what it copies, so the gap shrinks from pass to
    // pass). Only then are the writers held back, for one more pass over those last frames.
    // That pass leaves the WAL wholly copied into the database; the next writer then starts it
    // over from its beginning by itself, without waiting for anyone (readers that began after
    // the copy no longer read the WAL). The holding pass never waits for readers: one still
    // reading an older snapshot leaves the WAL not wholly copied, and the next round tries again.
    // journal_size_limit (on the writer) trims the file back when it restarts.
    auto column = [](const std::vector<Row>& rows, int i) -> int64_t {
        if (rows.empty() || rows[0].size() != 3 || !rows[0][i]) return 0;
        return std::strtoll(rows[0][i]->c_str(), nullptr, 10);
    };
    auto gap = [&](const std::vector<Row>& rows) { return column(rows, 1) - column(rows, 2); };
    auto rows = c.run(1, "PRAGMA wal_checkpoint(PASSIVE)", {});
    if (column(rows, 1) <= 16384) return;
    // A pass reports the WAL as it found it: the frames a pass had to copy are those written
    // since the pass before it began, which is what the holding pass will meet too.
    auto start = std::chrono::steady_clock::now();
    int passes = 1;
    int64_t fresh = column(rows, 1), last = INT64_MAX;
    // Passes go on while the frames left keep shrinking: once a pass's fixed cost (two syncs)
    // is what it mostly spends, another one gains nothing.
    while ((fresh > 256 || gap(rows) > 0) && fresh < last && passes < 32 &&
           std::chrono::steady_clock::now() - start < std::chrono::seconds(1)) {
        int64_t before = column(rows, 2);
        rows = c.run(1, "PRAGMA wal_checkpoint(PASSIVE)", {});
        last = fresh;
        fresh = column(rows, 1) - before;
        ++passes;
    }
    int64_t left = fresh;
    std::lock_guard hold(writers);
    auto held = std::chrono::steady_clock::now();
    rows = c.run(1, "PRAGMA wal_checkpoint(PASSIVE)", {});
    bool copied = column(rows, 1) > 0 && gap(rows) == 0;
    double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - held).count();
    log(LogLevel::debug, copied ? "WAL copied, to start over" : "WAL in use, started over later",
        {{"ms", std::round(ms * 100) / 100}, {"passes", passes}, {"frames", left}});
}

std::unique_ptr<Connection> open_sqlite(const std::string& path) {
    // SQLite counts every allocation under one process-wide mutex unless told not to; with a
    // connection per thread that mutex, not the database, decides the throughput. It can only
    // be switched off before SQLite starts, hence here, ahead of the first open.
    static std::once_flag configured;
    std::call_once(configured, [] { sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0); });
    // The database holds every player's record: owner-only. SQLite gives its WAL and shared-
    // memory files the mode of the database file, so creating that one 0600 covers them; files
    // left wider by an older server are narrowed.
    if (path != ":memory:" && !path.empty()) {
        int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd >= 0) ::close(fd);
        for (const char* suffix : {"", "-wal", "-shm"}) {
            struct stat st {};
            std::string file = path + suffix;
            if (::stat(file.c_str(), &st) == 0 && (st.st_mode & 077)) ::chmod(file.c_str(), 0600);
        }
    }
    return std::make_unique<SqliteConnection>(path);
}

}  // namespace orvanti::server
