/*
 * Answers the game client's HTTP requests: score uploads, leaderboards, ranks, record restore, a
 * support page, an analytics sink, static files and optional test controls. The transport calls
 * handle() on its worker threads, which picks a route by path and method; the game routes then
 * pick by the event parameter, check their input and call the storage. Bad input is thrown as a
 * Reject, which guarded() turns into an error answer. With SQLite, uploads can pass through
 * GroupCommit, where request threads block until a writer thread has stored their shared batch.
 * The test state that requests share is guarded by test_mutex.
 */
#include "server.h"


#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>

#include "base64.h"
#include "json_bounds.h"
#include "log.h"
#include "net.h"
#include "static_files.h"

namespace orvanti::server {

using nlohmann::json;
using Fields = std::vector<std::pair<std::string, std::string>>;

// ---------------------------------------------------------------------------------------------
// Small helpers

std::string app_name_form(const std::string& display) {
    // Letters and digits are lowered, spaces dropped and other bytes written as two hex digits, so
    // "Ab 1!" gives "ab121" because '!' is 0x21. Reading the bytes as unsigned keeps those from
    // 0x80 up valid for std::isalnum and in range for the hex table.
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (unsigned char c : display) {
        if (std::isalnum(c))
            out.push_back(char(std::tolower(c)));
        else if (c == ' ')
            continue;
        else if (c == '\n') {
            // A line feed is written as the pair CR LF, not as its own byte "0a", so this branch
            // must come before the general hex one.
            out += "0d0a";
        } else {
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        }
    }
    return out;
}

// Drops what app_name_form writes as hex: "Ab 1!" gives "ab1" here. For a name of only letters,
// digits and spaces the two forms are equal.
std::string app_name_debug_form(const std::string& display) {
    std::string out;
    for (unsigned char c : display)
        if (std::isalnum(c)) out.push_back(char(std::tolower(c)));
    return out;
}

// The length is counted in bytes, 1 to 128. The test for empty is needed because the loop alone
// would accept an empty id.
bool valid_account_id(std::string_view id) {
    if (id.empty() || id.size() > 128) return false;
    for (unsigned char c : id)
        if (!std::isalnum(c) && c != '-' && c != '_' && c != '.' && c != ':') return false;
    return true;
}

// The whole text must be a number: an optional "-" and then digits. "-07" gives -7, while "+5", "
// 5", "5a" and a lone "-" give nullopt.
std::optional<int64_t> parse_int(std::string_view text) {
    if (text.empty() || text.size() > 19) return std::nullopt;
    size_t i = 0;
    bool negative = false;
    if (text[0] == '-') {
        negative = true;
        i = 1;
        if (text.size() == 1) return std::nullopt;
    }
    int64_t value = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
        value = value * 10 + (text[i] - '0');
    }
    return negative ? -value : value;
}

// Reads a decimal as a whole number of thousandths, so scores are compared and stored without
// floating point. "12.3456" gives 12000 + 300 + 40 + 5 = 12345, and the fourth digit, 6, rounds it
// up to 12346.
std::optional<int64_t> parse_score(std::string_view text) {
    bool negative = !text.empty() && text[0] == '-';
    std::string_view digits = text.substr(negative ? 1 : 0);
    size_t point = digits.find('.');
    // Without a point the position is npos, and substr then takes all the digits.
    std::string_view whole = digits.substr(0, point);
    std::string_view fraction =
        point == std::string_view::npos ? std::string_view() : digits.substr(point + 1);
    // Fifteen digits before the point keep the value times 1000 below 10^18, well inside int64_t.
    // Both sides of a point need a digit, so ".5" and "5." are refused.
    if (whole.empty() || whole.size() > 15 || (point != std::string_view::npos && fraction.empty()))
        return std::nullopt;
    // Every fraction digit is checked, including those past the fourth, which do not change the
    // result. A second point or a second minus sign fails here too.
    for (std::string_view part : {whole, fraction})
        for (char c : part)
            if (c < '0' || c > '9') return std::nullopt;
    // Dereferencing is valid because the checks above leave 1 to 15 plain digits, which parse_int
    // accepts.
    int64_t value = *parse_int(whole) * 1000;
    int64_t scale = 100;
    for (size_t i = 0; i < fraction.size() && i < 3; ++i, scale /= 10)
        value += (fraction[i] - '0') * scale;
    // Only the fourth digit decides the rounding. The sign is applied afterwards, so halves round
    // away from zero: "-0.0005" gives -1.
    if (fraction.size() > 3 && fraction[3] >= '5') value += 1;
    return negative ? -value : value;
}

// Turns thousandths back into the number the client sees: 12000 gives the integer 12 and 12500
// gives 12.5. The integer case keeps whole scores from being written as "12.0".
nlohmann::json score_json(int64_t thousandths) {
    if (thousandths % 1000 == 0) return thousandths / 1000;
    return double(thousandths) / 1000.0;
}

// Compares the text and looks up no name. build() relies on it to decide whether plain HTTP may be
// served.
bool is_loopback(const std::string& host) {
    return host == "localhost" || host == "::1" || host.starts_with("127.");
}

