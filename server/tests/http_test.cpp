// Every endpoint over loopback HTTP, once on SQLite and once on PostgreSQL.
#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <nlohmann/json.hpp>

#include "base64.h"
#include "db.h"
#include "server.h"

using namespace orvanti::server;
using nlohmann::json;

namespace {

// 2026-03-10 12:00 on the reference clock (UTC-8): day key 68, week 9, month 3.
constexpr int64_t kMarch10 = 1773172800;
// A day in seconds, the unit the test clock is set in. Tests add multiples of it to kMarch10 to
// cross bucket boundaries: one day gives key 69, two days start week 10, and 22 days reach 1
// April.
constexpr int64_t kDay = 86400;
const char* kAdmin = "s3cret-admin";

std::string b64(const std::string& s) {
    return base64_encode(s);
}

// What a client claims about its current day, week and month. An absent key leaves out both the
// key and its score, so upload_body sends them as a pair or not at all. The scores are in whole
// credits, not in the thousandths the storage keeps.
struct Buckets {
    std::optional<int> day, week, month;
    int64_t daily = 0, weekly = 0, monthly = 0;
};

// Builds the form body by hand, with a leading "&" and the Base64 left without percent-encoding,
// so that "+", "/" and "=" reach the server raw. The credits are text here, which lets a test send
// a fraction such as "500.25". The score and the record's own "credits" are independent, and
// nothing here makes them agree.
std::string upload_body(const std::string& credits, const json& record, const Buckets& b = {},
                        const std::string& old_account = "") {
    std::string body = "&score=" + b64(credits) + "&userData=" + b64(record.dump());
    if (b.day)
        body +=
            "&dailyNum=" + std::to_string(*b.day) + "&dailyScore=" + b64(std::to_string(b.daily));
    if (b.week)
        body += "&weeklyNum=" + std::to_string(*b.week) +
                "&weeklyScore=" + b64(std::to_string(b.weekly));
    if (b.month)
        body += "&monthlyNum=" + std::to_string(*b.month) +
                "&monthlyScore=" + b64(std::to_string(b.monthly));
    // The old ID goes in unencoded, so callers pass IDs made of characters that need no encoding.
    // An empty string means that no join is requested.
    if (!old_account.empty()) body += "&oldAcountID=" + old_account;
    return body;
}

std::string upload_body(int64_t credits, const json& record, const Buckets& b = {},
                        const std::string& old_account = "") {
    return upload_body(std::to_string(credits), record, b, old_account);
}

json player(const std::string& name, int64_t credits, const std::string& avatar = "3") {
    return {{"credits", credits}, {"username", name}, {"avatar", avatar}, {"level", 2}};
}

// Fixture that runs each test against a real server in the same process, reached over loopback.
// The parameter names the storage. Every test starts with empty storage and the clock at kMarch10.
// A test may replace server_ midway through start(), but has to reset the old one first.
class ServerTest : public ::testing::TestWithParam<std::string> {
  protected:
    void SetUp() override {
        std::string where;
        if (GetParam() == "postgresql") {
            const char* url = std::getenv("ORVANTI_TEST_POSTGRES");
            // Skipping here leaves server_ and client_ null. GoogleTest then passes over the test
            // body but still calls TearDown, which therefore has to cope with a null server_ and
            // an empty dir_.
            if (!url || !*url)
                GTEST_SKIP() << "ORVANTI_TEST_POSTGRES is not set: PostgreSQL tests skipped";
            // All PostgreSQL tests share one database, so the tables of the test before are
            // dropped before the server opens it. Two runs at once against the same URL would drop
            // each other's tables.
            auto conn = open_postgres(url);
            conn->script(
                "DROP TABLE IF EXISTS accounts, scores, rank_bands, rank_groups, tie_next, tie_blocks, tie_counters,"
                " tie_gone, aliases, events, schema_version");
            where = url;
        } else {
            // The test's name carries "/0" for its parameter: one path component only.
            std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
            std::replace(name.begin(), name.end(), '/', '-');
            // The process ID and the test name keep parallel runs apart. A directory left behind
            // under the same name is removed first, because an old database in it would bring its
            // accounts into this test.
            dir_ = std::filesystem::temp_directory_path() /
                   ("orvanti-server-test-" + std::to_string(::getpid()) + "-" + name);
            std::filesystem::remove_all(dir_);
            std::filesystem::create_directories(dir_);
            where = "sqlite:" + (dir_ / "db.sqlite3").string();
        }
        Settings s;
        // Port 0 lets the system choose a free port. start() asks the server for the chosen one,
        // so no test may assume a fixed number.
        s.port = 0;
        s.admin_token = kAdmin;
        // set_clock works through /test/clock, which answers 404 when the test controls are off. A
        // test that starts its own server without this setting can't move the clock.
        s.test_controls = true;
        s.threads = 8;
        s.pool = 4;
        s.machine_configs = {{"ostrel", {{"spinLength", 1200}}}};
        // The server has to be running before the clock is set, since the clock is set with an
        // HTTP request.
        start(s, where);
        set_clock(kMarch10);
    }

    void TearDown() override {
        // The server goes first, so that its database is closed before the directory holding the
        // file is deleted.
        server_.reset();
        if (!dir_.empty()) std::filesystem::remove_all(dir_);
    }

    // Also used by tests that reopen the same database with other settings. The new server and its
    // storage are built before the assignment destroys the old server, so a caller that already
    // has one resets server_ first; otherwise both would have the database open together. The
    // client is replaced too, because the port changes with each start.
    void start(const Settings& s, const std::string& where) {
        server_ = std::make_unique<Server>(s, open_storage(where, s.pool));
        server_->start();
        client_ = std::make_unique<httplib::Client>("127.0.0.1", server_->port());
        client_->set_read_timeout(5);
        client_->set_url_encode(false);  // the game sends its targets as they are
    }

    // Sets the server's clock in Unix seconds. A failed ASSERT leaves just this helper, not the
    // calling test, so later checks may then run at the wrong time and fail as well.
    void set_clock(int64_t now) {
        auto r = client_->Post("/test/clock", json{{"now", now}}.dump(), "application/json");
        ASSERT_TRUE(r && r->status == 200);
    }

    // The target is sent as given, so the caller has to percent-encode it. The result is false
    // when no answer came, for instance after a dropped connection or a timeout, and must be
    // tested before it is dereferenced.
    httplib::Result get(const std::string& target, const httplib::Headers& headers = {}) {
        return client_->Get(target.c_str(), headers);
    }

