#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <thread>
#include <tuple>

#include "db.h"

namespace orvanti::server {

namespace {

// Schema steps; step i brings the schema from version i to i + 1. Plain SQL that PostgreSQL,
// SQLite, CockroachDB and Citus all accept: no extensions, no sequences, no advisory locks.
const std::vector<std::vector<const char*>> kMigrations = {
    {
        "CREATE TABLE IF NOT EXISTS accounts ("
        " account_id TEXT PRIMARY KEY,"
        " record TEXT NOT NULL,"
        " username TEXT NOT NULL,"
        " avatar TEXT NOT NULL,"
        " updated_us BIGINT NOT NULL,"
        " force_update SMALLINT NOT NULL DEFAULT 0)",
        "CREATE TABLE IF NOT EXISTS scores ("
        " account_id TEXT NOT NULL,"
        " period SMALLINT NOT NULL,"
        " bkey BIGINT NOT NULL,"
        " band BIGINT NOT NULL,"
        " score BIGINT NOT NULL,"
        " updated_us BIGINT NOT NULL,"
        " PRIMARY KEY (account_id, period))%KEYED%",
        // Top rows come straight off this index in board order; a rank counts one band of it.
        "CREATE INDEX IF NOT EXISTS scores_board ON scores"
        " (period, bkey, band DESC, score DESC, updated_us, account_id)",
        "CREATE TABLE IF NOT EXISTS rank_bands ("
        " period SMALLINT NOT NULL,"
        " bkey BIGINT NOT NULL,"
        " band BIGINT NOT NULL,"
        " shard SMALLINT NOT NULL,"
        " n BIGINT NOT NULL,"
        " PRIMARY KEY (period, bkey, band, shard))%KEYED%",
        "CREATE TABLE IF NOT EXISTS aliases ("
        " old_id TEXT PRIMARY KEY,"
        " new_id TEXT NOT NULL,"
        " joined_us BIGINT NOT NULL)",
        "CREATE TABLE IF NOT EXISTS events ("
        " id BIGINT PRIMARY KEY,"
        " received_us BIGINT NOT NULL,"
        " app_key TEXT NOT NULL,"
        " device_id TEXT NOT NULL,"
        " kind TEXT NOT NULL,"
        " payload TEXT NOT NULL)",
        "CREATE INDEX IF NOT EXISTS events_device ON events (device_id, received_us)",
    },
    {
        // All-time ties in O(log n): each score hands out arrival numbers (tie_seq, 1, 2, ...)
        // in the order players reach it, and tie_blocks counts the holders of a score per block
        // of 1,024 numbers. A player's place among the ties is a sum over the blocks before
        // theirs plus at most 1,024 index entries of their own block.
        "ALTER TABLE scores ADD COLUMN tie_seq BIGINT NOT NULL DEFAULT 0",
        "CREATE TABLE IF NOT EXISTS tie_next ("
        " score BIGINT PRIMARY KEY,"
        " next BIGINT NOT NULL)%KEYED%",
        "CREATE TABLE IF NOT EXISTS tie_blocks ("
        " score BIGINT NOT NULL,"
        " block BIGINT NOT NULL,"
        " n BIGINT NOT NULL,"
        " PRIMARY KEY (score, block))%KEYED%",
        "DROP INDEX IF EXISTS scores_board",
        "CREATE INDEX IF NOT EXISTS scores_board_ties ON scores"
        " (period, bkey, band DESC, score DESC, tie_seq, updated_us, account_id)",
        // Scores stored before: numbered by their earlier change, as they ranked.
        "UPDATE scores SET tie_seq = r.seq FROM (SELECT account_id, ROW_NUMBER() OVER"
        " (PARTITION BY score ORDER BY updated_us, account_id) AS seq FROM scores"
        " WHERE period = 0) r WHERE scores.period = 0 AND scores.account_id = r.account_id",
        "INSERT INTO tie_next (score, next) SELECT score, MAX(tie_seq) + 1 FROM scores"
        " WHERE period = 0 GROUP BY score",
        "INSERT INTO tie_blocks (score, block, n) SELECT score, tie_seq / 1024, COUNT(*)"
        " FROM scores WHERE period = 0 GROUP BY score, tie_seq / 1024",
    },
    {
        // Ties in O(log n) on every board. Per (period, bucket, score): tie_counters hands out
        // the arrival numbers and counts the holders, tie_gone counts per block of 1,024
        // numbers the holders that have left. A place among the ties is the numbers handed out
        // before the account's block less those gone from them, plus at most 1,024 index
        // entries of its own block. The rows of a score go when its last holder leaves. Where
        // writes are serialized, a score held by one player only (most scores) has no counter:
        // its holder has number 1.
        "CREATE TABLE IF NOT EXISTS tie_counters ("
        " period SMALLINT NOT NULL,"
        " bkey BIGINT NOT NULL,"
        " score BIGINT NOT NULL,"
        " next BIGINT NOT NULL,"
        " holders BIGINT NOT NULL,"
        " PRIMARY KEY (period, bkey, score))%KEYED%",
        "CREATE TABLE IF NOT EXISTS tie_gone ("
        " period SMALLINT NOT NULL,"
        " bkey BIGINT NOT NULL,"
        " score BIGINT NOT NULL,"
        " block BIGINT NOT NULL,"
        " n BIGINT NOT NULL,"
        " PRIMARY KEY (period, bkey, score, block))%KEYED%",
        // Every score numbered afresh, without gaps, in the order it ranked so far.
        "UPDATE scores SET tie_seq = r.seq FROM (SELECT account_id, period, ROW_NUMBER() OVER"
        " (PARTITION BY period, bkey, score ORDER BY tie_seq, updated_us, account_id) AS seq"
        " FROM scores) r WHERE scores.account_id = r.account_id AND scores.period = r.period",
        "INSERT INTO tie_counters (period, bkey, score, next, holders) SELECT period, bkey,"
        " score, COUNT(*) + 1, COUNT(*) FROM scores GROUP BY period, bkey, score"
        " HAVING COUNT(*) > 1",
        "DROP TABLE IF EXISTS tie_next",
        "DROP TABLE IF EXISTS tie_blocks",
    },
    {
        // Scores above s: the counters of the groups of 32 bands above s's group, then of the
        // bands above s in its own group, then one band of the index: tens of counter rows
        // instead of hundreds (times the shards).
        "CREATE TABLE IF NOT EXISTS rank_groups ("
        " period SMALLINT NOT NULL,"
        " bkey BIGINT NOT NULL,"
        " grp BIGINT NOT NULL,"
        " shard SMALLINT NOT NULL,"
        " n BIGINT NOT NULL,"
        " PRIMARY KEY (period, bkey, grp, shard))%KEYED%",
        "INSERT INTO rank_groups (period, bkey, grp, shard, n) SELECT period, bkey,"
        " CASE WHEN band >= 0 THEN band / 32 ELSE -((31 - band) / 32) END AS g, shard, SUM(n)"
        " FROM rank_bands GROUP BY period, bkey, g, shard",
    },
};

// Arrival numbers per block of tie_blocks.
constexpr int64_t kTieBlock = 1024;

// A statement with an id that is passed to Connection::run next to the text. Ids have to differ
// between statements.
struct Sql {
    int id;
    const char* text;
};

// The id is the source line, so two statements must not share a line. Ids shift whenever the file
// is edited, so they mean nothing outside the running program.
#define STATEMENT(name, text) \
    constexpr Sql name {      \
        __LINE__, text        \
    }

STATEMENT(kVersionGet, "SELECT version FROM schema_version WHERE id = 1");
STATEMENT(kVersionPut,
          "INSERT INTO schema_version (id, version) VALUES (1, $1)"
          " ON CONFLICT (id) DO UPDATE SET version = excluded.version");
STATEMENT(kPing, "SELECT 1");
STATEMENT(kAccountUpsert,
          "INSERT INTO accounts (account_id, record, username, avatar, updated_us, force_update)"
          " VALUES ($1, $2, $3, $4, $5, 0) ON CONFLICT (account_id) DO UPDATE SET"
          " record = excluded.record, username = excluded.username, avatar = excluded.avatar,"
          " updated_us = excluded.updated_us");
STATEMENT(kAccountTouch, "UPDATE accounts SET updated_us = updated_us WHERE account_id = $1");
STATEMENT(kAccountRecord, "SELECT record FROM accounts WHERE account_id = $1");
STATEMENT(kAccountExists, "SELECT force_update FROM accounts WHERE account_id = $1");
STATEMENT(kAccountRename, "UPDATE accounts SET account_id = $2 WHERE account_id = $1");
STATEMENT(kAccountDelete, "DELETE FROM accounts WHERE account_id = $1");
STATEMENT(kForceSet, "UPDATE accounts SET force_update = 1 WHERE account_id = $1");
STATEMENT(kForceClear,
          "UPDATE accounts SET force_update = 0 WHERE account_id = $1 AND force_update <> 0");
STATEMENT(kAliasGet, "SELECT new_id FROM aliases WHERE old_id = $1");
STATEMENT(kAliasPut,
          "INSERT INTO aliases (old_id, new_id, joined_us) VALUES ($1, $2, $3)"
          " ON CONFLICT (old_id) DO NOTHING");
STATEMENT(kScoresGet,
          "SELECT period, bkey, band, score, tie_seq FROM scores WHERE account_id = $1");
STATEMENT(kScoreUpsert,
          "INSERT INTO scores (account_id, period, bkey, band, score, updated_us, tie_seq)"
          " VALUES ($1, $2, $3, $4, $5, $6, $7) ON CONFLICT (account_id, period) DO UPDATE SET"
          " bkey = excluded.bkey, band = excluded.band, score = excluded.score,"
          " updated_us = excluded.updated_us, tie_seq = excluded.tie_seq");
// The row is known to be there and writes are serialized: no conflict check.
STATEMENT(kScoreUpdate,
          "UPDATE scores SET bkey = $3, band = $4, score = $5, updated_us = $6, tie_seq = $7"
          " WHERE account_id = $1 AND period = $2");
STATEMENT(kScoresOf,
          "SELECT period, bkey, band, score, tie_seq FROM scores WHERE account_id = $1");
STATEMENT(kScoresRename, "UPDATE scores SET account_id = $2 WHERE account_id = $1");
STATEMENT(kScoresDelete, "DELETE FROM scores WHERE account_id = $1");
STATEMENT(kScoreWithTime,
          "SELECT score, updated_us, tie_seq FROM scores WHERE account_id = $1 AND period = $2"
          " AND bkey = $3");
STATEMENT(kTieHeld,
          "SELECT 1 FROM scores WHERE period = $1 AND bkey = $2 AND band = $3 AND score = $4"
          " LIMIT 1");
STATEMENT(kTieArriveAny,
          "INSERT INTO tie_counters (period, bkey, score, next, holders) VALUES ($1, $2, $3, 2, 1)"
          " ON CONFLICT (period, bkey, score) DO UPDATE SET next = tie_counters.next + 1,"
          " holders = tie_counters.holders + 1 RETURNING next - 1");
// Only when the score has a holder already: without a counter that one holds number 1.
STATEMENT(kTieArrive,
          "INSERT INTO tie_counters (period, bkey, score, next, holders) VALUES ($1, $2, $3, 3, 2)"
          " ON CONFLICT (period, bkey, score) DO UPDATE SET next = tie_counters.next + 1,"
          " holders = tie_counters.holders + 1 RETURNING next - 1");
STATEMENT(kTieLeave,
          "UPDATE tie_counters SET holders = holders - 1 WHERE period = $1 AND bkey = $2"
          " AND score = $3 RETURNING holders, next");
STATEMENT(kTieLeaveLast,
          "DELETE FROM tie_counters WHERE period = $1 AND bkey = $2 AND score = $3"
          " AND holders <= 1 RETURNING next");
STATEMENT(kTieCounterDrop,
          "DELETE FROM tie_counters WHERE period = $1 AND bkey = $2 AND score = $3");
STATEMENT(kTieGoneDrop, "DELETE FROM tie_gone WHERE period = $1 AND bkey = $2 AND score = $3");
STATEMENT(kTieGoneAdd,
          "INSERT INTO tie_gone (period, bkey, score, block, n) VALUES ($1, $2, $3, $4, 1)"
          " ON CONFLICT (period, bkey, score, block) DO UPDATE SET n = tie_gone.n + 1");
STATEMENT(kTieGoneBefore,
          "SELECT COALESCE(SUM(n), 0) FROM tie_gone WHERE period = $1 AND bkey = $2"
          " AND score = $3 AND block < $4");
STATEMENT(kTieHolders,
          "SELECT holders FROM tie_counters WHERE period = $1 AND bkey = $2 AND score = $3");
STATEMENT(kTiesInBlock,
          "SELECT COUNT(*) FROM scores WHERE period = $1 AND bkey = $2 AND band = $3"
          " AND score = $4 AND tie_seq >= $5 AND tie_seq < $6");
STATEMENT(kBandAdd,
          "INSERT INTO rank_bands (period, bkey, band, shard, n) VALUES ($1, $2, $3, $4, $5)"
          " ON CONFLICT (period, bkey, band, shard) DO UPDATE SET n = rank_bands.n + excluded.n");
STATEMENT(kBandSum,
          "SELECT COALESCE(SUM(n), 0) FROM rank_bands WHERE period = $1 AND bkey = $2"
          " AND band > $3 AND band <= $4");
STATEMENT(kGroupAdd,
          "INSERT INTO rank_groups (period, bkey, grp, shard, n) VALUES ($1, $2, $3, $4, $5)"
          " ON CONFLICT (period, bkey, grp, shard) DO UPDATE SET n = rank_groups.n + excluded.n");
STATEMENT(kGroupSum,
          "SELECT COALESCE(SUM(n), 0) FROM rank_groups WHERE period = $1 AND bkey = $2"
          " AND grp > $3");
STATEMENT(kCountInBand,
          "SELECT COUNT(*) FROM scores WHERE period = $1 AND bkey = $2 AND band = $3"
          " AND score > $4");
STATEMENT(kTop,
          "SELECT s.account_id, a.username, a.avatar, s.score FROM scores s"
          " JOIN accounts a ON a.account_id = s.account_id"
          " WHERE s.period = $1 AND s.bkey = $2"
          " ORDER BY s.band DESC, s.score DESC, s.tie_seq, s.updated_us, s.account_id LIMIT $3");
STATEMENT(kEventPut,
          "INSERT INTO events (id, received_us, app_key, device_id, kind, payload)"
          " VALUES ($1, $2, $3, $4, $5, $6)");
STATEMENT(kEventCount, "SELECT COUNT(*) FROM events WHERE device_id = $1");

#undef STATEMENT

// Null becomes 0, as does text that does not begin with a number.
int64_t to_int(const std::optional<std::string>& v) {
    return v ? std::strtoll(v->c_str(), nullptr, 10) : 0;
}

// (period, bucket, band) -> change of the count of scores in that band (or group of bands).
using BandDeltas = std::map<std::tuple<int64_t, int64_t, int64_t>, int64_t>;

// Bands counted together in rank_groups: bands 32 g ... 32 g + 31 (rounded down, also below 0).
constexpr int64_t kGroupBands = 32;
int64_t band_group(int64_t band) {
    return band >= 0 ? band / kGroupBands : -((kGroupBands - 1 - band) / kGroupBands);
}

// A score row coming to or leaving a score of a bucket: the tie counters it changes.
struct TieStep {
    int64_t period, bucket, score;
    int64_t seq;  // leaving: the number it held; arriving: 0
    bool operator<(const TieStep& o) const {
        return std::tie(period, bucket, score, seq) < std::tie(o.period, o.bucket, o.score, o.seq);
    }
};

class SqlStorage : public Storage {
  public:
    SqlStorage(Pool::Factory factory, int pool_size, Dialect dialect)
        : pool_(factory, pool_size), factory_(factory), dialect_(dialect), rng_(std::random_device{}()) {
        migrate();
        if (dialect_.background)
            background_ = std::thread([this, factory] { background_loop(factory); });
    }