// Splits "a=1&b" into a = "1" and b = "" and decodes nothing, so an encoded "&" or "=" inside a
// value cannot split it; callers decode afterwards. Returns false for a repeated name, counting
// names already in out, and out then keeps the fields added so far.
bool split_raw(std::string_view text, Fields& out) {
    size_t pos = 0;
    while (pos <= text.size()) {
        size_t end = text.find('&', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view part = text.substr(pos, end - pos);
        if (!part.empty()) {
            size_t eq = part.find('=');
            std::string name(part.substr(0, eq));
            // Only the first "=" separates, so a value may hold more of them, as padded Base64
            // does.
            std::string value(eq == std::string_view::npos ? "" : part.substr(eq + 1));
            for (auto& [n, v] : out)
                if (n == name) return false;
            out.emplace_back(std::move(name), std::move(value));
        }
        // After the last part this moves one past the size, which ends the loop. A size of zero
        // still gives one pass, whose empty part is skipped.
        pos = end + 1;
    }
    return true;
}

namespace {

// The -1 is how percent_decode recognises a "%" that is not followed by two hex digits.
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string percent_decode(std::string_view text, bool plus_is_space) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        // A malformed escape is copied as it stands rather than refused: "%4" and "%zz" stay the
        // same, while "%41" gives 4 * 16 + 1 = 65, the letter "A".
        if (c == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 &&
            hex_value(text[i + 2]) >= 0) {
            out.push_back(char(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2])));
            // Steps over both digits, so the output is not decoded a second time: "%2541" gives
            // "%41".
            i += 2;
        } else if (c == '+' && plus_is_space) {
            out.push_back(' ');
        } else {
            out.push_back(c);
        }
    }
    return out;
}

// The pointer leads into the list and holds only while the list is unchanged. An absent name gives
// nullptr, a field sent without a value gives a pointer to an empty string.
const std::string* find(const Fields& fields, std::string_view name) {
    for (auto& [n, v] : fields)
        if (n == name) return &v;
    return nullptr;
}

// Works in one pass, so the "&" of an inserted entity is not escaped again. Both kinds of quote
// are covered, so the result also fits inside an attribute value.
std::string html_escape(std::string_view text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                out.push_back(c);
        }
    }
    return out;
}

bool same_secret(std::string_view a, std::string_view b) {
    // Time independent of where the texts differ.
    if (a.size() != b.size() || b.empty()) return false;
    // Any differing bit stays set in diff, and the loop has no early exit, so its length depends
    // on the size alone. The lengths are compared first, and an empty b matches nothing.
    unsigned char diff = 0;
    for (size_t i = 0; i < a.size(); ++i) diff |= uint8_t(a[i]) ^ uint8_t(b[i]);
    return diff == 0;
}

// Accepts 1 to 32 characters. handle() uses it to decide whether the event name of a request may
// go into the log.
bool is_word(std::string_view s) {
    if (s.empty() || s.size() > 32) return false;
    for (unsigned char c : s)
        if (!std::isalnum(c) && c != '_') return false;
    return true;
}

// A request answered with an error status; the text is ours, never an echo of the input.
struct Reject {
    // Not derived from std::exception, so a Reject must be thrown below guarded(): the transport's
    // own catch around the handler would not take it.
    int status;
    std::string text;
};

// Uses the system clock because period keys and stored times count from the epoch. That clock can
// be set, so two readings may run backwards.
int64_t wall_us() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// One forced behaviour for the client's end-to-end tests.
struct TestRule {
    std::string event;  // empty: any request
    // Zero means that no status is forced.
    int status = 0;
    int delay_ms = 0;
    bool not_json = false;
    bool drop = false;
    // Counts the matching requests the rule still applies to; apply_test_rule removes the rule
    // when this reaches zero.
    int remaining = 1;
};

