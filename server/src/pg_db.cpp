/*
 * Implements Connection on libpq for PostgreSQL. script and run send SQL synchronously and hand
 * the result to check, which returns on success and otherwise frees the result and throws:
 * RetryableError where trying again may succeed, StorageError for the rest. run also keeps the row
 * count that changes returns, so read it before the next run.
 */
#include <libpq-fe.h>

#include <cstring>

#include "db.h"

namespace orvanti::server {

namespace {

class PgConnection : public Connection {
  public:
    explicit PgConnection(const std::string& url) {
        conn_ = PQconnectdb(url.c_str());
        if (PQstatus(conn_) != CONNECTION_OK) {
            // The message may quote the connection string; keep only its first line.
            std::string message = PQerrorMessage(conn_);
            // A throwing constructor gets no destructor call, so the handle must be freed here.
            PQfinish(conn_);
            conn_ = nullptr;
            throw RetryableError("cannot connect to PostgreSQL: " + first_line(message));
        }
        PQsetNoticeProcessor(
            conn_, [](void*, const char*) {}, nullptr);
    }

    ~PgConnection() override {
        if (conn_) PQfinish(conn_);
    }

    void script(const std::string& sql) override {
        PGresult* res = PQexec(conn_, sql.c_str());
        check(res);
        PQclear(res);
    }

    // An id stands for one SQL text for the life of the connection: id 7 is prepared once as "s7",
    // and later calls with 7 ignore sql.
    std::vector<Row> run(int id, const char* sql, const std::vector<Param>& params) override {
        if (id >= int(prepared_.size())) prepared_.resize(id + 1, false);
        std::string name = std::to_string(id);
        name.insert(0, 1, 's');
        if (!prepared_[id]) {
            PGresult* res = PQprepare(conn_, name.c_str(), sql, 0, nullptr);
            check(res);
            PQclear(res);
            prepared_[id] = true;
        }
        // values holds pointers into texts, so texts gets its full size first; growing it later
        // could move the strings.
        std::vector<std::string> texts(params.size());
        std::vector<const char*> values(params.size());
        for (size_t i = 0; i < params.size(); ++i) {
            if (auto* v = std::get_if<int64_t>(&params[i]))
                texts[i] = std::to_string(*v);
            else
                texts[i] = std::get<std::string>(params[i]);
            values[i] = texts[i].c_str();
        }
        PGresult* res = PQexecPrepared(conn_, name.c_str(), int(values.size()), values.data(),
                                       nullptr, nullptr, 0);
        check(res);
        std::vector<Row> rows;
        int n = PQntuples(res), cols = PQnfields(res);
        rows.reserve(n);
        for (int r = 0; r < n; ++r) {
            Row row(cols);
            for (int c = 0; c < cols; ++c)
                if (!PQgetisnull(res, r, c))
                    row[c] = std::string(PQgetvalue(res, r, c), PQgetlength(res, r, c));
            rows.push_back(std::move(row));
        }
        const char* tuples = PQcmdTuples(res);
        // PQcmdTuples gives an empty string for commands without a row count, which becomes 0.
        changes_ = tuples && *tuples ? std::strtoll(tuples, nullptr, 10) : 0;
        PQclear(res);
        return rows;
    }

    int64_t changes() override { return changes_; }
    void begin(bool write) override {
        // A read transaction sees one snapshot in all its queries, so a list and a count taken in
        // it agree.
        script(write ? "BEGIN" : "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
    }
    void commit() override { script("COMMIT"); }
    void rollback() override {
        // The result is not passed to check, so a failed ROLLBACK does not throw. A lost or idle
        // connection has nothing to undo.
        if (PQstatus(conn_) == CONNECTION_OK && PQtransactionStatus(conn_) != PQTRANS_IDLE) {
            PGresult* res = PQexec(conn_, "ROLLBACK");
            PQclear(res);
        }
    }

    bool broken() override { return PQstatus(conn_) != CONNECTION_OK; }

  private:
    static std::string first_line(const std::string& s) { return s.substr(0, s.find('\n')); }

    // Frees res only on failure; after success the caller clears it. State and message are copied
    // before PQclear, since they point into res. A null res counts as a failure.
    void check(PGresult* res) {
        auto status = PQresultStatus(res);
        if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return;
        std::string state;
        if (const char* s = PQresultErrorField(res, PG_DIAG_SQLSTATE)) state = s;
        std::string message = first_line(res ? PQresultErrorMessage(res) : PQerrorMessage(conn_));
        PQclear(res);
        bool lost = PQstatus(conn_) != CONNECTION_OK;
        // 40001 serialization failure, 40P01 deadlock, 08xxx connection, 57P0x shutdown.
        if (lost || state == "40001" || state == "40P01" || state.starts_with("08") ||
            state.starts_with("57P"))
            throw RetryableError("PostgreSQL " + state + ": " + message);
        throw StorageError("PostgreSQL " + state + ": " + message);
    }

    PGconn* conn_ = nullptr;
    std::vector<bool> prepared_;
    int64_t changes_ = 0;
};

}  // namespace

std::unique_ptr<Connection> open_postgres(const std::string& url) {
    return std::make_unique<PgConnection>(url);
}

}  // namespace orvanti::server