    ~SqlStorage() override {
        {
            // The flag is set under the mutex so that the loop cannot check it, miss the
            // notification and then sleep on.
            std::lock_guard lock(background_mutex_);
            stopping_ = true;
        }
        background_wake_.notify_one();
        if (background_.joinable()) background_.join();
    }

    const char* kind() const override { return dialect_.name; }

    int schema_version() override {
        return transact(false, [&](Connection& c) { return version(c); });
    }

    bool healthy() override {
        // A StorageError while getting a connection or running the ping is reported as unhealthy;
        // other exceptions reach the caller.
        try {
            auto lease = pool_.acquire();
            auto rows = run(*lease, kPing, {});
            return !rows.empty();
        } catch (const StorageError&) {
            return false;
        }
    }

    void upload(const std::vector<Upload>& uploads, int64_t now_us) override {
        transact(true, [&](Connection& c) {
            // Declared inside the body so that a retried transaction starts from empty deltas
            // instead of counting the first attempt twice.
            BandDeltas deltas;
            // Uploads are stored in list order within one transaction. If an account occurs twice,
            // the second entry reads the rows the first one wrote, so its deltas start from there.
            for (const auto& u : uploads) store_one(c, u, now_us, deltas);
            apply(c, deltas);
            return 0;
        });
    }

