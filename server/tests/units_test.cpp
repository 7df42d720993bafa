/*
 * Checks the server's text codecs, calendar keys, score parsing and SQLite layer against fixed
 * inputs and outputs, so these expectations pin down formats that callers depend on. The parsing
 * cases are pure calls with no shared state, and pair accepted text with near misses that must be
 * refused. The last case works on a real database file in a temporary directory, first through
 * three connections in one process, then through a forked child whose commits the parent reads
 * back.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "base64.h"
#include "db.h"
#include "periods.h"
#include "server.h"

using namespace orvanti::server;

TEST(Base64, RoundTripsAndRejectsMalformedText) {
    for (std::string s : {"", "f", "fo", "foo", "foob", "fooba", "foobar", "\xfb\xff\xfe"})
        EXPECT_EQ(base64_decode(base64_encode(s)), s);
    // The three bytes split into the six-bit values 62, 63, 63, 62, so both symbols outside
    // letters and digits appear.
    EXPECT_EQ(base64_encode("\xfb\xff\xfe"), "+//+");
    // Missing padding, a foreign character, a space and padding before the end all fail. "Zh=="
    // fails because its unused low bits are not zero, which keeps one spelling per value.
    for (const char* bad : {"Zg", "Zg=", "Z===", "Zm9v!A==", "Zh==", "Zm9=v", "Zm 9v", "Zg==Zg=="})
        EXPECT_FALSE(base64_decode(bad)) << bad;
}

TEST(Periods, KeysFollowTheUtcMinus8Clock) {
    // 2027-01-01 07:59:59 UTC is still 2026-12-31 on the reference clock: day 364, week 52.
    auto last = period_keys_at(1798790399);
    EXPECT_EQ(last.year, 2026);
    EXPECT_EQ(last.day, 364);
    // Weeks are whole sevens of the zero-based day: 364 / 7 = 52.
    EXPECT_EQ(last.week, 52);
    EXPECT_EQ(last.month, 12);
    // One second later it is midnight at UTC-8. Day and week restart at 0, while months count from
    // 1.
    auto first = period_keys_at(1798790400);
    EXPECT_EQ(first.year, 2027);
    EXPECT_EQ(first.day, 0);
    EXPECT_EQ(first.week, 0);
    EXPECT_EQ(first.month, 1);
    // Leap year: 2028-12-31 is day 365, still week 52.
    auto leap = period_keys_at(1861948799);
    EXPECT_EQ(leap.day, 365);
    EXPECT_EQ(leap.week, 52);
    EXPECT_NE(stamped_bucket(Period::daily, last), stamped_bucket(Period::daily, first));
}

TEST(Periods, ScoreBandsAreMonotone) {
    // INT64_MIN has no positive counterpart, so a band computed by plain negation would overflow
    // here.
    int64_t previous = score_band(INT64_MIN);
    for (int64_t s : {INT64_MIN + 1, int64_t(-1000000000), int64_t(-33), int64_t(-2), int64_t(-1),
                      int64_t(0), int64_t(1), int64_t(31), int64_t(32), int64_t(63), int64_t(64),
                      int64_t(1000), int64_t(1031), int64_t(1000000000), INT64_MAX}) {
        EXPECT_LE(previous, score_band(s)) << s;
        previous = score_band(s);
    }
    EXPECT_LT(score_band(-1), score_band(0));
    EXPECT_LT(score_band(1000), score_band(2000));
}

TEST(Protocol, AppNamesAccountIdsAndNumbers) {
    EXPECT_EQ(app_name_form("Orvanti"), "orvanti");
    // Spaces vanish and other punctuation becomes its hex code: "-" gives 2d, "!" gives 21. The
    // debug form drops both.
    EXPECT_EQ(app_name_form("Slots - Gold!"), "slots2dgold21");
    EXPECT_EQ(app_name_debug_form("Slots - Gold!"), "slotsgold");
    EXPECT_TRUE(valid_account_id("3F2504E0-4F89-11D3-9A0C-0305E82C3301"));
    for (const char* bad : {"", "a b", "x'; DROP TABLE accounts; --", "a/b", "ü"})
        EXPECT_FALSE(valid_account_id(bad)) << bad;
    EXPECT_FALSE(valid_account_id(std::string(129, 'a')));
    EXPECT_EQ(parse_int("-25"), -25);
    for (const char* bad : {"", "-", "1e3", "12a", " 1", "99999999999999999999"})
        EXPECT_FALSE(parse_int(bad)) << bad;
}

TEST(Protocol, ScoresAreDecimalCreditsInThousandths) {
    EXPECT_EQ(parse_score("1000"), 1000000);
    EXPECT_EQ(parse_score("-5"), -5000);
    EXPECT_EQ(parse_score("0.4"), 400);
    EXPECT_EQ(parse_score("336.125"), 336125);
    EXPECT_EQ(parse_score("1.0006"), 1001);
    // The 16-digit number would still fit in 64 bits after scaling by 1000, so length itself is
    // limited.
    for (const char* bad : {"", "-", "1.", ".5", "1e3", "1,5", "+1", "1234567890123456"})
        EXPECT_FALSE(parse_score(bad)) << bad;
    EXPECT_EQ(score_json(336125), 336.125);
    EXPECT_TRUE(score_json(-5000).is_number_integer());
}

TEST(Protocol, RawSplitKeepsBase64Intact) {
    std::vector<std::pair<std::string, std::string>> f;
    ASSERT_TRUE(split_raw("&score=MTA+/w==&userData=e30=&x", f));
    // The leading "&" adds no field, but the bare "x" counts as one.
    ASSERT_EQ(f.size(), 3u);
    EXPECT_EQ(f[0].second, "MTA+/w==");
    EXPECT_EQ(f[1].second, "e30=");
    std::vector<std::pair<std::string, std::string>> twice;
    // A repeated name fails the whole split.
    EXPECT_FALSE(split_raw("a=1&a=2", twice));
    EXPECT_EQ(form_decode("a+b%26c%7B"), "a b&c{");
}

// The WAL writes of a commit are gathered and handed over at once: another connection must see
// every commit at once, also across the WAL starting over, and a process that dies right after
// a commit (no close, nothing flushed on the way out) must have it on disk.
TEST(SqliteWal, CommitsAreSeenAtOnceAndSurviveAnAbruptExit) {
    namespace fs = std::filesystem;
    fs::path dir = fs::temp_directory_path() / ("orvanti-wal-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::string path = (dir / "t.sqlite3").string();
    auto count = [](Connection& c) {
        auto rows = c.run(1, "SELECT COUNT(*), COALESCE(SUM(LENGTH(v)), 0) FROM t", {});
        return std::make_pair(int64_t(std::stoll(*rows[0][0])), int64_t(std::stoll(*rows[0][1])));
    };
    {
        auto writer = open_sqlite(path), reader = open_sqlite(path), checkpointer = open_sqlite(path);
        writer->script("CREATE TABLE t (k INTEGER PRIMARY KEY, v TEXT NOT NULL)");
        for (int64_t i = 0; i < 300; ++i) {
            writer->begin(true);
            // Several pages per commit, and earlier pages again.
            writer->run(2, "INSERT INTO t (k, v) VALUES ($1, $2)", {i, std::string(9000, 'a' + i % 26)});
            // Rewrites an older row with its own value, so the expected totals stay the same.
            writer->run(3, "UPDATE t SET v = v WHERE k = $1", {i / 2});
            writer->commit();
            reader->begin(false);
            EXPECT_EQ(count(*reader), std::make_pair(i + 1, (i + 1) * 9000)) << "after commit " << i;
            reader->commit();
            // Wholly copied WAL: the next commit starts it over from its beginning.
            if (i % 50 == 49) checkpointer->script("PRAGMA wal_checkpoint(PASSIVE)");
        }
    }
    // Forked only after the block above has closed its connections, since SQLite connections must
    // not be carried across a fork.
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto writer = open_sqlite(path);
        for (int64_t i = 300; i < 340; ++i) {
            writer->begin(true);
            writer->run(2, "INSERT INTO t (k, v) VALUES ($1, $2)", {i, std::string(9000, 'z')});
            writer->commit();
        }
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    auto after = open_sqlite(path);
    // 300 rows from the parent plus 40 from the child.
    EXPECT_EQ(count(*after), std::make_pair(int64_t(340), int64_t(340) * 9000));
    EXPECT_EQ(after->run(4, "PRAGMA integrity_check", {})[0][0], "ok");
    after.reset();
    fs::remove_all(dir);
}