    // Returns the HTTP status, or -1 when there was no answer at all, so that a comparison with a
    // real status fails instead of dereferencing an empty result. The account goes into the query
    // unchanged, which lets a test pass one that is already percent-encoded.
    int post_upload(const std::string& account, const std::string& body) {
        auto r =
            client_->Post(("/post/v2/?event=userdata&appName=orvanti&accountID=" + account).c_str(),
                          body, "application/x-www-form-urlencoded");
        return r ? r->status : -1;
    }

    // The common case of an upload: whole credits, with a record whose credits match the score and
    // whose username is "P-" plus the account.
    int upload(const std::string& account, int64_t credits, const Buckets& b = {},
               const std::string& old = "") {
        return post_upload(account, upload_body(credits, player("P-" + account, credits), b, old));
    }

    // Failures are recorded without ending the test. No answer gives a JSON null, and a body that
    // isn't JSON gives a discarded value instead of an exception, because parsing is called with
    // exceptions off.
    json get_json(const std::string& target, int expect_status = 200,
                  const httplib::Headers& headers = {}) {
        auto r = get(target, headers);
        EXPECT_TRUE(r) << target;
        if (!r) return nullptr;
        EXPECT_EQ(r->status, expect_status) << target << " " << r->body;
        return json::parse(r->body, nullptr, false);
    }

    // The score is a required parameter of the leaderboard query, so it is sent even by callers
    // that look at the rows alone. It affects "usersRank", the place that score would take.
    json board(const std::string& timeframe, int64_t score = 0) {
        return get_json("/get/v2/?appName=orvanti&event=leaderboard&timeframe=" + timeframe +
                        "&score=" + std::to_string(score) + "&type=JSON");
    }

    // The account IDs in the order the board lists them, which is what the ranking tests compare.
    // A failed request also gives an empty list, but get_json has recorded the failure by then.
    std::vector<std::string> board_ids(const std::string& timeframe) {
        std::vector<std::string> ids;
        json answer = board(timeframe);
        for (auto& row : answer["leaderboards"]["leaderboardData"]) ids.push_back(row["deviceID"]);
        return ids;
    }

    // Expects a 200, so the account has to exist: deleting an unknown one answers 404 and fails
    // the test.
    void admin_delete(const std::string& account) {
        get_json("/get/v2/?event=deleteuser&appName=orvanti&accountID=" + account, 200,
                 {{"X-Admin-Token", kAdmin}});
    }

    int status_of(const std::string& target) {
        auto r = get(target);
        return r ? r->status : -1;
    }

    // Stays empty on PostgreSQL. TearDown and the test that restarts with the debug endpoints off
    // use that to tell the two storages apart.
    std::filesystem::path dir_;
    std::unique_ptr<Server> server_;
    std::unique_ptr<httplib::Client> client_;
};

const Buckets kMarch10Buckets{68, 9, 3, 0, 0, 0};

// Buckets with the keys of kMarch10, so they count just while the clock stands on that day. For
// example, today(25, 40, 70) puts 25 on the daily board of day 68, 40 on that of week 9 and 70 on
// that of month 3.
Buckets today(int64_t d, int64_t w, int64_t m) {
    return {68, 9, 3, d, w, m};
}

TEST_P(ServerTest, UploadThenRestoreGivesTheRecordBack) {
    // A record whose Base64 holds "+", "/" and "=": none of them may be read as form encoding.
    json record = player("Zoë ~~~ >>>?", 123456);
    record["scores"] = {{"daily", {{"68", 25}}}};
    std::string body = upload_body(123456, record, today(25, 40, 70));
    // Guards the test itself: if the record were changed so that its Base64 no longer held "+" or
    // "/", the round trip would still pass but prove nothing about form decoding.
    ASSERT_NE(body.find_first_of("+/"), std::string::npos);
    EXPECT_EQ(post_upload("dev-1", body), 200);

    json restored = get_json("/get/v2/?event=userdata&appName=orvanti&accountID=dev-1");
    // The record comes back as a JSON object inside the answer, not as a string, and has to equal
    // the uploaded one in every field, including ones the server has no use for.
    EXPECT_EQ(restored["userData"], record);
    EXPECT_EQ(get_json("/get/v2/?event=userdata&appName=orvanti&accountID=nobody", 404)["error"],
              "No record for this account");

    auto rows = board("alltime", 0)["leaderboards"]["leaderboardData"];
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0], (json{{"deviceID", "dev-1"},
                             {"username", "Zoë ~~~ >>>?"},
                             {"avatar", "3"},
                             {"score", 123456}}));
    // Each board shows its own bucket score, so the four different numbers would reveal a mix-up
    // between periods.
    EXPECT_EQ(board("daily")["leaderboards"]["leaderboardData"][0]["score"], 25);
    EXPECT_EQ(board("weekly")["leaderboards"]["leaderboardData"][0]["score"], 40);
    EXPECT_EQ(board("monthly")["leaderboards"]["leaderboardData"][0]["score"], 70);
}

// Most cases take a valid body and append a single fault, so the status can be put down to that
// fault. A day key of 400 is refused as impossible, unlike a possible key that is merely not the
// current one: BucketsRollOverWithTheDayWeekAndMonth shows that such an upload is accepted and
// left off the boards.
TEST_P(ServerTest, MalformedUploadsAreRefusedAndStoreNothing) {
    std::string ok = upload_body(10, player("a", 10));
    struct Case {
        const char* what;
        std::string account, body;
        int status;
    } cases[] = {
        {"bad Base64 score", "dev-x", "&score=MTA*&userData=" + b64("{}"), 400},
        {"Base64 of no number", "dev-x", "&score=" + b64("ten") + "&userData=" + b64("{}"), 400},
        {"userData not JSON", "dev-x", "&score=" + b64("10") + "&userData=" + b64("{nope"), 400},
        {"userData not an object", "dev-x", "&score=" + b64("10") + "&userData=" + b64("[1]"), 400},
        {"userData missing", "dev-x", "&score=" + b64("10"), 400},
        {"day key out of range", "dev-x", ok + "&dailyNum=400&dailyScore=" + b64("1"), 400},
        {"bucket score without key", "dev-x", ok + "&weeklyScore=" + b64("1"), 400},
        {"field twice", "dev-x", ok + "&score=" + b64("99"), 400},
        {"bad old account", "dev-x", ok + "&oldAcountID=a%20b", 400},
        {"SQL-looking account ID", "x'%3B%20DROP%20TABLE%20accounts%3B--", ok, 400},
        {"2 MiB body", "dev-x", ok + "&pad=" + std::string(2 << 20, 'A'), 413},
    };
    for (const auto& c : cases) EXPECT_EQ(post_upload(c.account, c.body), c.status) << c.what;
    // Shows that a refusal comes before any write: the well-formed score and record that many of
    // these bodies carry haven't created the account either.
    EXPECT_EQ(status_of("/get/v2/?event=userdata&appName=orvanti&accountID=dev-x"), 404);
    EXPECT_TRUE(board("alltime")["leaderboards"]["leaderboardData"].empty());

    auto wrong_app = client_->Post("/post/v2/?event=userdata&appName=other&accountID=dev-x", ok,
                                   "application/x-www-form-urlencoded");
    EXPECT_EQ(wrong_app->status, 400);
    EXPECT_EQ(get_json("/get/v2/?event=userdata&appName=orvanti&accountID=dev-x", 404).is_object(),
              true);
    // The tables are still there after the SQL-looking ID: a normal upload works.
    EXPECT_EQ(upload("dev-x", 10), 200);
}