    std::optional<std::string> record(const std::string& account) override {
        auto lease = pool_.acquire();
        auto rows = run(*lease, kAccountRecord, {account});
        if (rows.empty()) return std::nullopt;
        return rows[0][0];
    }

    std::optional<std::string> restore(const std::string& account) override {
        return transact(true, [&](Connection& c) -> std::optional<std::string> {
            auto rows = run(c, kAccountRecord, {account});
            if (rows.empty()) return std::nullopt;
            // Read and clear share a transaction: a flag set by force_update is used up only
            // together with the record being fetched. record() leaves the flag alone.
            run(c, kForceClear, {account});
            return rows[0][0];
        });
    }

    std::vector<BoardRow> top(Period period, int64_t bucket, int limit) override {
        auto lease = pool_.acquire();
        auto rows = run(*lease, kTop, {int64_t(period), bucket, int64_t(limit)});
        std::vector<BoardRow> out;
        out.reserve(rows.size());
        for (auto& r : rows)
            out.push_back({r[0].value_or(""), r[1].value_or(""), r[2].value_or(""), to_int(r[3])});
        return out;
    }

    int64_t count_above(Period period, int64_t bucket, int64_t score) override {
        return transact(false, [&](Connection& c) { return above(c, period, bucket, score); });
    }

