#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "db.h"
#include "log.h"

namespace orvanti::server {

namespace {

// A VFS over the default one that hands each commit's WAL frames to the kernel in one write.
// SQLite writes a frame as two writes (its 24-byte header, then the page), and a frame straddles
// two pages of the file, so a commit of n frames costs 2n system calls and 3n page-cache steps.
// Here the WAL's appends are gathered in memory and written out at once when the commit's last
// frame is complete, inside that frame's write, so a failure still fails the commit; anything
// else done with the file (a read, its size, a sync, a write elsewhere), and the moment the
// commit is published to other connections, writes out what is gathered first.
struct GatherFile {
    sqlite3_file base;
    sqlite3_file* real;       // the default VFS's file, allocated right behind this one
    GatherFile* wal;          // database file: its connection's WAL, while open
    GatherFile* db;           // WAL: the database file it belongs to
    bool is_wal;
    char* buffer;             // WAL: gathered appends, allocated at the first write
    sqlite3_int64 start;      // file offset of buffer[0]
    int used;
    bool commit_page_next;    // the last write was a commit frame's header
};

static_assert(sizeof(GatherFile) % 8 == 0, "the default VFS's file follows, 8-byte aligned");
constexpr int kGatherBytes = 4 << 20;
constexpr int kGatherWrite = 64 << 10;
constexpr int kFrameHeader = 24;
sqlite3_vfs* g_real_vfs = nullptr;

int gather_flush(GatherFile* f) {
    if (!f || f->used == 0) return SQLITE_OK;
    int used = f->used;
    f->used = 0;
    // The default VFS takes at most 128 KiB less a byte per write.
    for (int at = 0; at < used; at += kGatherWrite) {
        int n = std::min(kGatherWrite, used - at);
        int rc = f->real->pMethods->xWrite(f->real, f->buffer + at, n, f->start + at);
        if (rc != SQLITE_OK) return rc;
    }
    return SQLITE_OK;
}

GatherFile* as_gather(sqlite3_file* file) { return reinterpret_cast<GatherFile*>(file); }

int g_close(sqlite3_file* file) {
    auto* f = as_gather(file);
    int rc = gather_flush(f);
    if (f->db && f->db->wal == f) f->db->wal = nullptr;
    if (f->wal && f->wal->db == f) f->wal->db = nullptr;
    sqlite3_free(f->buffer);
    f->buffer = nullptr;
    int closed = f->real->pMethods ? f->real->pMethods->xClose(f->real) : SQLITE_OK;
    return rc != SQLITE_OK ? rc : closed;
}

int g_read(sqlite3_file* file, void* out, int amount, sqlite3_int64 offset) {
    auto* f = as_gather(file);
    if (int rc = gather_flush(f); rc != SQLITE_OK) return rc;
    return f->real->pMethods->xRead(f->real, out, amount, offset);
}

int g_write(sqlite3_file* file, const void* data, int amount, sqlite3_int64 offset) {
    auto* f = as_gather(file);
    if (f->is_wal && !f->buffer) f->buffer = static_cast<char*>(sqlite3_malloc(kGatherBytes));
    if (!f->buffer) return f->real->pMethods->xWrite(f->real, data, amount, offset);
    if (f->used > 0 && (offset != f->start + f->used || f->used + amount > kGatherBytes)) {
        if (int rc = gather_flush(f); rc != SQLITE_OK) return rc;
    }
    if (amount > kGatherWrite) return f->real->pMethods->xWrite(f->real, data, amount, offset);
    if (f->used == 0) f->start = offset;
    std::memcpy(f->buffer + f->used, data, size_t(amount));
    f->used += amount;
    // A frame header carries the database size after the commit in its bytes 4-7, zero for
    // every frame but a commit's last one; the page written after that header ends the commit.
    bool commit_page = f->commit_page_next;
    f->commit_page_next = false;
    if (amount == kFrameHeader) {
        auto* h = static_cast<const unsigned char*>(data);
        f->commit_page_next = (h[4] | h[5] | h[6] | h[7]) != 0;
    }
    return commit_page ? gather_flush(f) : SQLITE_OK;
}

int g_truncate(sqlite3_file* file, sqlite3_int64 size) {
    auto* f = as_gather(file);
    if (int rc = gather_flush(f); rc != SQLITE_OK) return rc;
    return f->real->pMethods->xTruncate(f->real, size);
}

int g_sync(sqlite3_file* file, int flags) {
    auto* f = as_gather(file);
    if (int rc = gather_flush(f); rc != SQLITE_OK) return rc;
    return f->real->pMethods->xSync(f->real, flags);
}

int g_file_size(sqlite3_file* file, sqlite3_int64* size) {
    auto* f = as_gather(file);
    if (int rc = gather_flush(f); rc != SQLITE_OK) return rc;
    return f->real->pMethods->xFileSize(f->real, size);
}

int g_lock(sqlite3_file* file, int level) {
    return as_gather(file)->real->pMethods->xLock(as_gather(file)->real, level);
}
int g_unlock(sqlite3_file* file, int level) {
    return as_gather(file)->real->pMethods->xUnlock(as_gather(file)->real, level);
}
int g_check_reserved(sqlite3_file* file, int* out) {
    return as_gather(file)->real->pMethods->xCheckReservedLock(as_gather(file)->real, out);
}
int g_file_control(sqlite3_file* file, int op, void* arg) {
    auto* f = as_gather(file);
    if (int rc = gather_flush(f); rc != SQLITE_OK) return rc;
    return f->real->pMethods->xFileControl(f->real, op, arg);
}
int g_sector_size(sqlite3_file* file) {
    return as_gather(file)->real->pMethods->xSectorSize(as_gather(file)->real);
}
int g_device(sqlite3_file* file) {
    return as_gather(file)->real->pMethods->xDeviceCharacteristics(as_gather(file)->real);
}
// The shared-memory calls are made on the database file; other connections learn of a commit
// through them, so the WAL's gathered frames are written out first.
int g_shm_map(sqlite3_file* file, int page, int size, int extend, void volatile** out) {
    auto* f = as_gather(file);
    return f->real->pMethods->xShmMap(f->real, page, size, extend, out);
}
int g_shm_lock(sqlite3_file* file, int offset, int n, int flags) {
    auto* f = as_gather(file);
    if (int rc = gather_flush(f->wal); rc != SQLITE_OK) return rc;
    return f->real->pMethods->xShmLock(f->real, offset, n, flags);
}
void g_shm_barrier(sqlite3_file* file) {
    auto* f = as_gather(file);
    gather_flush(f->wal);  // after the commit frame the buffer is already empty
    f->real->pMethods->xShmBarrier(f->real);
}
int g_shm_unmap(sqlite3_file* file, int remove) {
    auto* f = as_gather(file);
    if (int rc = gather_flush(f->wal); rc != SQLITE_OK) return rc;
    return f->real->pMethods->xShmUnmap(f->real, remove);
}
int g_fetch(sqlite3_file* file, sqlite3_int64 offset, int amount, void** out) {
    return as_gather(file)->real->pMethods->xFetch(as_gather(file)->real, offset, amount, out);
}
int g_unfetch(sqlite3_file* file, sqlite3_int64 offset, void* p) {
    return as_gather(file)->real->pMethods->xUnfetch(as_gather(file)->real, offset, p);
}

const sqlite3_io_methods kGatherMethods = {
    3,           g_close,      g_read,        g_write,          g_truncate,      g_sync,
    g_file_size, g_lock,       g_unlock,      g_check_reserved, g_file_control,  g_sector_size,
    g_device,    g_shm_map,    g_shm_lock,    g_shm_barrier,    g_shm_unmap,     g_fetch,
    g_unfetch,
};

int g_open(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* out_flags) {
    auto* f = as_gather(file);
    std::memset(f, 0, sizeof *f);
    f->real = reinterpret_cast<sqlite3_file*>(f + 1);
    int rc = g_real_vfs->xOpen(g_real_vfs, name, f->real, flags, out_flags);
    if (!f->real->pMethods) return rc;  // nothing open: SQLite calls no method
    // Every method is passed through; a file of a VFS older than version 3 is not expected.
    if (f->real->pMethods->iVersion < 3) {
        f->real->pMethods->xClose(f->real);
        f->real->pMethods = nullptr;
        return SQLITE_CANTOPEN;
    }
    f->base.pMethods = &kGatherMethods;
    if (rc != SQLITE_OK) return rc;
    // Only a WAL whose database file is known gathers: the commit must be published after it.
    if ((flags & SQLITE_OPEN_WAL) && name) {
        sqlite3_file* db = sqlite3_database_file_object(name);
        if (db && db->pMethods == &kGatherMethods) {
            f->is_wal = true;
            f->db = as_gather(db);
            f->db->wal = f;
        }
    }
    return SQLITE_OK;
}

// Registers the VFS once and gives its name.
const char* gather_vfs() {
    static sqlite3_vfs vfs;
    static std::once_flag registered;
    std::call_once(registered, [] {
        g_real_vfs = sqlite3_vfs_find(nullptr);
        vfs = *g_real_vfs;
        vfs.pNext = nullptr;
        vfs.zName = "orvanti-gather";
        vfs.szOsFile = int(sizeof(GatherFile)) + g_real_vfs->szOsFile;
        vfs.xOpen = g_open;
        sqlite3_vfs_register(&vfs, 0);
    });
    return "orvanti-gather";
}

class SqliteConnection : public Connection {
  public:
    explicit SqliteConnection(const std::string& path) {
        int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
        if (sqlite3_open_v2(path.c_str(), &db_, flags, gather_vfs()) != SQLITE_OK) {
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
        // No memory map: every growth of the file remaps it in every connection, and each unmap
        // interrupts every CPU the server's threads run on; it cost more than the reads saved.
        // Checkpoints run on a background connection of the storage, never in a writer's commit.
        script("PRAGMA wal_autocheckpoint=0");
    }

    ~SqliteConnection() override {
        for (auto& p : statements_) sqlite3_finalize(p.stmt);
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
        if (id >= int(statements_.size())) statements_.resize(id + 1);
        Prepared& p = statements_[id];
        if (!p.stmt) {
            int rc = sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &p.stmt, nullptr);
            if (rc != SQLITE_OK) fail(rc, sqlite3_errmsg(db_));
            // Where "$1", "$2", ... sit among the statement's parameters, looked up once.
            for (int i = 1; i <= sqlite3_bind_parameter_count(p.stmt); ++i) {
                std::string name = "$" + std::to_string(i);
                p.index.push_back(sqlite3_bind_parameter_index(p.stmt, name.c_str()));
            }
        }
        sqlite3_stmt* stmt = p.stmt;
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
        // The values outlive the statement's run (it is reset before returning): no copies.
        for (size_t i = 0; i < params.size() && i < p.index.size(); ++i) {
            int index = p.index[i];
            if (index == 0) continue;
            if (auto* v = std::get_if<int64_t>(&params[i]))
                sqlite3_bind_int64(stmt, index, *v);
            else {
                const auto& s = std::get<std::string>(params[i]);
                sqlite3_bind_text(stmt, index, s.data(), int(s.size()), SQLITE_STATIC);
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
        sqlite3_clear_bindings(stmt);  // no pointer into the caller's values is kept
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

    struct Prepared {
        sqlite3_stmt* stmt = nullptr;
        std::vector<int> index;  // parameter index of $1, $2, ... (0: not used)
    };
    sqlite3* db_ = nullptr;
    std::vector<Prepared> statements_;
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
    // The file is not truncated (freeing its blocks would lengthen the next writes): it stays at
    // about the size that starts this.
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
