// orvanti-load: a bounded load run against orvanti-server over HTTP, and the helpers of the
// scale and durability drills. Every run sends a fixed number of requests and stops by itself.
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "base64.h"
#include "periods.h"
#include "storage.h"

using namespace orvanti::server;
using nlohmann::json;
using Clock = std::chrono::steady_clock;

namespace {

// Drives a server with a random mix of HTTP requests and measures it, fills a database with
// generated players, or checks that acknowledged uploads survived. main turns the arguments into
// one Options value and runs a single mode from it: seeding comes first, then verification, then
// the load run. The load run and the verification are tied together by the ack log, where the
// "seq" number inside an uploaded record is noted once the server has answered 200 and is later
// compared with the record read back. Seeding bypasses HTTP and writes through the storage layer,
// and its "seed-N" accounts are the ones the load run asks about when a tie score is set. Exit
// status is 0 for success, 1 for failed requests or lost uploads, and 2 for bad arguments.
const char* kUsage = R"(usage: orvanti-load [options]

Load run (default): --clients N concurrent keep-alive clients send --requests N requests in all,
a mix of uploads, rank requests and leaderboards, then print requests/s and latencies.
  --host ADDR          server address (default 127.0.0.1)
  --ports P1,P2,...    server ports; clients are spread over them (default 8444)
  --clients N          concurrent clients (default 64)
  --requests N         requests in all (default 100000)
  --mix U,R,B          percent of uploads, rank requests, leaderboards (default 50,40,10)
  --accounts N         accounts the uploads and rank requests use (default 100000)
  --ack-log FILE       append "account seq" for every upload answered 200 (durability drill)
  --json               print the result as one JSON line