// SQLite takes one writer at a time; uploads waiting for it share one transaction instead. The
// uploads that arrive while a batch is written form the next one, which starts as soon as the
// writer is free. The writer is woken only when it sleeps; a stored batch's uploads are woken
// together by a thread of their own, so the writer goes on to the next batch at once (waking
// dozens of threads is a good part of a batch's time).
class GroupCommit {
  public:
    // Keeps only a reference, so the storage must outlive this object. Both threads are running by
    // the time the constructor returns.
    explicit GroupCommit(Storage& storage)
        : storage_(storage),
          open_(std::make_shared<Batch>()),
          thread_([this] { loop(); }),
          waker_([this] { wake_loop(); }) {}
    // The writer is stopped and joined first, and it stores whatever is still in the open batch
    // before it ends. Only then is the waker told to stop, as the writer may hand it batches until
    // its last moment; in the other order the uploads of a late batch would wait forever.
    ~GroupCommit() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_one();
        thread_.join();
        {
            std::lock_guard lock(stored_mutex_);
            stored_stopping_ = true;
        }
        stored_wake_.notify_one();
        waker_.join();
    }

    // Adds the upload to the open batch and blocks the calling thread until that batch has been
    // tried. Returning normally means this upload was stored; its own failure is thrown here, on
    // the thread of the request that sent it.
    void upload(Upload upload) {
        std::shared_ptr<Batch> batch;
        size_t index;
        bool wake;
        {
            std::lock_guard lock(mutex_);
            batch = open_;
            // The position is taken under the same lock as the push. It stays valid because a
            // batch only grows, and it later finds this upload's entry in errors.
            index = batch->uploads.size();
            batch->uploads.push_back(std::move(upload));
            // The first upload to find the writer asleep clears the flag and takes on the wake-up;
            // those that follow see false and skip the notify.
            wake = sleeping_;
            sleeping_ = false;
        }
        if (wake) wake_.notify_one();
        // From here only the batch's own mutex is held, so waiting does not keep other uploads
        // from joining a batch. The shared pointer keeps the batch alive until its last waiter has
        // left.
        std::unique_lock lock(batch->mutex);
        batch->stored.wait(lock, [&] { return batch->done; });
        // errors stays empty when the shared transaction succeeded. After single tries it has one
        // entry per upload, null for those that were stored, so both conditions are needed.
        if (batch->errors.size() > index && batch->errors[index])
            std::rethrow_exception(batch->errors[index]);
    }

  private:
    struct Batch {
        std::vector<Upload> uploads;
        std::vector<std::exception_ptr> errors;  // per upload; empty when all were stored
        std::mutex mutex;
        std::condition_variable stored;
        bool done = false;
    };

    // Hands a batch that has been tried, with or without errors, to the waker. A notify is needed
    // only when the list was empty: otherwise one has already been sent, and the waker checks the
    // list again before it sleeps.
    void finish(std::shared_ptr<Batch> batch) {
        bool wake;
        {
            std::lock_guard lock(stored_mutex_);
            wake = stored_.empty();
            stored_.push_back(std::move(batch));
        }
        if (wake) stored_wake_.notify_one();
    }

    void wake_loop() {
        std::unique_lock lock(stored_mutex_);
        for (;;) {
            stored_wake_.wait(lock, [&] { return stored_stopping_ || !stored_.empty(); });
            // Stopping alone does not end the loop. With batches still listed it goes round again,
            // so no waiting upload is left behind.
            if (stored_.empty()) return;
            auto batches = std::move(stored_);
            // A moved-from vector is valid but its content is unspecified, so it is emptied
            // explicitly before the writer adds to it again.
            stored_.clear();
            // Released while waking, so the writer can hand over its next batch without waiting
            // for this one's uploads.
            lock.unlock();
            for (auto& batch : batches) {
                {
                    // done is set under the mutex the waiters test it with. Otherwise an upload
                    // could see false, miss the notify and then sleep for good.
                    std::lock_guard done(batch->mutex);
                    batch->done = true;
                }
                batch->stored.notify_all();
            }
            lock.lock();
        }
    }

    void loop() {
        for (;;) {
            std::shared_ptr<Batch> batch;
            {
                std::unique_lock lock(mutex_);
                // The loop also covers spurious wake-ups: sleeping_ is set again before each wait,
                // so the next upload knows that it has to notify.
                while (!stopping_ && open_->uploads.empty()) {
                    sleeping_ = true;
                    wake_.wait(lock);
                }
                sleeping_ = false;
                // Reached with an empty batch only when stopping. A stop request with uploads
                // pending falls through, and they are stored first.
                if (open_->uploads.empty()) return;
                // Swapped under the lock, so an upload joins either the batch taken here or the
                // fresh one. Afterwards only this thread touches the taken batch's uploads, which
                // is why storing needs no lock.
                batch = std::exchange(open_, std::make_shared<Batch>());
            }
            try {
                storage_.upload(batch->uploads, wall_us());
            } catch (...) {
                // One bad upload must not fail the others: try each alone.
                batch->errors.resize(batch->uploads.size());
                // The single tries rely on a failed batch having left nothing stored; uploads kept
                // from it would be stored twice.
                for (size_t i = 0; i < batch->uploads.size(); ++i) {
                    try {
                        storage_.upload({batch->uploads[i]}, wall_us());
                    } catch (...) {
                        batch->errors[i] = std::current_exception();
                    }
                }
            }
            finish(std::move(batch));
        }
    }

    // The members the threads use are declared before the threads, and members are built in that
    // order, so neither thread can start on state that does not exist yet.
    Storage& storage_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::shared_ptr<Batch> open_;  // the batch new uploads join
    // Both flags are guarded by mutex_, like open_ and the uploads of the open batch.
    bool sleeping_ = false, stopping_ = false;
    std::mutex stored_mutex_;
    std::condition_variable stored_wake_;
    std::vector<std::shared_ptr<Batch>> stored_;  // stored, their uploads not woken yet
    bool stored_stopping_ = false;
    std::thread thread_, waker_;
};

}  // namespace

// For form-encoded values, where "+" stands for a space: "a%20b+c" gives "a b c". Base64 fields
// must not go through it, as "+" is one of their characters.
std::string form_decode(std::string_view text) {
    return percent_decode(text, true);
}

// ---------------------------------------------------------------------------------------------

struct Server::Impl {
    // Read by all worker threads without a lock, so it must not change once the server has
    // started.
    Settings settings;
    std::unique_ptr<Storage> storage;
    std::unique_ptr<GroupCommit> group;
    std::unique_ptr<StaticFiles> files;
    std::unique_ptr<HttpServer> http;  // last: stopped first, while the rest still stands
    int port = 0;
    // The two accepted spellings of the application name, worked out once in the constructor.
    std::string app_form, app_debug_form;

    std::mutex test_mutex;
    std::vector<TestRule> rules;
    json request_log = json::array();
    std::optional<int64_t> clock_override;  // epoch seconds, test controls only

    // The time that decides the current day, week and month. The override, and its lock, are
    // looked at only with test controls on, so normal requests do not meet at this mutex.
    int64_t now_seconds() {
        if (settings.test_controls) {
            std::lock_guard lock(test_mutex);
            if (clock_override) return *clock_override;
        }
        return wall_us() / 1000000;
    }

    int64_t now_us() {
        if (settings.test_controls) {
            std::lock_guard lock(test_mutex);
            // Keeps the microseconds of the real clock: an override of 100 with a real fraction of
            // 250000 gives 100250000.
            if (clock_override) return *clock_override * 1000000 + wall_us() % 1000000;
        }
        return wall_us();
    }

    static void send_json(Response& res, int status, const json& body) {
        res.status = status;
        res.set_content(body.dump(), "application/json");
    }

    // Sends the same text under both names, "error" and "message".
    static void send_error(Response& res, const Reject& r) {
        send_json(res, r.status, {{"error", r.text}, {"message", r.text}});
    }

    static Fields query_of(const Request& req) {
        Fields fields;
        auto q = req.target.find('?');
        if (q != std::string::npos &&
            !split_raw(std::string_view(req.target).substr(q + 1), fields))
            throw Reject{400, "a query parameter occurs twice"};
        // Decoded only after the split, so "%26" in a value becomes "&" without starting a new
        // parameter. The names stay as they were sent.
        for (auto& [n, v] : fields) v = form_decode(v);
        return fields;
    }

    // The reference leads into the list, so the caller must keep the list alive and unchanged
    // while using it.
    static const std::string& need(const Fields& f, std::string_view name) {
        if (auto* v = find(f, name)) return *v;
        throw Reject{400, "missing " + std::string(name)};
    }