    int64_t rank(Period period, int64_t bucket, int64_t score,
                 const std::string& account) override {
        return transact(false, [&](Connection& c) {
            int64_t p = int64_t(period), band = score_band(score);
            int64_t ahead = above(c, period, bucket, score);
            auto own = run(c, kScoreWithTime, {account, p, bucket});
            bool holds = !own.empty() && to_int(own[0][0]) == score;
            // Equal scores reached earlier rank first: the numbers handed out before the
            // account's block less those that left, then its own block up to its number. A
            // score the account does not hold has all its holders ahead.
            if (!holds) {
                auto holders = run(c, kTieHolders, {p, bucket, score});
                if (holders.empty())
                    return ahead + int64_t(!run(c, kTieHeld, {p, bucket, band, score}).empty()) + 1;
                return ahead + to_int(holders[0][0]) + 1;
            }
            int64_t seq = to_int(own[0][2]);
            int64_t block = seq / kTieBlock, first = std::max<int64_t>(1, block * kTieBlock);
            ahead += first - 1 - to_int(run(c, kTieGoneBefore, {p, bucket, score, block})[0][0]);
            ahead += to_int(run(c, kTiesInBlock, {p, bucket, band, score, first, seq})[0][0]);
            return ahead + 1;
        });
    }

    // Returns nullopt for an unknown account, but 0 for a known account without a score in this
    // bucket, so callers can tell the two apart.
    std::optional<int64_t> score_of(const std::string& account, Period period,
                                    int64_t bucket) override {
        return transact(false, [&](Connection& c) -> std::optional<int64_t> {
            if (run(c, kAccountExists, {account}).empty()) return std::nullopt;
            auto rows = run(c, kScoreWithTime, {account, int64_t(period), bucket});
            return rows.empty() ? 0 : to_int(rows[0][0]);
        });
    }