  --tie-score C        rank requests ask about C credits for the seeded accounts seed-0 ...
                       seed-(accounts - 1) (with --seed-players --tie-share: ranks at a tie)

Seeding: --seed-players N --database WHERE  stores N players straight into the database
  (sqlite:PATH or postgresql://...), with log-uniform scores and today's buckets.
  --tie-share F        put that fraction of them on one score, --tie-score C (default 1000)
Check: --verify FILE [--host/--ports]  restores every account of an ack log and fails when a
  record holds an older sequence number than the last upload answered 200.
)";

// The defaults here are repeated by hand in the usage text, so a change to one needs the same
// change in the other.
struct Options {
    std::string host = "127.0.0.1";
    std::vector<int> ports{8444};
    int clients = 64;
    int64_t requests = 100000;
    // Indexed by request kind: 0 upload, 1 rank, 2 leaderboard. The latency lists and the printed
    // names use the same order.
    int mix[3] = {50, 40, 10};
    int accounts = 100000;
    std::string ack_log, verify, database;
    int64_t seed_players = 0;
    double tie_share = 0;
    // -1 means that no tie score was given; the load run then asks for ranks with random scores on
    // its own accounts.
    int64_t tie_score = -1;
    bool json = false;
};

// Only the sequence number, credits, name and period keys vary in substance; the rest is fixed
// filler that gives the record its size. The "seq" field must stay at the top level, because
// run_verify reads it from there.
std::string record_for(const std::string& name, int64_t credits, int64_t seq, const PeriodKeys& k) {
    // About the size of a real player record.
    json r = {{"credits", credits},
              {"timesplayed", 12},
              {"betAmount", 25},
              {"username", name},
              {"avatar", std::to_string(seq % 30)},
              {"level", 7},
              {"videoPopupTimer", 1773172800},
              {"soundeffects", true},
              {"notifications", true},
              {"specialeffects", true},
              {"diamonds", {{"totalDiamonds", 420}, {"doubleTime", 0}}},
              {"stats",
               {{"spins", 1234 + seq},
                {"highestRank", 17},
                {"rankHistory", {40, 33, 21, 17}},
                {"currentRank", 17}}},
              {"scores",
               {{"daily", {{std::to_string(k.day), 250}}},
                {"weekly", {{std::to_string(k.week), 1250}}},
                {"monthly", {{std::to_string(k.month), 5250}}}}},
              {"seq", seq},
              {"promotedApps", json::object()}};
    return r.dump();
}

// Builds the form body by hand: period numbers go in as plain text, while scores and the record
// are Base64, so a bucket score of 250 is sent as MjUw. The one bucket score serves for the day,
// the week and the month.
std::string upload_body(const std::string& record, int64_t credits, const PeriodKeys& k,
                        int64_t bucket_score) {
    std::string s = std::to_string(credits);
    std::string b = std::to_string(bucket_score);
    std::string body = "&score=";
    body += base64_encode(s);
    body += "&userData=";
    body += base64_encode(record);
    body += "&dailyNum=" + std::to_string(k.day) + "&dailyScore=" + base64_encode(b);
    body += "&weeklyNum=" + std::to_string(k.week) + "&weeklyScore=" + base64_encode(b);
    body += "&monthlyNum=" + std::to_string(k.month) + "&monthlyScore=" + base64_encode(b);
    return body;
}

// Draws evenly on the logarithm and raises it back, so each factor of ten between 100 and
// 100,000,000 is equally likely: about a sixth of the scores fall between 100 and 1,000. An even
// draw on the score itself would put nearly all of them in the top two decades.
int64_t log_uniform_score(std::mt19937_64& rng) {
    std::uniform_real_distribution<double> d(std::log(100.0), std::log(1e8));
    return int64_t(std::exp(d(rng)));
}

// Nearest-rank percentile, with no interpolation; the caller must have sorted the list. For 200
// samples and p = 0.99 the rank is ceil(198) = 198, so index 197 is returned. An empty list gives
// 0, which happens when the mix leaves a kind out.
double percentile(std::vector<double>& sorted, double p) {
    if (sorted.empty()) return 0;
    size_t i = size_t(std::ceil(p * double(sorted.size()))) - 1;
    return sorted[std::min(i, sorted.size() - 1)];
}

// Starts one thread per client; each sends its next request only after the previous one is
// answered or has failed, so at most o.clients requests are under way at once. Returns 1 if even
// one request failed.
int run_load(const Options& o) {
    std::atomic<int64_t> next{0}, failures{0};
    std::vector<std::vector<double>> latencies(3);
    // Two separate locks: one guards the merge of latencies at the end of each thread, the other
    // the ack log during the run.
    std::mutex merge_mutex, ack_mutex;
    std::ofstream ack;
    if (!o.ack_log.empty()) ack.open(o.ack_log, std::ios::app);
    // Taken once and only read by the threads, so a run that crosses midnight keeps sending the
    // period numbers it began with.
    PeriodKeys keys = period_keys_at(std::time(nullptr));
    static const char* timeframes[] = {"daily", "weekly", "monthly", "alltime"};

    auto start = Clock::now();
    std::vector<std::thread> threads;
    for (int c = 0; c < o.clients; ++c)
        threads.emplace_back([&, c] {
            // The client number keeps the threads' random sequences apart, and the start time
            // makes each run differ from the last.
            std::mt19937_64 rng(uint64_t(c) * 7919 + uint64_t(start.time_since_epoch().count()));
            // A client of its own per thread gives each a separate connection. With two ports,
            // even-numbered clients use the first and odd-numbered ones the second.
            httplib::Client client(o.host, o.ports[size_t(c) % o.ports.size()]);
            client.set_keep_alive(true);
            client.set_tcp_nodelay(true);
            // The paths below are already written as they should go out, so the library must not
            // encode them again.
            client.set_url_encode(false);
            // In seconds. A request that gets no answer in this time counts as failed, and the
            // client goes on to its next one.
            client.set_read_timeout(10);
            // Kept per thread and merged once at the end, so that recording a latency takes no
            // lock and does not disturb the measurement.
            std::vector<double> mine[3];
            // Each client owns the accounts c, c + clients, ...: its uploads to one account are
            // sequential, so the ack log's last sequence number per account is well defined.
            int owned = std::max(1, o.accounts / o.clients);
            std::map<int, int64_t> seqs;
            // Starting from the clock makes a later run's numbers higher than an earlier run's, so
            // an ack log that is appended to over several runs still names the newest upload.
            // Within a run each upload to an account adds one: the base, base + 1, and so on.
            int64_t seq_base = int64_t(std::time(nullptr)) * 1000;
            for (;;) {
                // Each fetch_add claims one request number, so the clients together send exactly
                // o.requests, and faster clients take a larger share.
                int64_t n = next.fetch_add(1);
                if (n >= o.requests) break;
                int roll = int(rng() % 100);
                // With the default mix 50,40,10, rolls 0 to 49 upload, 50 to 89 ask for a rank and
                // 90 to 99 for a leaderboard.
                int kind = roll < o.mix[0] ? 0 : roll < o.mix[0] + o.mix[1] ? 1 : 2;
                int slot = int(rng() % uint64_t(owned));
                // Interleaves the accounts so that no two clients share one. With 64 clients,
                // client 3 and slot 2 give load-131, and the next client's slot 2 gives load-132.
                // With fewer accounts than clients each client still owns one, so numbers can then
                // pass o.accounts.
                std::string account = "load-" + std::to_string(c + slot * o.clients);
                int64_t credits = log_uniform_score(rng);
                // The timed span includes building the path and body as well as the exchange
                // itself.
                auto t0 = Clock::now();
                bool ok = false;
                if (kind == 0) {
                    // A slot not used yet reads as 0 from the map, so its first upload takes the
                    // base.
                    int64_t seq = std::max(seqs[slot] + 1, seq_base);
                    seqs[slot] = seq;
                    std::string body = upload_body(record_for(account, credits, seq, keys), credits,
                                                   keys, credits / 10);
                    auto r = client.Post(
                        ("/post/v2/?event=userdata&appName=orvanti&accountID=" + account).c_str(),
                        body, "application/x-www-form-urlencoded");
                    // A result without a response (refused, dropped or timed out) tests false, so
                    // it counts as a failure just as a status other than 200 does.
                    ok = r && r->status == 200;
                    // Written only after the 200 has arrived: an upload whose answer was lost may
                    // or may not be stored, and the check must not demand it.
                    if (ok && ack.is_open()) {
                        std::lock_guard lock(ack_mutex);
                        ack << account << ' ' << seq << '\n';
                        // Flushed line by line so that acknowledged uploads are not left in this
                        // process's buffer if the run is killed.
                        ack.flush();
                    }
                } else if (kind == 1) {
                    // Replaces the random score and the load account with the tied score and a
                    // seeded account. o.accounts should not exceed the number of players seeded,
                    // or some of the accounts asked about will not exist.
                    if (o.tie_score >= 0) {
                        credits = o.tie_score;
                        account = "seed-" + std::to_string(rng() % uint64_t(o.accounts));
                    }
                    auto r = client.Get(("/get/v2/?event=currentrank&appName=orvanti&score=" +
                                         std::to_string(credits) + "&accountID=" + account)
                                            .c_str());
                    ok = r && r->status == 200;
                } else {
                    std::string tf = timeframes[rng() % 4];
                    auto r =
                        client.Get(("/get/v2/?appName=orvanti&event=leaderboard&timeframe=" + tf +
                                    "&score=" + std::to_string(credits) + "&type=JSON")
                                       .c_str());
                    ok = r && r->status == 200;
                }
                double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
                if (!ok) failures++;
                // Failed requests are timed too, so time-outs show up in the percentiles.
                mine[kind].push_back(ms);
            }
            std::lock_guard lock(merge_mutex);
            for (int k = 0; k < 3; ++k)
                latencies[k].insert(latencies[k].end(), mine[k].begin(), mine[k].end());
        });
    for (auto& t : threads) t.join();
    // Wall time from before the first thread starts until the last has ended, so thread start-up
    // and the slowest client's last request are part of the rate.
    double seconds = std::chrono::duration<double>(Clock::now() - start).count();

    std::vector<double> all;
    for (auto& l : latencies) all.insert(all.end(), l.begin(), l.end());
    std::sort(all.begin(), all.end());
    json result = {{"requests", all.size()},
                   {"failures", failures.load()},
                   {"seconds", std::round(seconds * 100) / 100},
                   {"requestsPerSecond", std::round(double(all.size()) / seconds)},
                   {"p50ms", std::round(percentile(all, 0.50) * 100) / 100},
                   {"p99ms", std::round(percentile(all, 0.99) * 100) / 100}};
    const char* names[] = {"upload", "rank", "leaderboard"};
    for (int k = 0; k < 3; ++k) {
        std::sort(latencies[k].begin(), latencies[k].end());
        result[names[k]] = {{"count", latencies[k].size()},
                            {"p50ms", std::round(percentile(latencies[k], 0.50) * 100) / 100},
                            {"p99ms", std::round(percentile(latencies[k], 0.99) * 100) / 100}};
    }
    if (o.json) {
        std::printf("%s\n", result.dump().c_str());
    } else {
        std::printf(
            "%lld requests in %.2f s by %d clients: %.0f requests/s, p50 %.2f ms, p99 %.2f ms,"
            " %lld failed\n",
            (long long)all.size(), seconds, o.clients, double(all.size()) / seconds,
            percentile(all, 0.5), percentile(all, 0.99), (long long)failures.load());
        for (int k = 0; k < 3; ++k)
            std::printf("  %-12s %7zu  p50 %6.2f ms  p99 %6.2f ms\n", names[k], latencies[k].size(),
                        percentile(latencies[k], 0.5), percentile(latencies[k], 0.99));
    }
    return failures.load() == 0 ? 0 : 1;
}

// Writers claim batches of player numbers from a shared counter, build each batch in memory and
// store it with one call. For 5,000 players the batches start at 0, 2000 and 4000, the last being
// cut to 1,000.
int run_seed(const Options& o) {
    auto storage = open_storage(o.database, 8);
    PeriodKeys keys = period_keys_at(std::time(nullptr));
    // SQLite lets only one connection write at a time, so more threads would just wait for each
    // other. The eight writers used otherwise match the pool size opened above.
    int writers = std::string_view(storage->kind()) == "sqlite" ? 1 : 8;
    std::atomic<int64_t> next{0};
    const int64_t batch = 2000;
    auto start = Clock::now();
    std::vector<std::thread> threads;
    for (int w = 0; w < writers; ++w)
        threads.emplace_back([&, w] {
            std::mt19937_64 rng(uint64_t(w) * 104729 + 1);
            for (;;) {
                int64_t first = next.fetch_add(batch);
                if (first >= o.seed_players) break;
                std::vector<Upload> uploads;
                for (int64_t i = first; i < std::min(first + batch, o.seed_players); ++i) {
                    Upload u;
                    u.account = "seed-" + std::to_string(i);
                    // Names run from Player50000 to Player999999 and repeat from the 950,001st
                    // player on; the account names stay unique.
                    u.username = "Player" + std::to_string(50000 + i % 950000);
                    u.avatar = std::to_string(i % 30);
                    int64_t credits = log_uniform_score(rng);
                    // The draw is in millionths: a share of 0.25 accepts values below 250,000, so
                    // about a quarter of the players get the tie score. It is a chance per player,
                    // not an exact count.
                    if (o.tie_share > 0 && double(rng() % 1000000) < o.tie_share * 1e6)
                        credits = std::max<int64_t>(0, o.tie_score);
                    u.score = credits * 1000;  // stored in thousandths
                    u.record = json{{"credits", credits}, {"username", u.username}}.dump();
                    u.bucket[int(Period::daily)] = stamped_bucket(Period::daily, keys);
                    u.bucket[int(Period::weekly)] = stamped_bucket(Period::weekly, keys);
                    u.bucket[int(Period::monthly)] = stamped_bucket(Period::monthly, keys);
                    // Bucket scores range from -50,000 to 149,999 credits, in thousandths like the
                    // score, so the boards hold losses as well as wins. Index 0 is not set here.
                    for (int p = 1; p < kPeriodCount; ++p)
                        u.bucket_score[p] = (int64_t(rng() % 200000) - 50000) * 1000;
                    // The time is in microseconds, and adding the player number keeps players
                    // stamped within the same second apart.
                    u.at_us = 1000000 * int64_t(std::time(nullptr)) + i;
                    uploads.push_back(std::move(u));
                }
                storage->upload(uploads, 0);
            }
        });
    for (auto& t : threads) t.join();
    std::printf("seeded %lld players into %s in %.1f s\n", (long long)o.seed_players,
                storage->kind(), std::chrono::duration<double>(Clock::now() - start).count());
    return 0;
}

// Reduces the log to the highest sequence number per account, then fetches each account once and
// compares. A stored number above the logged one passes, since an upload can be stored without its
// answer reaching the client.
int run_verify(const Options& o) {
    std::ifstream in(o.verify);
    std::map<std::string, int64_t> last;
    std::string account;
    int64_t seq;
    while (in >> account >> seq) last[account] = std::max(last[account], seq);
    // Only the first port is asked, even when several are given.
    httplib::Client client(o.host, o.ports[0]);
    client.set_url_encode(false);
    int64_t missing = 0;
    for (auto& [a, s] : last) {
        auto r = client.Get(("/get/v2/?event=userdata&appName=orvanti&accountID=" + a).c_str());
        // Stays -1 when the request fails, the account is unknown or the answer cannot be read, so
        // all of these count as lost for a logged number of 0 or more.
        int64_t stored = -1;
        if (r && r->status == 200) {
            // Parsing without exceptions: a malformed body yields a discarded value, which is not
            // an object and falls through to the -1 above.
            auto j = json::parse(r->body, nullptr, false);
            if (j.is_object() && j["userData"].is_object()) stored = j["userData"].value("seq", int64_t(-1));
        }
        if (stored < s) {
            // Every loss is counted, but only the first 20 are listed.
            if (++missing > 20) continue;
            std::fprintf(stderr, "lost: %s acknowledged %lld, stored %lld\n", a.c_str(),
                         (long long)s, (long long)stored);
        }
    }
    std::printf("%zu accounts checked, %lld acknowledged uploads lost\n", last.size(),
                (long long)missing);
    return missing == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Takes the next argument and moves i past it, so the loop does not read the value as an
        // option. Each call consumes one argument, so an option must call it exactly once.
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "orvanti-load: %s needs a value\n", a.c_str());
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--help") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (a == "--host") {
            o.host = value();
        } else if (a == "--ports" || a == "--port") {
            // The given list replaces the default port rather than adding to it.
            o.ports.clear();
            std::string v = value();
            // Cuts at commas: for "8444,8445" the first pass takes positions 0 to 3 and goes on at
            // 5, the second runs to the end of the text.
            for (size_t p = 0; p < v.size();) {
                size_t e = v.find(',', p);
                if (e == std::string::npos) e = v.size();
                o.ports.push_back(std::stoi(v.substr(p, e - p)));
                p = e + 1;
            }
        } else if (a == "--clients") {
            o.clients = std::max(1, std::stoi(value()));
        } else if (a == "--requests") {
            o.requests = std::stoll(value());
        } else if (a == "--accounts") {
            o.accounts = std::max(1, std::stoi(value()));
        } else if (a == "--mix") {
            if (std::sscanf(value().c_str(), "%d,%d,%d", &o.mix[0], &o.mix[1], &o.mix[2]) != 3 ||
                o.mix[0] + o.mix[1] + o.mix[2] != 100) {
                std::fprintf(stderr, "orvanti-load: --mix takes three percentages adding to 100\n");
                return 2;
            }
        } else if (a == "--ack-log") {
            o.ack_log = value();
        } else if (a == "--verify") {
            o.verify = value();
        } else if (a == "--seed-players") {
            o.seed_players = std::stoll(value());
        } else if (a == "--database") {
            o.database = value();
        } else if (a == "--tie-share") {
            o.tie_share = std::stod(value());
        } else if (a == "--tie-score") {
            o.tie_score = std::stoll(value());
        } else if (a == "--json") {
            o.json = true;
        } else {
            std::fprintf(stderr, "orvanti-load: unknown option %s (see --help)\n", a.c_str());
            return 2;
        }
    }
    // Settled after all options are read, because they may come in any order. A load run must keep
    // the -1, or its rank requests would all turn into tie requests.
    if (o.seed_players > 0 && o.tie_share > 0 && o.tie_score < 0) o.tie_score = 1000;
    if (o.seed_players > 0) {
        if (o.database.empty()) {
            std::fprintf(stderr, "orvanti-load: --seed-players needs --database\n");
            return 2;
        }
        return run_seed(o);
    }
    if (!o.verify.empty()) return run_verify(o);
    return run_load(o);
}