    // The name is a parameter so that the error text tells which field was wrong.
    static std::string account_of(const Fields& f, std::string_view name = "accountID") {
        const auto& id = need(f, name);
        if (!valid_account_id(id)) throw Reject{400, "invalid " + std::string(name)};
        return id;
    }

    // The result is in thousandths, the unit the storage calls here work in.
    static int64_t score_of(const Fields& f, std::string_view name) {
        auto v = parse_score(need(f, name));
        if (!v) throw Reject{400, "invalid " + std::string(name)};
        return *v;
    }

    // Both spellings the client derives from the display name are accepted everywhere.
    void check_app(const Fields& f) {
        // The names are compared exactly, after query_of has decoded the value.
        const auto& app = need(f, "appName");
        if (app != app_form && app != app_debug_form) throw Reject{400, "unknown appName"};
    }

    // An empty configured token turns the admin endpoints off, whatever the request sends. Callers
    // run this before looking at the account, so a request without the token learns nothing about
    // which accounts exist.
    void check_admin(const Request& req) {
        if (settings.admin_token.empty()) throw Reject{403, "Debug endpoints are off"};
        if (!same_secret(req.header("X-Admin-Token"), settings.admin_token))
            throw Reject{403, "Forbidden"};
    }

    // --- game endpoints ------------------------------------------------------------------

    static std::string base64_field(const Fields& body, std::string_view name) {
        const auto& raw = need(body, name);
        // The client sends Base64 as it is; a percent-encoding proxy may not, so "%XX" is read
        // too ("%" is not a Base64 character). "+" is never a space here.
        auto decoded =
            base64_decode(raw.find('%') == std::string::npos ? raw : percent_decode(raw, false));
        // Turned into a 400 here, so callers get decoded bytes or do not continue at all.
        if (!decoded) throw Reject{400, "invalid Base64 in " + std::string(name)};
        return *decoded;
    }

    static int64_t base64_score(const Fields& body, std::string_view name) {
        // The decoded text goes through parse_score, so Base64 of "12.5" gives 12500.
        auto v = parse_score(base64_field(body, name));
        if (!v) throw Reject{400, "invalid number in " + std::string(name)};
        return *v;
    }

    // The account comes from the query, the scores and the record from the body. Everything is
    // checked before the storage is called, so a refused upload changes nothing.
    void upload(const Request& req, Response& res, const Fields& q) {
        Upload u;
        u.account = account_of(q);
        Fields body;
        // The body is split without decoding; base64_field does its own decoding and leaves "+"
        // alone.
        if (!split_raw(req.body, body)) throw Reject{400, "a body field occurs twice"};
        u.score = base64_score(body, "score");
        std::string record = base64_field(body, "userData");
        json parsed = parse_bounded(record, kJsonDepth, settings.max_body);
        if (parsed.is_discarded() || !parsed.is_object())
            throw Reject{400, "userData is not a JSON object"};
        // The text is stored exactly as received. The parsed form only proves that it is an object
        // and supplies the username and avatar.
        u.record = std::move(record);
        if (auto it = parsed.find("username"); it != parsed.end() && it->is_string())
            u.username = it->get<std::string>();
        // A number is stored as its JSON text, so 7 and "7" give the same avatar.
        if (auto it = parsed.find("avatar"); it != parsed.end()) {
            if (it->is_string())
                u.avatar = it->get<std::string>();
            else if (it->is_number())
                u.avatar = it->dump();
        }
        // Covers a missing avatar, an empty string and a value of another type alike.
        if (u.avatar.empty()) u.avatar = "0";

        // Read once for all three boards, so an upload at midnight cannot be judged against two
        // different days.
        PeriodKeys keys = period_keys_at(now_seconds());
        struct Bucket {
            Period period;
            const char *num, *score;
            int max, min, current;
        };
        // Each row names a board's two body fields, the highest and lowest key accepted, and the
        // key that is current now. Days and weeks count from 0, months from 1; day 365 falls in
        // week 365 / 7 = 52.
        const Bucket buckets[] = {
            {Period::daily, "dailyNum", "dailyScore", 365, 0, keys.day},
            {Period::weekly, "weeklyNum", "weeklyScore", 52, 0, keys.week},
            {Period::monthly, "monthlyNum", "monthlyScore", 12, 1, keys.month}};
        // A board may be left out by sending neither field. A score without its key is refused,
        // and so is a key without its score, by base64_score below.
        for (const auto& b : buckets) {
            if (!find(body, b.num)) {
                if (find(body, b.score)) throw Reject{400, std::string("missing ") + b.num};
                continue;
            }
            auto key = parse_int(*find(body, b.num));
            if (!key || *key < b.min || *key > b.max)
                throw Reject{400, std::string("invalid ") + b.num};
            // Decoded before the key is compared, so a malformed score is refused even when its
            // period is over.
            int64_t score = base64_score(body, b.score);
            // A key other than the current one belongs to a period that is over (or not yet
            // begun on this clock): it counts on no board.
            if (*key != b.current) continue;
            // The client's key has no year, so the server's current one is added. With the current
            // key required above, day 12 of last year cannot land on this year's board.
            u.bucket[int(b.period)] = stamp(b.period, keys.year, int(*key));
            u.bucket_score[int(b.period)] = score;
        }
        if (auto* old = find(body, "oldAcountID")) {
            if (!valid_account_id(*old)) throw Reject{400, "invalid oldAcountID"};
            u.old_account = *old;
        }
        u.at_us = now_us();
        // Both ways return only once the upload is stored and throw when it failed, so Success
        // below is never sent for a lost upload.
        if (group)
            group->upload(std::move(u));
        else
            storage->upload({u}, u.at_us);
        send_json(res, 200, {{"result", "Success"}});
    }