// Each target breaks one rule, such as an unknown timeframe or event, a number in exponent form, a
// missing score, or a parameter given twice. All must answer 400 with a JSON body holding "error".
TEST_P(ServerTest, QueriesAreValidated) {
    const char* bad[] = {
        "/get/v2/?appName=orvanti&event=leaderboard&timeframe=yearly&score=1&type=JSON",
        "/get/v2/?appName=orvanti&event=leaderboard&timeframe=daily&score=1e5&type=JSON",
        "/get/v2/?appName=orvanti&event=leaderboard&timeframe=daily&type=JSON",
        "/get/v2/?event=currentrank&appName=orvanti&score=abc&accountID=dev-1",
        "/get/v2/?event=currentrank&appName=orvanti&score=1&accountID=dev%27--",
        "/get/v2/?event=nosuchevent&appName=orvanti&accountID=dev-1",
        "/get/v2/?event=userdata&appName=orvanti&accountID=dev-1&accountID=dev-2",
        "/get/v2/?event=machineconfigs&appName=&accountID=dev-1",
    };
    for (const char* target : bad) {
        json answer = get_json(target, 400);
        EXPECT_TRUE(answer.contains("error")) << target;
    }
}

TEST_P(ServerTest, BoardsRankByScoreThenEarlierUpdate) {
    EXPECT_EQ(upload("early", 500), 200);
    EXPECT_EQ(upload("top", 900), 200);
    EXPECT_EQ(upload("late", 500), 200);
    EXPECT_EQ(upload("low", -20), 200);
    EXPECT_EQ(board_ids("alltime"), (std::vector<std::string>{"top", "early", "late", "low"}));
    // An unchanged score keeps its place: the update time moves only with the score.
    EXPECT_EQ(upload("early", 500), 200);
    EXPECT_EQ(board_ids("alltime"), (std::vector<std::string>{"top", "early", "late", "low"}));

    // usersRank: 1 + the number of scores above the score sent.
    EXPECT_EQ(board("alltime", 1000)["usersRank"], 1);
    // Equal scores don't count as above. The stored scores are 900, 500, 500 and -20, so 500 has
    // one above it and ranks 2, while 499 has three above it and ranks 4.
    EXPECT_EQ(board("alltime", 500)["usersRank"], 2);
    EXPECT_EQ(board("alltime", 499)["usersRank"], 4);
    EXPECT_EQ(board("alltime", -100)["usersRank"], 5);

    // Credits in thousandths, as the game keeps them.
    EXPECT_EQ(post_upload("frac", upload_body("500.25", player("F", 0))), 200);
    // The record sent along says 0 credits, so this also shows that the board takes its score from
    // the upload's score field and not from the record. In thousandths, 500.25 is 500250, which
    // beats 500500 nowhere but does beat the two scores of 500000, hence second place.
    EXPECT_EQ(board("alltime", 0)["leaderboards"]["leaderboardData"][1],
              (json{{"deviceID", "frac"}, {"username", "F"}, {"avatar", "3"}, {"score", 500.25}}));
    EXPECT_EQ(get_json("/get/v2/?appName=orvanti&event=leaderboard&timeframe=alltime&score=500.1"
                       "&type=JSON")["usersRank"],
              3);
    // Takes the fractional score off the board again; it would otherwise push each rank checked
    // below, except that of "top", down by one.
    admin_delete("frac");

    // Unlike "usersRank", this rank knows the account and so breaks ties by arrival. "early" and
    // "late" both hold 500 and get 2 and 3, while the leaderboard's answer for 500 is 2 for
    // either.
    auto rank = [&](const std::string& account, int64_t score) {
        return get_json("/get/v2/?event=currentrank&appName=orvanti&score=" +
                        std::to_string(score) + "&accountID=" + account)["rank"];
    };
    EXPECT_EQ(rank("top", 900), 1);
    EXPECT_EQ(rank("early", 500), 2);
    EXPECT_EQ(rank("late", 500), 3);
    EXPECT_EQ(rank("newcomer", 500), 4);  // not stored yet: after everybody with that score
    EXPECT_EQ(rank("low", -20), 4);
}

