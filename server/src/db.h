#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "storage.h"

namespace orvanti::server {

using Param = std::variant<int64_t, std::string>;
using Row = std::vector<std::optional<std::string>>;

// A failure that a fresh attempt of the whole transaction may not meet again: a busy database,
// a serialization failure, a deadlock, a lost connection.
class RetryableError : public StorageError {
  public:
    using StorageError::StorageError;
};

// One database connection. `run` executes a prepared statement (prepared once per connection and
// kept); `script` runs fixed SQL text that carries no values (schema, BEGIN, COMMIT).
class Connection {
  public:
    virtual ~Connection() = default;
    virtual void script(const std::string& sql) = 0;
    virtual std::vector<Row> run(int id, const char* sql, const std::vector<Param>& params) = 0;
    virtual int64_t changes() = 0;
    virtual void begin(bool write) = 0;
    virtual void commit() = 0;
    virtual void rollback() = 0;
    virtual bool broken() { return false; }
};

// A fixed set of connections handed out one at a time.
class Pool {
  public:
    using Factory = std::function<std::unique_ptr<Connection>()>;
    Pool(Factory factory, int size);

    class Lease {
      public:
        Lease(Pool& pool, std::unique_ptr<Connection> conn) : pool_(pool), conn_(std::move(conn)) {}
        Lease(const Lease&) = delete;
        ~Lease() { pool_.give_back(std::move(conn_)); }
        Connection& operator*() { return *conn_; }
        Connection* operator->() { return conn_.get(); }
        // Drops a broken connection; the pool opens a new one on the next lease.
        void discard() { conn_.reset(); }

      private:
        Pool& pool_;
        std::unique_ptr<Connection> conn_;
    };

    Lease acquire();

  private:
    void give_back(std::unique_ptr<Connection> conn);

    Factory factory_;
    std::mutex mutex_;
    std::condition_variable available_;
    std::vector<std::unique_ptr<Connection>> idle_;
    int missing_ = 0;  // slots whose connection is not open yet
};

std::unique_ptr<Connection> open_sqlite(const std::string& path);
std::unique_ptr<Connection> open_postgres(const std::string& url);

struct Dialect {
    const char* name;
    bool serialize_writes;  // one writer at a time inside the process (SQLite)
    int band_shards;        // counter rows per band, to spread write contention
    // Table option of the keyed tables (SQLite: WITHOUT ROWID, one B-tree instead of two).
    const char* keyed_table_suffix = "";
    // Run every 200 ms on a connection of its own, off the request path (SQLite: the WAL
    // checkpoint). `writers` is the in-process writer lock, for a pass that must hold writers
    // back for a moment.
    std::function<void(Connection&, std::mutex& writers)> background;
};

// The SQLite maintenance pass: a passive checkpoint, and a restart of the WAL once it is long.
void sqlite_checkpoint(Connection& c, std::mutex& writers);

std::unique_ptr<Storage> make_sql_storage(Pool::Factory factory, int pool_size, Dialect dialect);

}  // namespace orvanti::server