    void restore(Response& res, const Fields& q) {
        auto record = storage->restore(account_of(q));
        // No record gives 404, so the client can tell a new account from a failed restore.
        if (!record) throw Reject{404, "No record for this account"};
        // Read back with the same bounds as an upload: a record stored before they held (or
        // written by other means) must not take the server down on every restore.
        auto parsed = parse_bounded(*record);
        // Also catches text that does not parse, as a discarded value is not an object.
        if (!parsed.is_object()) {
            log(LogLevel::error, "stored record is not readable");
            throw Reject{500, "Stored record cannot be read"};
        }
        send_json(res, 200, {{"userData", parsed}});
    }

    // The score to be ranked comes from the query and not from the storage, so a rank can be given
    // for a score that was never uploaded.
    void leaderboard(Response& res, const Fields& q) {
        auto period = period_from_name(need(q, "timeframe"));
        if (!period) throw Reject{400, "unknown timeframe"};
        int64_t score = score_of(q, "score");
        // The type may be left out, but if sent it must be "JSON".
        if (auto* type = find(q, "type"); type && *type != "JSON")
            throw Reject{400, "unknown type"};
        int64_t bucket = stamped_bucket(*period, period_keys_at(now_seconds()));
        json rows = json::array();
        for (auto& r : storage->top(*period, bucket, 50))
            rows.push_back({{"deviceID", r.account},
                            {"username", r.username},
                            {"avatar", r.avatar},
                            {"score", score_json(r.score)}});
        // The rank is one more than the number of scores above: none above gives 1, three above
        // give 4.
        int64_t above = storage->count_above(*period, bucket, score);
        send_json(
            res, 200,
            {{"leaderboards", {{"leaderboardData", rows}, {"timeframe", period_name(*period)}}},
             {"usersRank", above + 1}});
    }

    // Unlike leaderboard(), this passes the account along with the score. The bucket is 0 because
    // the all-time board has no periods.
    void current_rank(Response& res, const Fields& q) {
        int64_t score = score_of(q, "score");
        std::string account = account_of(q);
        send_json(res, 200, {{"rank", storage->rank(Period::alltime, 0, score, account)}});
    }

    void machine_configs(Response& res, const Fields& q) {
        // Works on a copy, as the answer differs per account while the settings are shared by all
        // worker threads.
        json configs = settings.machine_configs;
        configs["forceUpdate"] = storage->force_update(account_of(q));
        send_json(res, 200, {{"configs", configs}});
    }

    // Builds a whole HTML page from the request, so each value that goes into it must pass through
    // html_escape first.
    void support_page(Response& res, const Fields& q) {
        std::string account = account_of(q);
        std::string device;
        if (auto* info = find(q, "userInfo")) {
            auto parsed = parse_bounded(*info);
            if (parsed.is_discarded() || !parsed.is_object())
                throw Reject{400, "userInfo is not a JSON object"};
            // Strings are shown without their JSON quotes, other values as JSON text. The dump is
            // escaped as well, since a nested value can hold markup.
            for (auto& [k, v] : parsed.items())
                device += "<tr><td>" + html_escape(k) + "</td><td>" +
                          html_escape(v.is_string() ? v.get<std::string>() : v.dump()) +
                          "</td></tr>";
        }
        res.status = 200;
        // The device table is left out when userInfo was missing or an empty object.
        res.set_content(
            "<!DOCTYPE html><html><head><meta charset=\"utf-8\">"
            "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
            "<title>" +
                html_escape(settings.app_name) +
                " support</title>"
                "<style>body{font-family:sans-serif;margin:1.2em;color:#222}"
                "a.close{display:inline-block;padding:.6em 1.4em;background:#1f5fbf;color:#fff;"
                "border-radius:.4em;text-decoration:none}td{padding:.1em "
                ".6em;font-size:.8em}</style>"
                "</head><body><h1>" +
                html_escape(settings.app_name) +
                " support</h1>"
                "<p>Something not working as it should? Write to us and quote your player ID:</p>"
                "<p><b>" +
                html_escape(account) +
                "</b></p>"
                "<p>Your progress is backed up whenever you open the leaderboards or reach a new "
                "level, and comes back when you reinstall the game on this device.</p>" +
                (device.empty() ? ""
                                : "<details><summary>Device</summary><table>" + device +
                                      "</table></details>") +
                "<p><a class=\"close\" href=\"vorlin:close\">Close</a></p></body></html>",
            "text/html; charset=utf-8");
    }

    void user_scores(const Request& req, Response& res, const Fields& q) {
        check_admin(req);
        std::string account = account_of(q);
        // Asked separately because a missing score reads as 0 below; without this check an unknown
        // account would look like one with no points.
        if (!storage->account_exists(account)) throw Reject{404, "User not found"};
        // The keys are taken once, so all four scores belong to the same moment.
        PeriodKeys keys = period_keys_at(now_seconds());
        json scores = json::object();
        for (Period p : {Period::alltime, Period::monthly, Period::weekly, Period::daily})
            scores[period_name(p)] =
                score_json(storage->score_of(account, p, stamped_bucket(p, keys)).value_or(0));
        send_json(res, 200, {{"userScores", scores}});
    }

    void delete_user(const Request& req, Response& res, const Fields& q) {
        check_admin(req);
        // The storage's false result is taken to mean that there was no such account.
        if (!storage->delete_account(account_of(q))) throw Reject{404, "User not found"};
        send_json(res, 200, {{"message", "User deleted"}});
    }

    // Checks the event and the application name before any endpoint runs. The endpoints throw
    // rather than answer on bad input, so they depend on being called inside guarded().
    void game_get(const Request& req, Response& res) {
        Fields q = query_of(req);
        const auto& event = need(q, "event");
        check_app(q);
        if (event == "userdata") return restore(res, q);
        if (event == "leaderboard") return leaderboard(res, q);
        if (event == "currentrank") return current_rank(res, q);
        if (event == "machineconfigs") return machine_configs(res, q);
        if (event == "webviewsupport") return support_page(res, q);
        if (event == "usersscores") return user_scores(req, res, q);
        if (event == "deleteuser") return delete_user(req, res, q);
        throw Reject{400, "unknown event"};
    }