TEST_P(ServerTest, TiedScoresRankByArrivalAcrossBlocksAndAfterAnUpgrade) {
    // More players on one score than one block of arrival numbers holds, some leaving and one
    // coming back: each one's rank is its place among the holders, reached earlier first. The
    // daily board holds the same scores and must rank them the same way.
    auto& storage = server_->storage();
    const int n = 2600;
    const int64_t tie = 500 * 1000;
    const int64_t day = 777;
    // Puts the same score on the all-time and the daily board, with an explicit arrival time, so
    // both boards should order the accounts alike. The scores here are in thousandths, because the
    // upload goes straight to the storage without passing through HTTP.
    auto one = [day](const std::string& account, int64_t score, int64_t at) {
        Upload u;
        u.account = account;
        u.record = "{}";
        u.username = account;
        u.avatar = "0";
        u.score = score;
        u.bucket[int(Period::daily)] = day;
        u.bucket_score[int(Period::daily)] = score;
        u.at_us = at;
        return u;
    };
    std::vector<Upload> batch;
    for (int i = 0; i < n; ++i) batch.push_back(one("tie-" + std::to_string(i), tie, 1000 + i));
    storage.upload(batch, 0);
    storage.upload({one("high", 900 * 1000, 5000)}, 0);
    storage.upload({one("low", 100 * 1000, 5001)}, 0);
    // The server is opened again below: always its storage of the moment.
    auto rank_of = [&](int i) {
        auto account = "tie-" + std::to_string(i);
        int64_t alltime = server_->storage().rank(Period::alltime, 0, tie, account);
        EXPECT_EQ(server_->storage().rank(Period::daily, day, tie, account), alltime) << i;
        return alltime;
    };
    // "high" is the one score above the tie, so tie-i ranks 2 + i. The indices lie at the start,
    // at the end and on both sides of the multiples of 1024, where a count made block by block
    // would slip by one.
    for (int i : {0, 1, 1022, 1023, 1024, 1025, 2047, 2048, n - 1}) EXPECT_EQ(rank_of(i), 2 + i) << i;
    // An account asking about a score it does not hold ranks behind all its holders.
    EXPECT_EQ(storage.rank(Period::alltime, 0, tie, "low"), 2 + n);
    EXPECT_EQ(storage.rank(Period::daily, day, tie, "low"), 2 + n);
    EXPECT_EQ(storage.count_above(Period::alltime, 0, tie), 1);

    batch.clear();
    // The first 1,100 holders move down to one credit, which leaves 1,500 on the tied score,
    // starting with tie-1100.
    for (int i = 0; i < 1100; ++i) batch.push_back(one("tie-" + std::to_string(i), 1000, 6000 + i));
    storage.upload(batch, 0);
    // tie-5 returns to the score it had left. It has lost its old place and joins behind the 1,500
    // remaining holders, at rank 1 + 1500 + 1 = 1502.
    storage.upload({one("tie-5", tie, 9000)}, 0);
    // Run before and after the upgrade with the same expectations. tie-2047 has "high" and the 947
    // holders from tie-1100 to tie-2046 ahead of it, which gives 949. On the board, row 0 is
    // "high" and row k is tie-(1099 + k), so row 49 is tie-1148.
    auto check = [&](const char* when) {
        EXPECT_EQ(rank_of(1100), 2) << when;
        EXPECT_EQ(rank_of(2047), 2 + 947) << when;
        EXPECT_EQ(rank_of(n - 1), 2 + 1499) << when;
        EXPECT_EQ(rank_of(5), 2 + 1500) << when;
        EXPECT_EQ(get_json("/get/v2/?event=currentrank&appName=orvanti&score=500&accountID=tie-2048")
                      ["rank"],
                  2 + 948)
            << when;
        auto rows = board("alltime", 500)["leaderboards"]["leaderboardData"];
        ASSERT_EQ(rows.size(), 50u) << when;
        EXPECT_EQ(rows[0]["deviceID"], "high") << when;
        EXPECT_EQ(rows[1]["deviceID"], "tie-1100") << when;
        EXPECT_EQ(rows[49]["deviceID"], "tie-1148") << when;
    };
    check("before the upgrade");

    // A database of the schema before arrival numbers: its ties are numbered by their earlier
    // change when the server opens it.
    server_.reset();
    std::string where;
    if (GetParam() == "postgresql") {
        where = std::getenv("ORVANTI_TEST_POSTGRES");
    } else {
        where = "sqlite:" + (dir_ / "db.sqlite3").string();
    }
    {
        // open_sqlite takes a bare path, so the seven characters of "sqlite:" are cut off. The
        // enclosing block closes this connection before the server opens the database again.
        auto conn = GetParam() == "postgresql" ? open_postgres(where)
                                               : open_sqlite(where.substr(7));
        // The index goes before the column, since SQLite refuses to drop a column that an index
        // still uses.
        conn->script("DROP INDEX scores_board_ties");
        conn->script("ALTER TABLE scores DROP COLUMN tie_seq");
        conn->script("DROP TABLE tie_counters");
        conn->script("DROP TABLE tie_gone");
        conn->script("DROP TABLE rank_groups");
        conn->script(
            "CREATE INDEX scores_board ON scores"
            " (period, bkey, band DESC, score DESC, updated_us, account_id)");
        // The recorded version has to match the tables as they now stand, so that opening the
        // storage brings them up to date. The check for version 4 below confirms that it did.
        conn->script("UPDATE schema_version SET version = 1");
    }
    Settings s;
    s.port = 0;
    s.test_controls = true;
    s.pool = 4;
    start(s, where);
    set_clock(kMarch10);
    EXPECT_EQ(server_->storage().schema_version(), 4);
    check("after the upgrade");
}

TEST_P(ServerTest, TiesOnEveryBoardRankLikeAModelOfArrivals) {
    // Random uploads on a few scores (so most are ties), some twice in one transaction, some
    // moving to the next day, some accounts deleted: every rank on both boards must be the one
    // of a plain model where a player joins the end of a score's queue whenever they reach it.
    // (An account asking about a score it does not hold counts its own higher score too.)
    auto& storage = server_->storage();
    // The fixed seed repeats the same uploads on every run, so a failure reported with its round
    // and account can be reproduced.
    std::mt19937 rng(7);
    struct Held {
        int64_t bucket, score, arrival;
    };
    std::map<std::string, Held> model[2];  // alltime, daily
    int64_t clock = 0;
    // Records that an account reached a score. The same score in the same bucket changes nothing,
    // so the account keeps its place; anything else gives it a new arrival number at the end of
    // the queue. Going from 5000 to 0 and back to 5000 therefore loses the old place.
    auto reach = [&](int board, const std::string& account, int64_t bucket, int64_t score) {
        auto it = model[board].find(account);
        if (it != model[board].end() && it->second.bucket == bucket && it->second.score == score)
            return;
        model[board][account] = {bucket, score, ++clock};
    };
    // Counts who is ahead by looking at every account of the bucket: higher scores, and equal ones
    // that arrived earlier. When the account doesn't hold the score, all its holders are ahead.
    // Testing !holds first also keeps `own` from being dereferenced when the account is not in the
    // model.
    auto model_rank = [&](int board, int64_t bucket, int64_t score, const std::string& account) {
        auto own = model[board].find(account);
        bool holds = own != model[board].end() && own->second.bucket == bucket &&
                     own->second.score == score;
        int64_t ahead = 0;
        for (auto& [other, h] : model[board]) {
            if (h.bucket != bucket) continue;
            if (h.score > score)
                ++ahead;
            else if (h.score == score && other != account)
                ahead += !holds || h.arrival < own->second.arrival;
        }
        return ahead + 1;
    };
    // Ties, and scores spread on both sides of zero (over many bands and groups of bands).
    const int64_t scores[] = {0, 0, 5000, 5000, 7000, 123456, -5000, -900000, 123456789};
    // A third of the picks are spread over -2000000 to 1999999, the rest come from the short list,
    // where 0 and 5000 stand twice and so come up more often. The random value is cast to a signed
    // type before the subtraction, which would otherwise wrap around below zero.
    auto pick = [&] {
        if (rng() % 3 == 0) return int64_t(rng() % 4000000) - 2000000;
        return scores[rng() % std::size(scores)];
    };
    for (int round = 0; round < 60; ++round) {
        std::vector<Upload> batch;
        int size = 1 + int(rng() % 4);
        for (int k = 0; k < size; ++k) {
            Upload u;
            // With just 25 accounts, the same one can come up again within a batch of up to four.
            // The later upload then has to win, both in the storage and in the model.
            u.account = "m" + std::to_string(rng() % 25);
            u.record = "{}";
            u.avatar = "0";
            u.score = pick();
            // Rounds 0 to 29 play on day 100 and rounds 30 to 59 on day 101. An account that
            // hasn't uploaded since the change keeps its entry for day 100 in the model, where
            // model_rank skips it when asked about day 101.
            int64_t day = 100 + round / 30;
            u.bucket[int(Period::daily)] = day;
            u.bucket_score[int(Period::daily)] = pick();
            // Strictly increasing over the whole test, because k stays below 10: round 0 ends at
            // 1003 at the latest and round 1 starts at 1010. The order in time is thus the order
            // in which reach() hands out arrivals.
            u.at_us = 1000 + round * 10 + k;
            reach(0, u.account, 0, u.score);
            reach(1, u.account, day, *u.bucket_score[int(Period::daily)]);
            batch.push_back(u);
        }
        storage.upload(batch, 0);
        // The chosen account may not exist. Both sides take that as nothing to do, so the result
        // of the deletion isn't checked.
        if (rng() % 8 == 0) {
            std::string gone = "m" + std::to_string(rng() % 25);
            storage.delete_account(gone);
            model[0].erase(gone);
            model[1].erase(gone);
        }
        for (int a = 0; a < 25; ++a) {
            std::string account = "m" + std::to_string(a);
            // The first four scores are in the list that pick() draws from and so tend to have
            // holders. The last two aren't in it and mostly ask for a rank between held scores.
            for (int64_t score : {int64_t(0), int64_t(5000), int64_t(-5000), int64_t(-900000),
                                  int64_t(-40000), int64_t(70000)}) {
                EXPECT_EQ(storage.rank(Period::alltime, 0, score, account),
                          model_rank(0, 0, score, account))
                    << "round " << round << " " << account << " alltime " << score;
                int64_t day = 100 + round / 30;
                EXPECT_EQ(storage.rank(Period::daily, day, score, account),
                          model_rank(1, day, score, account))
                    << "round " << round << " " << account << " daily " << score;
            }
        }
    }
}