    bool account_exists(const std::string& account) override {
        auto lease = pool_.acquire();
        return !run(*lease, kAccountExists, {account}).empty();
    }

    bool delete_account(const std::string& account) override {
        return transact(true, [&](Connection& c) {
            run(c, kAccountDelete, {account});
            // Read before drop_scores, whose own statements would replace the change count.
            bool existed = c.changes() > 0;
            BandDeltas deltas;
            drop_scores(c, account, deltas);
            apply(c, deltas);
            return existed;
        });
    }

    bool force_update(const std::string& account) override {
        auto lease = pool_.acquire();
        auto rows = run(*lease, kAccountExists, {account});
        return !rows.empty() && to_int(rows[0][0]) != 0;
    }

    bool set_force_update(const std::string& account) override {
        return transact(true, [&](Connection& c) {
            run(c, kForceSet, {account});
            return c.changes() > 0;
        });
    }

    void store_events(const std::vector<AnalyticsEvent>& events, int64_t now_us) override {
        transact(true, [&](Connection& c) {
            // Ids are drawn inside the body, so a retry uses fresh ones.
            for (const auto& e : events)
                run(c, kEventPut, {random_id(), now_us, e.app_key, e.device_id, e.kind, e.payload});
            return 0;
        });
    }

    int64_t event_count(const std::string& device_id) override {
        auto lease = pool_.acquire();
        return to_int(run(*lease, kEventCount, {device_id})[0][0]);
    }

  private:
    static std::vector<Row> run(Connection& c, const Sql& sql, const std::vector<Param>& params) {
        return c.run(sql.id, sql.text, params);
    }