    void game_post(const Request& req, Response& res) {
        // The parameters that choose the endpoint are in the query even for a POST; the body
        // belongs to upload() alone.
        Fields q = query_of(req);
        check_app(q);
        if (need(q, "event") != "userdata") throw Reject{400, "unknown event"};
        upload(req, res, q);
    }

    // --- analytics sink ------------------------------------------------------------------

    static bool valid_app_key(std::string_view key) {
        // Exactly 40 lowercase hex digits; uppercase ones are refused.
        if (key.size() != 40) return false;
        for (char c : key)
            if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
        return true;
    }

    // Checks one analytics request's parameters and turns them into a stored event.
    static AnalyticsEvent event_of(const json& params, const std::string& app_key) {
        // Values under these names must be JSON objects or arrays. They arrive as JSON text from a
        // form and as real JSON inside a bulk list, and both are accepted.
        static const char* json_members[] = {"metrics", "user_details", "crash", "events"};
        // Values under these names may be numbers, or strings that parse_int accepts. A string is
        // checked but stays a string in the payload.
        static const char* number_members[] = {"begin_session", "session_duration", "end_session",
                                               "timestamp", "token_session"};
        AnalyticsEvent e;
        e.app_key = app_key;
        auto device = params.find("device_id");
        if (device == params.end() || !device->is_string() ||
            !valid_account_id(device->get<std::string>()))
            throw Reject{400, "invalid device_id"};
        e.device_id = device->get<std::string>();
        json payload = json::object();
        for (auto& [k, v] : params.items()) {
            // Both are kept in members of their own, so they are not repeated in the payload.
            if (k == "device_id" || k == "app_key") continue;
            if (k.size() > 64) throw Reject{400, "invalid parameter name"};
            json value = v;
            bool is_json = std::find(std::begin(json_members), std::end(json_members), k) !=
                           std::end(json_members);
            bool is_number = std::find(std::begin(number_members), std::end(number_members), k) !=
                             std::end(number_members);
            if (is_json && v.is_string()) {
                // The parsed value replaces the text, so both ways of sending it are stored in the
                // same shape.
                value = parse_bounded(v.get<std::string>());
                if (value.is_discarded()) throw Reject{400, "invalid JSON in " + k};
            }
            if (is_json && !value.is_object() && !value.is_array())
                throw Reject{400, "invalid JSON in " + k};
            if (k == "events" && !value.is_array()) throw Reject{400, "events is not a list"};
            if (is_number &&
                !(value.is_number() || (value.is_string() && parse_int(value.get<std::string>()))))
                throw Reject{400, "invalid number in " + k};
            if (k == "old_device_id" &&
                !(value.is_string() && valid_account_id(value.get<std::string>())))
                throw Reject{400, "invalid old_device_id"};
            payload[k] = value;
        }
        // The first name in this list that is present decides the kind, so the order matters: a
        // request with both "events" and "session_duration" is stored as "events".
        for (const char* kind : {"begin_session", "end_session", "events", "crash", "old_device_id",
                                 "user_details", "session_duration"})
            if (payload.contains(kind)) {
                e.kind = kind;
                break;
            }
        // For requests that carry none of the names above, for example only "metrics".
        if (e.kind.empty()) e.kind = "request";
        // Names and values are the client's bytes: text that is not UTF-8 has no JSON form,
        // so the request is refused like any other malformed one.
        try {
            e.payload = payload.dump();
        } catch (const json::type_error&) {
            throw Reject{400, "a parameter is not UTF-8 text"};
        }
        return e;
    }

    static Fields analytics_params(const Request& req) {
        Fields fields = query_of(req);
        if (req.method == "POST" && !req.body.empty()) {
            Fields body;
            if (!split_raw(req.body, body)) throw Reject{400, "a body field occurs twice"};
            for (auto& [n, v] : body) {
                // A name may be in the query or in the body, not in both, as there would be no
                // rule for which one counts.
                if (find(fields, n)) throw Reject{400, "a parameter occurs twice"};
                fields.emplace_back(n, form_decode(v));
            }
        }
        return fields;
    }

    void analytics(const Request& req, Response& res) {
        Fields f = analytics_params(req);
        const auto& key = need(f, "app_key");
        if (!valid_app_key(key)) throw Reject{400, "invalid app_key"};
        // Every form value becomes a JSON string, so event_of can check single requests and bulk
        // items with the same code.
        json params = json::object();
        for (auto& [n, v] : f) params[n] = v;
        storage->store_events({event_of(params, key)}, now_us());
        send_json(res, 200, {{"result", "Success"}});
    }

    void analytics_bulk(const Request& req, Response& res) {
        Fields f = analytics_params(req);
        const auto& key = need(f, "app_key");
        if (!valid_app_key(key)) throw Reject{400, "invalid app_key"};
        json list = parse_bounded(need(f, "requests"));
        if (list.is_discarded() || !list.is_array()) throw Reject{400, "requests is not a list"};
        // Collected first and stored in one call after the loop, so a single bad item refuses the
        // whole list before any of it is stored.
        std::vector<AnalyticsEvent> events;
        for (const auto& item : list) {
            if (!item.is_object()) throw Reject{400, "a request is not an object"};
            // An item without a key of its own takes the key of the surrounding request.
            std::string item_key = key;
            if (auto k = item.find("app_key"); k != item.end()) {
                if (!k->is_string() || !valid_app_key(k->get<std::string>()))
                    throw Reject{400, "invalid app_key"};
                item_key = k->get<std::string>();
            }
            events.push_back(event_of(item, item_key));
        }
        // An empty list is still a success, but the storage is not called for it.
        if (!events.empty()) storage->store_events(events, now_us());
        send_json(res, 200, {{"result", "Success"}});
    }