// Sixty accounts with scores of 0 to 59 thousand credits: the board stops after p59 to p10. The
// rank still counts beyond the list of rows it belongs to: 30,500 has the 29 scores from 31,000 to
// 59,000 above it, so it is 30th.
TEST_P(ServerTest, TopFiftyOnly) {
    std::vector<Upload> many;
    for (int i = 0; i < 60; ++i) {
        Upload u;
        u.account = "p";
        u.account += std::to_string(i);
        u.record = "{}";
        u.username = u.account;
        u.avatar.assign(1, '0');
        u.score = int64_t(i) * 1000 * 1000;  // i thousand credits, in thousandths
        many.push_back(u);
    }
    // Stored directly and in one transaction. at_us is left at 0, so the uploads take the time
    // passed here, which is in microseconds, hence the factor of a million. Without bucket scores
    // they appear on the all-time board alone.
    server_->storage().upload(many, kMarch10 * 1000000);
    auto rows = board("alltime", 30500)["leaderboards"]["leaderboardData"];
    ASSERT_EQ(rows.size(), 50u);
    EXPECT_EQ(rows[0]["deviceID"], "p59");
    EXPECT_EQ(rows[49]["deviceID"], "p10");
    EXPECT_EQ(board("alltime", 30500)["usersRank"], 30);
}

TEST_P(ServerTest, BucketsRollOverWithTheDayWeekAndMonth) {
    EXPECT_EQ(upload("a", 1000, today(50, 60, 70)), 200);
    // A key that is not the current one (the client's day ended a moment ago) counts nowhere.
    EXPECT_EQ(upload("b", 1000, Buckets{67, 8, 2, 99, 99, 99}), 200);
    EXPECT_EQ(board_ids("daily"), std::vector<std::string>{"a"});
    EXPECT_EQ(board_ids("weekly"), std::vector<std::string>{"a"});
    EXPECT_EQ(board_ids("monthly"), std::vector<std::string>{"a"});

    // Next day, same week (day 69 / 7 = 9): a new daily board.
    set_clock(kMarch10 + kDay);
    EXPECT_TRUE(board_ids("daily").empty());
    EXPECT_EQ(board_ids("weekly"), std::vector<std::string>{"a"});
    // On an empty board nobody is ahead, so whatever score is sent ranks first. Yesterday's 50
    // must not count, or the answer would be 2.
    EXPECT_EQ(board("daily", 5)["usersRank"], 1);
    // The keys have to follow the clock: day 69 is now the current one, while week 9 and month 3
    // still are. That is why "b" joins "a" on the weekly board but is alone on the daily one.
    EXPECT_EQ(upload("b", 1000, Buckets{69, 9, 3, 5, 5, 5}), 200);
    EXPECT_EQ(board_ids("daily"), std::vector<std::string>{"b"});
    EXPECT_EQ(board_ids("weekly"), (std::vector<std::string>{"a", "b"}));

    // Day 70 starts week 10.
    set_clock(kMarch10 + 2 * kDay);
    EXPECT_TRUE(board_ids("weekly").empty());
    EXPECT_EQ(board_ids("monthly"), (std::vector<std::string>{"a", "b"}));

    // April: a new monthly board; the all-time board never rolls over.
    set_clock(kMarch10 + 22 * kDay);
    EXPECT_TRUE(board_ids("monthly").empty());
    EXPECT_EQ(board_ids("alltime").size(), 2u);

    // The same day key one year later is a different bucket.
    set_clock(kMarch10 + 365 * kDay);
    EXPECT_TRUE(board_ids("daily").empty());
    // The account still has its scores from the year before, but they belong to other buckets. The
    // current ones are reported as 0 and not left out, and the all-time score stays.
    json scores = get_json("/get/v2/?event=usersscores&appName=orvanti&accountID=a", 200,
                           {{"X-Admin-Token", kAdmin}});
    EXPECT_EQ(scores["userScores"],
              (json{{"alltime", 1000}, {"monthly", 0}, {"weekly", 0}, {"daily", 0}}));

    // Week 52 on the last day of the year is its own short week.
    set_clock(1798790399 - 3600);  // 2026-12-31 on the reference clock
    // Day keys start at 0, so 31 December of a 365-day year is day 364, and 364 / 7 = 52. That
    // week holds a single day.
    EXPECT_EQ(upload("c", 1, Buckets{364, 52, 12, 7, 7, 7}), 200);
    EXPECT_EQ(board_ids("weekly"), std::vector<std::string>{"c"});
    // One second after the last of 2026 on the reference clock is exactly midnight, so the weekly
    // board changes with the year although only one day of week 52 has passed.
    set_clock(1798790399 + 1);  // 2027-01-01: week 0
    EXPECT_TRUE(board_ids("weekly").empty());
}