    // Runs `body` as one transaction, again from the start when the database asks for it.
    // Where writes are serialized they all run on one connection of their own: its page cache
    // stays warm, as no other connection changes the database under it, and a write never
    // waits for the readers' pool.
    template <class F>
    auto transact(bool write, F&& body) -> decltype(body(std::declval<Connection&>())) {
        for (int attempt = 0;; ++attempt) {
            bool last = attempt >= 8;
            if (write && dialect_.serialize_writes) {
                std::lock_guard writer(write_mutex_);
                if (!writer_) writer_ = factory_();
                bool broken = false;
                auto result = once(*writer_, write, body, last, broken);
                if (broken) writer_.reset();
                if (result) return std::move(*result);
            } else {
                auto lease = pool_.acquire();
                bool broken = false;
                auto result = once(*lease, write, body, last, broken);
                if (broken) lease.discard();
                if (result) return std::move(*result);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1 << std::min(attempt, 6)));
        }
    }

    // One attempt: the result, or nothing when it may be tried again; other failures (and a
    // retryable one on the last attempt) are thrown after the rollback.
    template <class F>
    static auto once(Connection& c, bool write, F& body, bool last, bool& broken)
        -> std::optional<decltype(body(std::declval<Connection&>()))> {
        auto roll_back = [&] {
            try {
                c.rollback();
            } catch (...) {
            }
            broken = c.broken();
        };
        try {
            c.begin(write);
            auto result = body(c);
            c.commit();
            return result;
        } catch (const RetryableError&) {
            roll_back();
            if (last) throw;
            return std::nullopt;
        } catch (...) {
            roll_back();
            throw;
        }
    }

    int version(Connection& c) {
        auto rows = run(c, kVersionGet, {});
        return rows.empty() ? 0 : int(to_int(rows[0][0]));
    }

    void migrate() {
        // Several servers may start at once on one database: a step that loses the race to
        // another server fails and is tried again, and every step may run twice.
        for (int attempt = 0;; ++attempt) {
            try {
                auto lease = pool_.acquire();
                lease->script(
                    "CREATE TABLE IF NOT EXISTS schema_version (id INTEGER PRIMARY KEY,"
                    " version INTEGER NOT NULL)");
                int have = version(*lease);
                if (have > int(kMigrations.size()))
                    throw StorageError("database schema version " + std::to_string(have) +
                                       " is newer than this server's");
                for (int step = have; step < int(kMigrations.size()); ++step) {
                    lease->begin(true);
                    try {
                        for (std::string sql : kMigrations[step]) {
                            if (auto at = sql.find("%KEYED%"); at != std::string::npos)
                                sql.replace(at, 7, dialect_.keyed_table_suffix);
                            lease->script(sql);
                        }
                        run(*lease, kVersionPut, {int64_t(step + 1)});
                        lease->commit();
                    } catch (...) {
                        // The next attempt starts from a clean connection, not inside this step.
                        lease->rollback();
                        throw;
                    }
                }
                return;
            } catch (const StorageError& e) {
                if (attempt >= 5 || std::string_view(e.what()).find("newer") != std::string::npos)
                    throw;
                std::this_thread::sleep_for(std::chrono::milliseconds(50 << attempt));
            }
        }
    }

    int64_t above(Connection& c, Period period, int64_t bucket, int64_t score) {
        int64_t p = int64_t(period), band = score_band(score);
        int64_t group = band_group(band);
        return to_int(run(c, kGroupSum, {p, bucket, group})[0][0]) +
               to_int(run(c, kBandSum, {p, bucket, band, group * kGroupBands + kGroupBands - 1})[0][0]) +
               to_int(run(c, kCountInBand, {p, bucket, band, score})[0][0]);
    }

    void drop_scores(Connection& c, const std::string& account, BandDeltas& deltas) {
        std::vector<TieStep> leaving;
        for (auto& r : run(c, kScoresOf, {account})) {
            deltas[{to_int(r[0]), to_int(r[1]), to_int(r[2])}] -= 1;
            leaving.push_back({to_int(r[0]), to_int(r[1]), to_int(r[3]), to_int(r[4])});
        }
        std::sort(leaving.begin(), leaving.end());
        for (const auto& step : leaving) tie_leave(c, step);
        run(c, kScoresDelete, {account});
    }