    // --- test controls -------------------------------------------------------------------

    // Applies a forced behaviour to a protocol request. Returns true when it answered.
    bool apply_test_rule(const Request& req, Response& res) {
        std::string event;
        Fields q;
        // A query that is missing or repeats a name leaves the event empty, and then only a rule
        // for any request can match.
        auto mark = req.target.find('?');
        if (mark != std::string::npos && split_raw(req.target.substr(mark + 1), q))
            if (auto* e = find(q, "event")) event = *e;
        TestRule rule;
        {
            std::lock_guard lock(test_mutex);
            // Rules are tried in the order they were added, so several rules for one event play
            // out one after another.
            auto it = std::find_if(rules.begin(), rules.end(), [&](const TestRule& r) {
                return r.event.empty() || r.event == event;
            });
            if (it == rules.end()) return false;
            // Copied before the erase below, which would leave the iterator invalid, and so that
            // the lock is not held during the delay.
            rule = *it;
            if (--it->remaining <= 0) rules.erase(it);
        }
        if (rule.delay_ms > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(rule.delay_ms));
        // A drop wins over not_json, which wins over a plain status. A rule with only a delay
        // returns false below, and the request is then handled as usual.
        if (rule.drop) {
            res.drop = true;
            return true;
        }
        if (rule.not_json) {
            res.status = rule.status ? rule.status : 200;
            res.set_content("<html>this is not JSON", "text/html");
            return true;
        }
        if (rule.status) {
            send_json(res, rule.status, {{"error", "forced status"}, {"message", "forced status"}});
            return true;
        }
        return false;
    }

    // Kept in memory for the client's tests, never written to the log.
    void log_test_request(const Request& req, const Response& res) {
        // The controls' own calls are left out, so reading the log does not add to it.
        if (req.path.starts_with("/test/")) return;
        std::lock_guard lock(test_mutex);
        // Of the admin token only its presence is noted, not its value.
        request_log.push_back({{"method", req.method},
                               {"path", req.path},
                               {"target", req.target},
                               {"body", req.body},
                               {"contentType", req.header("Content-Type")},
                               {"adminToken", req.has_header("X-Admin-Token")},
                               {"status", res.status}});
        // Keeps the latest 1000 entries and drops the oldest.
        if (request_log.size() > 1000) request_log.erase(request_log.begin());
    }

    // The test controls' own requests. Returns false for a path that is not one of them.
    bool test_route(const Request& req, Response& res) {
        const std::string& m = req.method;
        if (req.path == "/test/next" && m == "POST") {
            json body = parse_bounded(req.body, kJsonDepth);
            if (!body.is_object()) return send_error(res, {400, "body is not a JSON object"}), true;
            TestRule rule;
            // value() takes the default for a missing name but throws when the type does not
            // match, which the catch turns into a 400.
            try {
                rule.event = body.value("event", "");
                rule.status = body.value("status", 0);
                rule.delay_ms = body.value("delayMs", 0);
                rule.not_json = body.value("notJson", false);
                rule.drop = body.value("drop", false);
                rule.remaining = body.value("count", 1);
            } catch (const json::exception&) {
                return send_error(res, {400, "invalid rule"}), true;
            }
            // Status 0 means none and is let through; otherwise it must lie in 100 to 599. The
            // delay is held to one minute, as it blocks a worker thread.
            if ((rule.status && (rule.status < 100 || rule.status > 599)) || rule.delay_ms < 0 ||
                rule.delay_ms > 60000 || rule.remaining < 1)
                return send_error(res, {400, "invalid rule"}), true;
            std::lock_guard lock(test_mutex);
            rules.push_back(rule);
            send_json(res, 200, {{"result", "Success"}});
        } else if (req.path == "/test/next" && m == "DELETE") {
            std::lock_guard lock(test_mutex);
            rules.clear();
            send_json(res, 200, {{"result", "Success"}});
        } else if (req.path == "/test/requests" && (m == "GET" || m == "HEAD")) {
            std::lock_guard lock(test_mutex);
            send_json(res, 200, {{"requests", request_log}});
        } else if (req.path == "/test/requests" && m == "DELETE") {
            std::lock_guard lock(test_mutex);
            request_log = json::array();
            send_json(res, 200, {{"result", "Success"}});
        } else if (req.path == "/test/clock" && m == "POST") {
            json body = parse_bounded(req.body, kJsonDepth);
            if (!body.is_object()) return send_error(res, {400, "body is not a JSON object"}), true;
            std::lock_guard lock(test_mutex);
            // A body without an integer "now" is not an error: it takes the override away and
            // returns to the real clock.
            if (body.contains("now") && body["now"].is_number_integer())
                clock_override = body["now"].get<int64_t>();
            else
                clock_override.reset();
            send_json(res, 200, {{"result", "Success"}});
        } else {
            // Tells handle() to answer 404; nothing has been written to the response yet.
            return false;
        }
        return true;
    }

    // --- wiring --------------------------------------------------------------------------

    template <class F>
    void guarded(F f, const Request& req, Response& res) {
        // Other exceptions pass through to the transport, which answers 500 for those derived from
        // std::exception.
        try {
            f();
        } catch (const Reject& r) {
            send_error(res, r);
        } catch (const StorageError& e) {
            log(LogLevel::error, "storage failure", {{"error", e.what()}});
            send_error(res, {503, "Storage unavailable"});
        }
        (void)req;
    }