TEST_P(ServerTest, AccountJoinMovesOnceAndNeverListsTwice) {
    EXPECT_EQ(upload("old-phone", 5000, today(10, 20, 30)), 200);
    // The new device uploads first time with the old ID: the old account becomes the new one.
    json carried = player("Carried", 5200);
    std::string body = upload_body(5200, carried, {}, "old-phone");
    // The upload carries no bucket scores of its own. The daily 10 found below can therefore have
    // come only from the old account's rows, while the all-time score is the 5200 sent here.
    EXPECT_EQ(post_upload("new-phone", body), 200);
    EXPECT_EQ(board_ids("alltime"), std::vector<std::string>{"new-phone"});
    EXPECT_EQ(board_ids("daily"), std::vector<std::string>{"new-phone"});  // moved bucket
    EXPECT_EQ(board("daily")["leaderboards"]["leaderboardData"][0]["score"], 10);
    EXPECT_EQ(status_of("/get/v2/?event=userdata&appName=orvanti&accountID=old-phone"), 404);
    EXPECT_EQ(get_json("/get/v2/?event=userdata&appName=orvanti&accountID=new-phone")["userData"],
              carried);

    // The same join again changes nothing more, also when the old ID has played meanwhile.
    EXPECT_EQ(upload("old-phone", 7000), 200);
    EXPECT_EQ(post_upload("new-phone", body), 200);
    EXPECT_EQ(board_ids("alltime"), (std::vector<std::string>{"old-phone", "new-phone"}));

    // A join onto an account that already has a record drops the old rows.
    EXPECT_EQ(upload("third", 100), 200);
    EXPECT_EQ(upload("fourth", 300), 200);
    // Here the target account has a record before the join, so there is nothing to carry over:
    // "third" vanishes from the board and "fourth" keeps its own 300.
    EXPECT_EQ(post_upload("fourth", upload_body(300, player("Fourth", 300), {}, "third")), 200);
    EXPECT_EQ(board_ids("alltime"), (std::vector<std::string>{"old-phone", "new-phone", "fourth"}));
    EXPECT_EQ(board("alltime", 250)["usersRank"], 4);  // the dropped score is not counted
}

TEST_P(ServerTest, ForceUpdateIsOneShotPerAccount) {
    auto configs = [&](const std::string& account) {
        return get_json("/get/v2/?appName=orvanti&event=machineconfigs&accountID=" +
                        account)["configs"];
    };
    // An account that has uploaded nothing still gets the machine configurations, with the flag as
    // false and not as an error.
    EXPECT_EQ(configs("dev-1"), (json{{"ostrel", {{"spinLength", 1200}}}, {"forceUpdate", false}}));
    EXPECT_EQ(upload("dev-1", 100), 200);
    EXPECT_EQ(upload("dev-2", 100), 200);
    // Set directly in the storage, which also reports whether the account exists. Asking for the
    // configurations merely reads the flag; it is the restore further down that clears it.
    EXPECT_TRUE(server_->storage().set_force_update("dev-1"));
    EXPECT_FALSE(server_->storage().set_force_update("unknown"));
    EXPECT_EQ(configs("dev-1")["forceUpdate"], true);
    EXPECT_EQ(configs("dev-1")["forceUpdate"], true);  // until the restore
    EXPECT_EQ(configs("dev-2")["forceUpdate"], false);
    // A new upload before the restore must not clear the operator's request.
    EXPECT_EQ(upload("dev-1", 150), 200);
    EXPECT_EQ(configs("dev-1")["forceUpdate"], true);
    get_json("/get/v2/?event=userdata&appName=orvanti&accountID=dev-1");
    EXPECT_EQ(configs("dev-1")["forceUpdate"], false);
}

TEST_P(ServerTest, DebugEndpointsNeedTheAdminToken) {
    EXPECT_EQ(upload("victim", 100, today(1, 2, 3)), 200);
    std::string scores = "/get/v2/?event=usersscores&appName=orvanti&accountID=victim";
    std::string remove = "/get/v2/?event=deleteuser&appName=orvanti&accountID=victim";
    for (const auto& target : {scores, remove}) {
        EXPECT_EQ(get_json(target, 403)["message"], "Forbidden");
        EXPECT_EQ(get_json(target, 403, {{"X-Admin-Token", "wrong"}})["message"], "Forbidden");
        // A token that merely begins with the right one has to be refused, which a comparison
        // limited to the length of the expected token would let through.
        EXPECT_EQ(get_json(target, 403, {{"X-Admin-Token", std::string(kAdmin) + "x"}})["message"],
                  "Forbidden");
    }
    httplib::Headers admin{{"X-Admin-Token", kAdmin}};
    EXPECT_EQ(get_json(scores, 200, admin)["userScores"],
              (json{{"alltime", 100}, {"monthly", 3}, {"weekly", 2}, {"daily", 1}}));
    EXPECT_EQ(get_json(remove, 200, admin)["message"], "User deleted");
    EXPECT_EQ(get_json(remove, 404, admin)["message"], "User not found");
    EXPECT_EQ(get_json(scores, 404, admin)["message"], "User not found");
    EXPECT_TRUE(board_ids("alltime").empty());
    // The deletion has to reach the bucket boards as well. If the daily score of 1 were still
    // counted, a score of 0 would rank 2.
    EXPECT_EQ(board("daily", 0)["usersRank"], 1);

    // Without a token in the settings the endpoints are off.
    Settings off;
    off.port = 0;
    // The old server is closed before the same database is opened under the new settings. The
    // clock isn't set this time, because the test controls are off as well.
    server_.reset();
    start(off, dir_.empty() ? std::getenv("ORVANTI_TEST_POSTGRES")
                            : "sqlite:" + (dir_ / "db.sqlite3").string());
    // The status is 403 as for a wrong token, so it is the message that tells the two situations
    // apart.
    EXPECT_EQ(get_json(scores, 403, {{"X-Admin-Token", ""}})["message"], "Debug endpoints are off");
    // ... and so are the test controls.
    EXPECT_EQ(client_->Post("/test/clock", "{}", "application/json")->status, 404);
}