    // Counter rows are changed in key order (by the callers), so concurrent uploads lock them
    // in one order.
    void tie_leave(Connection& c, const TieStep& s) {
        if (s.seq <= 0) return;
        // The last holder takes the counter with it, and the departures too when more than one
        // number was ever handed out. Each order below needs one statement for its common case.
        if (!dialect_.serialize_writes) {
            // Every held score has a counter here, and most have one holder.
            auto last = run(c, kTieLeaveLast, {s.period, s.bucket, s.score});
            if (!last.empty()) {
                if (to_int(last[0][0]) > 2) run(c, kTieGoneDrop, {s.period, s.bucket, s.score});
                return;
            }
            if (!run(c, kTieLeave, {s.period, s.bucket, s.score}).empty())
                run(c, kTieGoneAdd, {s.period, s.bucket, s.score, s.seq / kTieBlock});
            return;
        }
        // A sole holder has no counter here: nothing to change.
        auto left = run(c, kTieLeave, {s.period, s.bucket, s.score});
        if (left.empty()) return;
        if (to_int(left[0][0]) > 0) {
            run(c, kTieGoneAdd, {s.period, s.bucket, s.score, s.seq / kTieBlock});
            return;
        }
        run(c, kTieCounterDrop, {s.period, s.bucket, s.score});
        if (to_int(left[0][1]) > 2) run(c, kTieGoneDrop, {s.period, s.bucket, s.score});
    }

    int64_t tie_arrive(Connection& c, const TieStep& s) {
        // Concurrent writers could both find a score free and both take number 1: they count
        // every holder on the counter row, whose upsert they take one at a time.
        if (!dialect_.serialize_writes)
            return to_int(run(c, kTieArriveAny, {s.period, s.bucket, s.score})[0][0]);
        if (run(c, kTieHeld, {s.period, s.bucket, score_band(s.score), s.score}).empty()) return 1;
        return to_int(run(c, kTieArrive, {s.period, s.bucket, s.score})[0][0]);
    }

    // Moves an old account id to a new one, once: a recorded alias ends later calls early. If the
    // target does not exist, the source's rows are renamed, and no deltas are needed because
    // period, bucket and band stay the same. If both exist, the target keeps its own data and the
    // source is removed with its scores. The alias is recorded even if no source account was
    // found.
    void join(Connection& c, const std::string& from, const std::string& to, int64_t now_us,
              BandDeltas& deltas) {
        if (from == to || !run(c, kAliasGet, {from}).empty()) return;
        // Lock both accounts in a fixed order so two joins cannot wait on each other.
        run(c, kAccountTouch, {std::min(from, to)});
        run(c, kAccountTouch, {std::max(from, to)});
        bool target_exists = !run(c, kAccountExists, {to}).empty();
        bool source_exists = !run(c, kAccountExists, {from}).empty();
        if (source_exists) {
            if (!target_exists) {
                run(c, kAccountRename, {from, to});
                run(c, kScoresRename, {from, to});
            } else {
                run(c, kAccountDelete, {from});
                drop_scores(c, from, deltas);
            }
        }
        run(c, kAliasPut, {from, to, now_us});
    }