    // Runs on a worker thread for every request the transport has read whole.
    void handle(const Request& req, Response& res) {
        const std::string& m = req.method;
        // HEAD takes the same routes and does the same work as GET; the transport leaves out the
        // body when it writes the answer.
        bool get = m == "GET" || m == "HEAD";
        // Only the event name, and only when it is a plain word: never values or bodies.
        if (auto q = req.target.find('?'); q != std::string::npos) {
            Fields query;
            if (split_raw(std::string_view(req.target).substr(q + 1), query))
                if (auto* e = find(query, "event"); e && is_word(*e)) res.log_event = *e;
        }
        if (settings.test_controls) {
            // Looked at before the forced rules, so a rule for any request cannot block the call
            // that would remove it.
            if (req.path.starts_with("/test/")) {
                if (!test_route(req, res)) send_error(res, {404, "Not found"});
                return;
            }
            // A forced answer returns early, so it has to be logged here instead of at the end.
            if (apply_test_rule(req, res)) return log_test_request(req, res);
        }
        if (req.path == "/get/v2/" || req.path == "/get/v2") {
            if (get)
                guarded([&] { game_get(req, res); }, req, res);
            else
                send_error(res, {405, "Method not allowed"});
        } else if (req.path == "/post/v2/" || req.path == "/post/v2") {
            if (m == "POST")
                guarded([&] { game_post(req, res); }, req, res);
            else
                send_error(res, {405, "Method not allowed"});
        } else if (req.path == "/i" || req.path == "/i/bulk") {
            if (get || m == "POST") {
                if (req.path == "/i")
                    guarded([&] { analytics(req, res); }, req, res);
                else
                    guarded([&] { analytics_bulk(req, res); }, req, res);
            } else {
                send_error(res, {405, "Method not allowed"});
            }
        } else if (req.path == "/health" && get) {
            // Runs outside guarded(), so an unhealthy storage is reported through the return value
            // and not as an error text.
            bool ok = storage->healthy();
            send_json(
                res, ok ? 200 : 503,
                {{"status", ok ? "ok" : "storage unavailable"}, {"storage", storage->kind()}});
        } else if (files && get) {
            // Static files come after the fixed paths, so a file cannot hide an endpoint.
            files->serve(req, res);
        } else {
            send_error(res, {404, "Not found"});
        }
        // Runs before the answer is written, so a client sees its request in the log as soon
        // as it has the answer.
        if (settings.test_controls) log_test_request(req, res);
    }

    void log_request(const Request& req, const Response& res, double ms) {
        if (!log_enabled(LogLevel::info)) return;
        // The method is empty when the transport refused a request before its headers were read.
        // The time is rounded to two decimals: 12.3456 gives 12.35.
        json fields = {{"method", req.method.empty() ? "-" : req.method},
                       {"path", req.path},
                       {"status", res.status},
                       {"ms", std::round(ms * 100) / 100},
                       {"client", req.peer}};
        if (!res.log_event.empty()) fields["event"] = res.log_event;
        // A path is logged only up to its first 200 bytes and only when it is printable text.
        std::string& path = fields["path"].get_ref<std::string&>();
        // The cut can fall inside a UTF-8 sequence, which does no harm because the loop below
        // replaces every byte outside printable ASCII.
        if (path.size() > 200) path.resize(200);
        for (char& c : path)
            if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7f)
                c = '?';
        log(LogLevel::info, "request", fields);
    }

    NetSettings net_settings() const {
        // Limits not set here, such as the header size and the slowest body rate, keep the
        // defaults of NetSettings.
        NetSettings n;
        n.host = settings.host;
        n.port = settings.port;
        n.cert_file = settings.cert_file;
        n.key_file = settings.key_file;
        n.workers = settings.threads;
        n.max_body = settings.max_body;
        n.max_connections = settings.max_connections;
        n.header_timeout_s = settings.header_timeout_s;
        n.idle_timeout_s = settings.idle_timeout_s;
        n.drain_s = settings.drain_s;
        return n;
    }

    void build() {
        // Checked before the transport is built, so a refused configuration never opens a port.
        if (settings.cert_file.empty() && !is_loopback(settings.host))
            throw std::runtime_error(
                "plain HTTP is only served on a loopback address; give --cert and --key");
        if (!settings.web_dir.empty()) files = std::make_unique<StaticFiles>(settings.web_dir);
        // The callbacks hold a bare pointer to this object. It stays valid because the object owns
        // the transport and does not move on the heap.
        http = std::make_unique<HttpServer>(
            net_settings(), [this](const Request& req, Response& res) { handle(req, res); },
            [this](const Request& req, const Response& res, double ms) {
                log_request(req, res, ms);
            });
    }
};

Server::Server(Settings settings, std::unique_ptr<Storage> storage) : impl_(new Impl) {
    // Must come first, as the name forms, the choice of group commit and build() all read the
    // stored settings.
    impl_->settings = std::move(settings);
    impl_->storage = std::move(storage);
    impl_->app_form = app_name_form(impl_->settings.app_name);
    impl_->app_debug_form = app_name_debug_form(impl_->settings.app_name);
    // Only SQLite gains from shared transactions here; with another storage each request thread
    // uploads directly.
    if (impl_->settings.group_commit && std::string_view(impl_->storage->kind()) == "sqlite")
        impl_->group = std::make_unique<GroupCommit>(*impl_->storage);
    impl_->build();
}

Server::~Server() {
    // stop() returns only after the transport's threads have ended, so no request can still be
    // inside the group commit when it is destroyed on the next line.
    stop();
    impl_->group.reset();
}

void Server::start() {
    impl_->http->start();
    // Read back after the start because a configured port of 0 lets the system choose one.
    impl_->port = impl_->http->port();
}

int Server::port() const {
    // Stays 0 until start() has succeeded.
    return impl_->port;
}

void Server::stop() {
    // Can be called again, as the destructor does: the transport returns at once when it was never
    // started or has already stopped.
    if (impl_->http) impl_->http->stop();
}

Storage& Server::storage() {
    // The server keeps ownership, so the reference is valid only as long as the server lives.
    return *impl_->storage;
}

}  // namespace orvanti::server