TEST_P(ServerTest, SupportPageHasItsCloseLink) {
    // Percent-encoded JSON whose device text contains markup and "+" signs. The page has to show
    // the "+" as spaces, as form encoding defines, and the markup escaped, so that text from the
    // client can't become part of the page.
    std::string info = "%7B%22os%22%3A%22linux%22%2C%22device%22%3A%22%3Cb%3E+-+x%22%7D";
    auto r = get("/get/v2/?event=webviewsupport&appName=orvanti&accountID=dev-1&userInfo=" + info);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_NE(r->body.find("href=\"vorlin:close\""), std::string::npos);
    EXPECT_NE(r->body.find("dev-1"), std::string::npos);
    EXPECT_NE(r->body.find("&lt;b&gt; - x"), std::string::npos);
    EXPECT_EQ(r->body.find("<b> - x"), std::string::npos);
    EXPECT_EQ(
        status_of("/get/v2/?event=webviewsupport&appName=orvanti&accountID=dev-1&userInfo=%7B"),
        400);
}

TEST_P(ServerTest, AnalyticsSinkStoresWhatThePartySends) {
    std::string key(40, 'a');
    std::string metrics = "%7B%22_os%22%3A%22Linux%22%2C%22_app_version%22%3A%22-1%22%7D";
    EXPECT_EQ(get_json("/i?app_key=" + key +
                       "&device_id=dev-9&begin_session=1&token_session=1&metrics=" + metrics +
                       "&user_details=%7B%22name%22%3A%22P%22%7D"),
              (json{{"result", "Success"}}));
    EXPECT_EQ(get_json("/i?app_key=" + key + "&device_id=dev-9&session_duration=10")["result"],
              "Success");
    EXPECT_EQ(get_json("/i?app_key=" + key + "&device_id=dev-9&old_device_id=dev-8")["result"],
              "Success");
    // Broken JSON, a bad key or device, text that is not UTF-8: 400, nothing stored.
    for (const std::string& bad : std::vector<std::string>{
             "/i?app_key=" + key + "&device_id=dev-9&crash=%7Bx",
             "/i?app_key=XYZ&device_id=dev-9&session_duration=10",
             "/i?app_key=" + key + "&device_id=a%20b&session_duration=10",
             "/i?app_key=" + key + "&device_id=dev-9&session_duration=ten",
             "/i?app_key=" + key + "&device_id=dev-9&session_duration=10&a=%FF",
             "/i?app_key=" + key + "&device_id=dev-9&na\xffme=1"})
        EXPECT_EQ(status_of(bad), 400) << bad;
    // One event per accepted request: the first carries a session start, metrics and user details
    // together and still counts once. Together with the two requests after it that makes three,
    // and the refused ones add nothing.
    EXPECT_EQ(server_->storage().event_count("dev-9"), 3);

    json requests = json::array();
    for (int i = 0; i < 3; ++i)
        requests.push_back(
            {{"app_key", key},
             {"device_id", "dev-9"},
             {"events", json::array({{{"key", "Ads:_ALL"},
                                      {"count", 1},
                                      {"segmentation", {{"errors", "no fill"}}}}})}});
    // This entry has no app_key of its own and is accepted with the one given in the target.
    requests.push_back({{"device_id", "dev-9"}, {"end_session", 1}, {"timestamp", "1773172800"}});
    auto r = client_->Post(("/i/bulk?app_key=" + key).c_str(),
                           "requests=" + httplib::detail::encode_query_param(requests.dump()),
                           "application/x-www-form-urlencoded");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(r->body, "{\"result\":\"Success\"}");
    // Three events from single requests and four from the batch.
    EXPECT_EQ(server_->storage().event_count("dev-9"), 7);
    // One bad entry refuses the whole batch.
    requests.push_back({{"events", "[]"}});
    r = client_->Post(("/i/bulk?app_key=" + key).c_str(),
                      "requests=" + httplib::detail::encode_query_param(requests.dump()),
                      "application/x-www-form-urlencoded");
    EXPECT_EQ(r->status, 400);
    EXPECT_EQ(server_->storage().event_count("dev-9"), 7);
}

TEST_P(ServerTest, DeepNestingIsRefusedEverywhereAndStoredRecordsCannotCrashARestore) {
    // 100,000 levels: a recursive walk of such a tree runs out of stack.
    std::string deep = std::string(100000, '[') + std::string(100000, ']');
    std::string deep_object;
    for (int i = 0; i < 100000; ++i) deep_object += "{\"a\":";
    deep_object += "1" + std::string(100000, '}');
    std::string enc_deep = httplib::detail::encode_query_param(deep);
    // A query must fit in the request line: 1,000 levels there, still far past the bound.
    std::string enc_query_deep = httplib::detail::encode_query_param(std::string(1000, '[') +
                                                                     std::string(1000, ']'));
    std::string key(40, 'a');
    std::string form = "application/x-www-form-urlencoded";
    std::string upload_target = "/post/v2/?event=userdata&appName=orvanti&accountID=deep";
    // Valid JSON with an object at the top, so a refusal can be due only to its depth. The same
    // text is used further down as a record planted in the storage.
    std::string deep_record = R"({"credits":1,"x":)" + deep + "}";
    struct Case {
        const char* what;
        std::string method, target, body, type;
    } cases[] = {
        {"upload record", "POST", upload_target,
         "&score=" + b64("1") + "&userData=" + b64(deep_record), form},
        {"upload record as text/plain", "POST", upload_target,
         "&score=" + b64("1") + "&userData=" + b64("{\"a\":" + deep_object + "}"), "text/plain"},
        {"analytics metrics in the query", "GET",
         "/i?app_key=" + key + "&device_id=dev-d&begin_session=1&metrics=" + enc_query_deep, "",
         ""},
        {"analytics metrics in the body", "POST", "/i",
         "app_key=" + key + "&device_id=dev-d&begin_session=1&metrics=" + enc_deep, form},
        {"analytics events", "POST", "/i",
         "app_key=" + key + "&device_id=dev-d&events=" + enc_deep, form},
        {"analytics bulk", "POST", "/i/bulk?app_key=" + key, "requests=" + enc_deep, form},
        {"analytics bulk entry", "POST", "/i/bulk?app_key=" + key,
         "requests=" + httplib::detail::encode_query_param("[{\"device_id\":\"dev-d\",\"m\":" +
                                                           deep + "}]"),
         form},
        {"support page device information", "GET",
         "/get/v2/?event=webviewsupport&appName=orvanti&accountID=dev-d&userInfo=" +
             enc_query_deep,
         "",
         ""},
        {"test control rule", "POST", "/test/next", deep, "application/json"},
        {"test clock", "POST", "/test/clock", deep_object, "application/json"},
    };
    // The server runs inside the test process, so a stack overflow would end the whole run. Asking
    // for /health after each case shows that it still answers, and names the case if it doesn't.
    for (const auto& c : cases) {
        auto r = c.method == "GET" ? client_->Get(c.target.c_str())
                                   : client_->Post(c.target.c_str(), c.body, c.type.c_str());
        ASSERT_TRUE(r) << c.what;
        EXPECT_EQ(r->status, 400) << c.what;
        ASSERT_EQ(get_json("/health")["status"], "ok") << c.what;
    }
    EXPECT_EQ(status_of("/get/v2/?event=userdata&appName=orvanti&accountID=deep"), 404);
    EXPECT_EQ(server_->storage().event_count("dev-d"), 0);
    // Nesting an ordinary record might have is fine.
    json nested = player("n", 5);
    nested["stats"] = {{"a", {{"b", {{"c", json::array({json::array({1})})}}}}}};
    EXPECT_EQ(post_upload("nested", upload_body(5, nested)), 200);
    EXPECT_EQ(get_json("/get/v2/?event=userdata&appName=orvanti&accountID=nested")["userData"],
              nested);

    // A record that got into the database before the bounds held is refused when read back,
    // on every restore, and the server stays up.
    Upload planted;
    planted.account = "planted";
    planted.record = deep_record;
    planted.username = "p";
    planted.avatar = "0";
    planted.score = 1000;
    server_->storage().upload({planted}, 0);
    for (int i = 0; i < 2; ++i) {
        // A 500 and not a 404, because the account does exist and only its record can't be read
        // back. The second round shows that the first failure left nothing broken behind.
        EXPECT_EQ(status_of("/get/v2/?event=userdata&appName=orvanti&accountID=planted"), 500);
        EXPECT_EQ(get_json("/health")["status"], "ok");
    }
    // The player's next upload replaces it.
    EXPECT_EQ(upload("planted", 7), 200);
    EXPECT_EQ(get_json("/get/v2/?event=userdata&appName=orvanti&accountID=planted")["userData"]
                  ["credits"],
              7);
}