    void store_one(Connection& c, const Upload& u, int64_t now_us, BandDeltas& deltas) {
        if (u.at_us) now_us = u.at_us;
        if (u.old_account) join(c, *u.old_account, u.account, now_us, deltas);
        run(c, kAccountUpsert, {u.account, u.record, u.username, u.avatar, now_us});
        // The account's rows of all four boards in one read.
        std::optional<std::array<int64_t, 4>> stored[kPeriodCount];
        for (auto& r : run(c, kScoresGet, {u.account})) {
            int64_t p = to_int(r[0]);
            if (p >= 0 && p < kPeriodCount)
                stored[p] = {{to_int(r[1]), to_int(r[2]), to_int(r[3]), to_int(r[4])}};
        }
        // The boards whose score changes: the ties it leaves and the one it comes to, taken in
        // key order, then the rows with their new arrival numbers.
        struct Change {
            int period;
            int64_t bucket, band, score, seq = 0;
            bool stored = false;
        };
        std::vector<Change> changes;
        std::vector<std::pair<TieStep, int>> steps;  // step, index of its change (arrivals)
        for (int i = 0; i < kPeriodCount; ++i) {
            Period period = Period(i);
            int64_t bucket = period == Period::alltime ? 0 : u.bucket[i].value_or(-1);
            if (period != Period::alltime && !u.bucket[i]) continue;
            int64_t score = period == Period::alltime ? u.score : u.bucket_score[i].value_or(0);
            int64_t band = score_band(score);
            if (const auto& old = stored[i]) {
                auto [old_bucket, old_band, old_score, old_seq] = *old;
                if (old_bucket == bucket && old_score == score) continue;
                if (old_bucket != bucket || old_band != band) {
                    deltas[{i, old_bucket, old_band}] -= 1;
                    deltas[{i, bucket, band}] += 1;
                }
                steps.push_back({{i, old_bucket, old_score, old_seq}, -1});
            } else {
                deltas[{i, bucket, band}] += 1;
            }
            steps.push_back({{i, bucket, score, 0}, int(changes.size())});
            changes.push_back({i, bucket, band, score, 0, stored[i].has_value()});
        }
        std::sort(steps.begin(), steps.end(),
                  [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& [step, change] : steps) {
            if (change < 0)
                tie_leave(c, step);
            else
                changes[change].seq = tie_arrive(c, step);
        }
        for (const auto& ch : changes)
            run(c, ch.stored && dialect_.serialize_writes ? kScoreUpdate : kScoreUpsert,
                {u.account, int64_t(ch.period), ch.bucket, ch.band, ch.score, now_us, ch.seq});
    }

    // Counter rows are changed in key order, so concurrent uploads lock them in one order.
    // Bands first, then their groups (a move inside one group leaves it unchanged).
    void apply(Connection& c, const BandDeltas& deltas) {
        BandDeltas groups;
        for (const auto& [key, delta] : deltas) {
            if (delta == 0) continue;
            auto [period, bucket, band] = key;
            run(c, kBandAdd, {period, bucket, band, shard(), delta});
            groups[{period, bucket, band_group(band)}] += delta;
        }
        for (const auto& [key, delta] : groups) {
            if (delta == 0) continue;
            auto [period, bucket, group] = key;
            run(c, kGroupAdd, {period, bucket, group, shard(), delta});
        }
    }

    // Spreads updates of a busy band over several rows, so concurrent transactions wait less often
    // on the same row lock. With a single shard it returns 0 without touching the generator.
    int64_t shard() {
        if (dialect_.band_shards <= 1) return 0;
        std::lock_guard lock(rng_mutex_);
        return int64_t(rng_() % uint64_t(dialect_.band_shards));
    }

    int64_t random_id() {
        std::lock_guard lock(rng_mutex_);
        // Dropping one bit leaves 63, so the id is never negative and fits a signed BIGINT.
        return int64_t(rng_() >> 1);
    }

    void background_loop(const Pool::Factory& factory) {
        std::unique_ptr<Connection> conn;
        std::unique_lock lock(background_mutex_);
        while (!stopping_) {
            lock.unlock();
            try {
                if (!conn) conn = factory();
                dialect_.background(*conn, write_mutex_);
            } catch (const StorageError&) {
                conn.reset();  // tried again with a new connection next time
            }
            lock.lock();
            background_wake_.wait_for(lock, std::chrono::milliseconds(200),
                                      [&] { return stopping_; });
        }
        lock.unlock();
        // A last full pass at shutdown leaves a small WAL behind.
        try {
            if (conn) dialect_.background(*conn, write_mutex_);
        } catch (const StorageError&) {
        }
    }

    Pool pool_;
    Pool::Factory factory_;
    std::unique_ptr<Connection> writer_;  // under write_mutex_, when writes are serialized
    Dialect dialect_;
    std::thread background_;
    std::mutex background_mutex_;
    std::condition_variable background_wake_;
    // Guarded by background_mutex_.
    bool stopping_ = false;
    std::mutex write_mutex_;
    // Guards rng_, since a standard random engine must not be called from several threads at once.
    std::mutex rng_mutex_;
    std::mt19937_64 rng_;
};

}  // namespace

std::unique_ptr<Storage> make_sql_storage(Pool::Factory factory, int pool_size, Dialect dialect) {
    return std::make_unique<SqlStorage>(std::move(factory), pool_size, dialect);
}

// Text without a known prefix is taken as a SQLite path, and "sqlite:/data/a.db" opens
// "/data/a.db". PostgreSQL gets 8 counter shards and concurrent writers; SQLite gets serialized
// writes, so one shard is enough, plus the background checkpoint.
std::unique_ptr<Storage> open_storage(const std::string& where, int pool_size) {
    if (where.starts_with("postgresql://") || where.starts_with("postgres://")) {
        return make_sql_storage([where] { return open_postgres(where); }, pool_size,
                                Dialect{"postgresql", false, 8, "", nullptr});
    }
    std::string path = where.starts_with("sqlite:") ? where.substr(7) : where;
    return make_sql_storage([path] { return open_sqlite(path); }, pool_size,
                            Dialect{"sqlite", true, 1, " WITHOUT ROWID", sqlite_checkpoint});
}

}  // namespace orvanti::server