TEST_P(ServerTest, TestControlsForceAnswersAndLogRequests) {
    // Queues a rule for a coming request. With "event" it waits for a request of that event; the
    // rules without one are used up by the next request made here.
    auto next = [&](json rule) {
        ASSERT_EQ(client_->Post("/test/next", rule.dump(), "application/json")->status, 200);
    };
    std::string rank = "/get/v2/?event=currentrank&appName=orvanti&score=5&accountID=dev-1";
    next({{"event", "currentrank"}, {"status", 503}});
    EXPECT_EQ(status_of(rank), 503);
    EXPECT_EQ(status_of(rank), 200);  // one-shot
    next({{"notJson", true}});
    auto r = get(rank);
    EXPECT_EQ(r->status, 200);
    EXPECT_TRUE(json::parse(r->body, nullptr, false).is_discarded());
    next({{"drop", true}});
    EXPECT_FALSE(get(rank));
    // The delay is longer than the one-second read timeout of the separate client but well within
    // the five seconds of client_, which is why a second client is needed to see the timeout.
    next({{"delayMs", 1200}});
    httplib::Client impatient("127.0.0.1", server_->port());
    impatient.set_read_timeout(1);
    impatient.set_url_encode(false);
    EXPECT_FALSE(impatient.Get(rank.c_str()));

    // Clears what the steps above have logged. The single entry expected afterwards is the upload:
    // neither this request nor the one that reads the log may appear in it.
    client_->Delete("/test/requests");
    EXPECT_EQ(upload("dev-1", 42), 200);
    json log = get_json("/test/requests")["requests"];
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0]["method"], "POST");
    EXPECT_EQ(log[0]["contentType"], "application/x-www-form-urlencoded");
    // The log keeps the body as it arrived, still encoded and with its leading "&", so that a test
    // can check exactly what a client sent.
    EXPECT_TRUE(log[0]["body"].get<std::string>().starts_with("&score=" + b64("42")));
}

TEST_P(ServerTest, HealthReportsTheStorage) {
    json h = get_json("/health");
    EXPECT_EQ(h["status"], "ok");
    // The parameter values double as the names the storages report, so they can't be renamed on
    // one side alone.
    EXPECT_EQ(h["storage"], GetParam());
    EXPECT_EQ(server_->storage().schema_version(), 4);
}

TEST_P(ServerTest, ConcurrentUploadsKeepCountsExact) {
    // Many clients at once, some on the same accounts: the rank counters must stay exact.
    std::vector<std::thread> threads;
    // Eight threads with 25 uploads each number them from 0 to 199. Modulo 40 that hits each
    // account five times, from different threads, so scores are replaced while others are being
    // written. Each thread has its own client and thus its own connection.
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            httplib::Client c("127.0.0.1", server_->port());
            for (int i = 0; i < 25; ++i) {
                std::string account = "acc" + std::to_string((t * 25 + i) % 40);
                int64_t credits = (t * 7919 + i * 104729) % 100000;
                c.Post(("/post/v2/?event=userdata&appName=orvanti&accountID=" + account).c_str(),
                       upload_body(credits, player(account, credits),
                                   today(credits, credits, credits)),
                       "application/x-www-form-urlencoded");
            }
        });
    // All uploads have to be finished before the boards are read. A std::thread destroyed without
    // a join would also end the program.
    for (auto& t : threads) t.join();
    for (const char* timeframe : {"alltime", "daily"}) {
        auto rows = board(timeframe, 0)["leaderboards"]["leaderboardData"];
        // Forty accounts fit on a board of fifty, so the rows show every score there is. That is
        // what makes the count below a complete check; with more than fifty accounts it would miss
        // some.
        ASSERT_EQ(rows.size(), 40u);
        for (size_t i = 0; i < rows.size(); ++i) {
            int64_t score = rows[i]["score"];
            int64_t above = 0;
            // Counts the higher scores from the rows themselves and compares the result with the
            // rank the server gives. Which upload came last for an account doesn't matter, since
            // the check needs just that the two agree.
            for (auto& other : rows) above += other["score"].get<int64_t>() > score;
            EXPECT_EQ(board(timeframe, score)["usersRank"], above + 1);
        }
    }
}

// Two suites instead of one with two values, so that either storage can be picked by its prefix in
// a test filter. The value is what GetParam() returns in SetUp.
INSTANTIATE_TEST_SUITE_P(Sqlite, ServerTest, ::testing::Values("sqlite"));
INSTANTIATE_TEST_SUITE_P(Postgresql, ServerTest, ::testing::Values("postgresql"));

}  // namespace
