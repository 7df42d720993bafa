/*
 * Converts player and device records between JSON and typed structs, and applies the score and bet
 * rules to them. Reading copies the whole stored object into the record and fills the typed fields
 * from it, with a fallback where a member is absent or of the wrong type. Writing starts from that
 * copy and lays the typed fields over it, so members without a typed field survive a round trip.
 * Other code reaches those through other, setOther and eraseOther.
 */
#include "game/utilities/records.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace game::records {

namespace {

// The pointer leads into `table`, so it must not be kept across a change to it. Null means no such
// member or no object at all; a member holding JSON null still gives a pointer.
const Json* find(const Json& table, std::string_view key) {
    if (!table.is_object()) return nullptr;
    const auto it = table.find(key);
    return it == table.end() ? nullptr : &*it;
}

const Json& objectAt(const Json& table, std::string_view key) {
    // One shared empty object stands in for a missing or malformed one, so callers can read
    // through the result without a check and get their fallbacks. Being static, it can be returned
    // by reference.
    static const Json empty = Json::object();
    const Json* value = find(table, key);
    return value && value->is_object() ? *value : empty;
}

int64_t wholeOf(const Json& value, int64_t fallback) {
    if (value.is_number_integer()) return value.get<int64_t>();
    if (value.is_number_unsigned()) {
        const auto u = value.get<uint64_t>();
        return u > static_cast<uint64_t>(INT64_MAX) ? INT64_MAX : static_cast<int64_t>(u);
    }
    if (!value.is_number()) return fallback;
    // Fractions go down, not towards zero: 2.7 gives 2 and -2.5 gives -3. The limit of 9.0e18
    // stays below the int64_t maximum of about 9.22e18, since converting a double beyond the range
    // is undefined.
    const double d = std::floor(value.get<double>());
    if (!std::isfinite(d) || std::fabs(d) > 9.0e18) return fallback;
    return static_cast<int64_t>(d);
}

int64_t readWhole(const Json& table, std::string_view key, int64_t fallback) {
    const Json* value = find(table, key);
    return value ? wholeOf(*value, fallback) : fallback;
}

Credits creditsOf(const Json& value, Credits fallback) {
    if (value.is_number_integer()) return Credits(value.get<int64_t>());
    if (value.is_number_unsigned()) return Credits(value.get<uint64_t>());
    if (value.is_number_float() && std::isfinite(value.get<double>()))
        return Credits::fromDouble(value.get<double>());
    return fallback;
}

Credits readCredits(const Json& table, std::string_view key, Credits fallback) {
    const Json* value = find(table, key);
    return value ? creditsOf(*value, fallback) : fallback;
}

double readNumber(const Json& table, std::string_view key, double fallback) {
    const Json* value = find(table, key);
    if (!value || !value->is_number()) return fallback;
    const double d = value->get<double>();
    return std::isfinite(d) ? d : fallback;
}

// Only a JSON boolean counts; 1 or "true" gives the fallback.
bool readFlag(const Json& table, std::string_view key, bool fallback) {
    const Json* value = find(table, key);
    return value && value->is_boolean() ? value->get<bool>() : fallback;
}

// Keeps "absent" apart from false. A member of the wrong type also reads as absent, and toJson
// then erases it from the written object.
std::optional<bool> readOptionalFlag(const Json& table, std::string_view key) {
    const Json* value = find(table, key);
    if (!value || !value->is_boolean()) return std::nullopt;
    return value->get<bool>();
}

std::optional<std::string> readOptionalText(const Json& table, std::string_view key) {
    const Json* value = find(table, key);
    if (!value || !value->is_string()) return std::nullopt;
    return value->get<std::string>();
}

ScoreBucket readBucket(const Json& scores, std::string_view name) {
    ScoreBucket bucket;
    // A key whose amount cannot be read stays in the bucket with zero credits.
    for (const auto& [key, value] : objectAt(scores, name).items())
        bucket.set(key, creditsOf(value, Credits()));
    return bucket;
}

// A whole number stays a JSON integer, so records hold "1000", never "1000.0".
Json numberJson(double value) {
    // Below 9.0e15 each whole number has an exact double, so the conversion loses nothing: 3.0
    // becomes 3 and 2.5 stays as it is. JSON has no NaN or infinity, so those are written as 0.
    if (std::isfinite(value) && value == std::floor(value) && std::fabs(value) < 9.0e15)
        return static_cast<int64_t>(value);
    return std::isfinite(value) ? Json(value) : Json(0);
}

Json creditsJson(Credits amount) {
    // The division has no remainder here because the amount is whole; other amounts are written as
    // a double.
    if (amount.isWhole()) return amount.units() / Credits::kScale;
    return amount.toDouble();
}

Json bucketJson(const ScoreBucket& bucket) {
    // Built from nothing and not laid over the stored bucket, so keys dropped by keepOnly also
    // vanish from the written record.
    Json out = Json::object();
    for (const auto& [key, amount] : bucket.entries()) out[key] = creditsJson(amount);
    return out;
}

// Writes typed members into a copy of the stored object: a member already there keeps its
// place, a new one goes to the end, so absent fields follow in table order.
class Writer {
  public:
    // Anything other than an object is replaced by an empty one, so put can index it by key.
    explicit Writer(const Json& stored) : out(stored.is_object() ? stored : Json::object()) {}
    void put(std::string_view key, Json value) { out[std::string(key)] = std::move(value); }
    // An empty value must be erased explicitly, since `out` began as the stored object and would
    // otherwise carry the old member along.
    template <typename T, typename Fn>
    void putOptional(std::string_view key, const std::optional<T>& value, Fn toJson) {
        if (value)
            put(key, toJson(*value));
        else
            out.erase(std::string(key));
    }
    Json out;
};

const Json* findOther(const Json& stored, std::string_view key) {
    return find(stored, key);
}

void setOtherIn(Json& stored, std::string_view key, Json value) {
    // Indexing by key needs an object, so a record that was read from something else becomes one
    // here.
    if (!stored.is_object()) stored = Json::object();
    stored[std::string(key)] = std::move(value);
}

void eraseOtherIn(Json& stored, std::string_view key) {
    if (stored.is_object()) stored.erase(std::string(key));
}

}  // namespace

// Absent and zero look the same in this result; find tells them apart.
Credits ScoreBucket::value(std::string_view key) const {
    const Credits* amount = find(key);
    return amount ? *amount : Credits();
}

// The pointer leads into entries_, so a later set or keepOnly can invalidate it.
const Credits* ScoreBucket::find(std::string_view key) const {
    for (const auto& [name, amount] : entries_)
        if (name == key) return &amount;
    return nullptr;
}

// An existing key keeps its position and a new one goes to the end, so a key appears once and the
// written order stays stable.
void ScoreBucket::set(std::string_view key, Credits amount) {
    for (auto& [name, value] : entries_) {
        if (name == key) {
            value = amount;
            return;
        }
    }
    entries_.emplace_back(std::string(key), amount);
}

void ScoreBucket::keepOnly(std::string_view key) {
    std::erase_if(entries_, [key](const auto& entry) { return entry.first != key; });
}

const Json* PlayerRecord::other(std::string_view key) const {
    return findOther(stored, key);
}
// Meant for members without a typed field. Setting "credits" here would not change the record's
// credits, and toJson would write the typed value over it.
void PlayerRecord::setOther(std::string_view key, Json value) {
    setOtherIn(stored, key, std::move(value));
}
void PlayerRecord::eraseOther(std::string_view key) {
    eraseOtherIn(stored, key);
}
const Json* DeviceRecord::other(std::string_view key) const {
    return findOther(stored, key);
}
void DeviceRecord::setOther(std::string_view key, Json value) {
    setOtherIn(stored, key, std::move(value));
}
void DeviceRecord::eraseOther(std::string_view key) {
    eraseOtherIn(stored, key);
}

std::string generatedUserName(engine::Random& random) {
    return "Player" + std::to_string(random.random(50000, 1000000));
}

PlayerRecord readPlayer(const Json& stored, int64_t now, engine::Random& random) {
    PlayerRecord r;
    if (stored.is_object()) r.stored = stored;
    // Reads from the record's own copy, so the references taken below stay valid however the
    // caller's object is used.
    const Json& s = r.stored;
    r.credits = readCredits(s, "credits", Credits(kDefaultCredits));
    r.timesplayed = readWhole(s, "timesplayed", 0);
    r.betAmount = readCredits(s, "betAmount", Credits(kDefaultBet));
    // A random number is drawn only when the name is missing. The new name lasts only if the
    // record is written back; otherwise the next read draws another.
    if (auto name = readOptionalText(s, "username"))
        r.username = std::move(*name);
    else
        r.username = generatedUserName(random);
    if (const Json* avatar = find(s, "avatar");
        avatar && (avatar->is_string() || avatar->is_number()))
        r.avatar = *avatar;
    r.level = readWhole(s, "level", kDefaultLevel);
    // The default depends on `now`, so a missing timer starts counting from the moment of reading.
    r.videoPopupTimer = readWhole(s, "videoPopupTimer", now + kVideoPopupDelaySeconds);
    r.soundeffects = readFlag(s, "soundeffects", true);
    r.notifications = readFlag(s, "notifications", true);
    r.specialeffects = readFlag(s, "specialeffects", true);

    const Json& diamonds = objectAt(s, "diamonds");
    r.diamonds.totalDiamonds = readNumber(diamonds, "totalDiamonds", 0);
    r.diamonds.doubleTime = readWhole(diamonds, "doubleTime", 0);

    const Json& stats = objectAt(s, "stats");
    r.stats.spins = readWhole(stats, "spins", 0);
    r.stats.paidSpins = readWhole(stats, "paidSpins", 0);
    r.stats.highestRank = readWhole(stats, "highestRank", 0);
    // Entries that are not numbers are skipped, not zeroed: [3, "x", 5] reads as 3, 5.
    if (const Json* history = find(stats, "rankHistory"); history && history->is_array())
        for (const Json& rank : *history)
            if (rank.is_number()) r.stats.rankHistory.push_back(wholeOf(rank, 0));
    if (const Json* rank = find(stats, "currentRank"); rank && rank->is_number())
        r.stats.currentRank = wholeOf(*rank, 0);

    const Json& scores = objectAt(s, "scores");
    r.scores.daily = readBucket(scores, "daily");
    r.scores.weekly = readBucket(scores, "weekly");
    r.scores.monthly = readBucket(scores, "monthly");

    r.ratedUs = readOptionalFlag(s, "ratedUs");
    r.emailAddress = readOptionalText(s, "emailAddress");
    r.accountRestored = readOptionalFlag(s, "accountRestored");
    return r;
}

DeviceRecord readDevice(const Json& stored, int64_t now, std::string_view deviceId) {
    DeviceRecord r;
    if (stored.is_object()) r.stored = stored;
    const Json& s = r.stored;
    r.giftType = readOptionalText(s, "giftType");  // false, or anything not a text: no gift
    r.doubleCredits = readWhole(s, "doubleCredits", kNoBoost);
    r.bonusTimer = readWhole(s, "bonusTimer", now + kGiftDelaySeconds);
    r.freeSpins = readWhole(s, "freeSpins", 0);
    r.minigameOddsIncrease = readWhole(s, "minigameOddsIncrease", 0);
    r.deviceID = readOptionalText(s, "deviceID").value_or(std::string(deviceId));
    // Kept as raw JSON of whatever type it has and written back unchanged unless other code
    // replaces it.
    if (const Json* configs = find(s, "machineConfigs")) r.machineConfigs = *configs;
    if (const Json* round = find(s, "roundInPlay"); round && round->is_object()) {
        // Starts from the struct's own defaults, and each member that cannot be read keeps its
        // default. A `roundInPlay` that is not an object counts as no round.
        RoundInPlay p;
        p.spin = readWhole(*round, "spin", p.spin);
        p.bet = readCredits(*round, "bet", p.bet);
        p.fixed = readFlag(*round, "fixed", p.fixed);
        p.owed = readCredits(*round, "owed", p.owed);
        p.credits = readCredits(*round, "credits", p.credits);
        r.roundInPlay = p;
    }
    return r;
}

// Each nested object gets its own Writer over its stored counterpart, so unknown members inside
// "diamonds", "stats" or "scores" survive as they do at the top level.
Json toJson(const PlayerRecord& r) {
    Writer w(r.stored);
    w.put("credits", creditsJson(r.credits));
    w.put("timesplayed", r.timesplayed);
    w.put("betAmount", creditsJson(r.betAmount));
    w.put("username", r.username);
    w.put("avatar", r.avatar);
    w.put("level", r.level);
    w.put("videoPopupTimer", r.videoPopupTimer);
    w.put("soundeffects", r.soundeffects);
    w.put("notifications", r.notifications);
    w.put("specialeffects", r.specialeffects);

    Writer diamonds(objectAt(r.stored, "diamonds"));
    diamonds.put("totalDiamonds", numberJson(r.diamonds.totalDiamonds));
    diamonds.put("doubleTime", r.diamonds.doubleTime);
    w.put("diamonds", std::move(diamonds.out));

    Writer stats(objectAt(r.stored, "stats"));
    stats.put("spins", r.stats.spins);
    // Written once it counts something, so a record of an older version reads and writes back
    // as it was until its first paid spin.
    if (r.stats.paidSpins != 0 || find(objectAt(r.stored, "stats"), "paidSpins"))
        stats.put("paidSpins", r.stats.paidSpins);
    stats.put("highestRank", r.stats.highestRank);
    stats.put("rankHistory", r.stats.rankHistory);
    stats.putOptional("currentRank", r.stats.currentRank, [](int64_t v) { return Json(v); });
    w.put("stats", std::move(stats.out));

    Writer scores(objectAt(r.stored, "scores"));
    // Each of the three buckets is replaced whole, while other members of "scores" stay.
    scores.put("daily", bucketJson(r.scores.daily));
    scores.put("weekly", bucketJson(r.scores.weekly));
    scores.put("monthly", bucketJson(r.scores.monthly));
    w.put("scores", std::move(scores.out));

    w.putOptional("ratedUs", r.ratedUs, [](bool v) { return Json(v); });
    w.putOptional("emailAddress", r.emailAddress, [](const std::string& v) { return Json(v); });
    w.putOptional("accountRestored", r.accountRestored, [](bool v) { return Json(v); });
    // A member of a local is not moved implicitly on return, so without std::move the whole JSON
    // tree would be copied.
    return std::move(w.out);
}

Json toJson(const DeviceRecord& r) {
    Writer w(r.stored);
    // No gift is written as false instead of being erased; readDevice turns false back into an
    // empty value.
    w.put("giftType", r.giftType ? Json(*r.giftType) : Json(false));
    w.put("doubleCredits", r.doubleCredits);
    w.put("bonusTimer", r.bonusTimer);
    w.put("freeSpins", r.freeSpins);
    w.put("minigameOddsIncrease", r.minigameOddsIncrease);
    w.put("deviceID", r.deviceID);
    w.putOptional("machineConfigs", r.machineConfigs, [](const Json& v) { return v; });
    // With no round in play the member is erased, so a finished round is not found again at the
    // next read.
    w.putOptional("roundInPlay", r.roundInPlay, [&r](const RoundInPlay& p) {
        Writer round(objectAt(r.stored, "roundInPlay"));
        round.put("spin", p.spin);
        round.put("bet", creditsJson(p.bet));
        round.put("fixed", p.fixed);
        round.put("owed", creditsJson(p.owed));
        round.put("credits", creditsJson(p.credits));
        return std::move(round.out);
    });
    return std::move(w.out);
}

ScoreKeys scoreKeys(const utility::CalendarTime& time) {
    // Weeks are blocks of seven days counted from the start of the year, not calendar weeks:
    // yearDay 45 gives day "44" and week "6", since 44 / 7 is 6 in whole numbers.
    const int day = time.yearDay - 1;
    return {std::to_string(day), std::to_string(day / 7), std::to_string(time.month)};
}

namespace {

// Both pointers lead into objects of the caller, so a pair must not outlive the record or the keys
// it was made from.
struct BucketKey {
    ScoreBucket* bucket;
    const std::string* key;
};

std::array<BucketKey, 3> bucketKeys(PlayerRecord& r, const ScoreKeys& keys) {
    return {BucketKey{&r.scores.daily, &keys.day}, BucketKey{&r.scores.weekly, &keys.week},
            BucketKey{&r.scores.monthly, &keys.month}};
}

}  // namespace

void ensureScoreBuckets(PlayerRecord& record, const ScoreKeys& keys) {
    // Only missing keys are added, with zero; existing amounts and the keys of earlier periods
    // stay untouched.
    for (const auto& [bucket, key] : bucketKeys(record, keys))
        if (!bucket->contains(*key)) bucket->set(*key, Credits());
}

void addScore(PlayerRecord& record, Credits amount, const ScoreKeys& keys) {
    record.credits += amount;
    for (const auto& [bucket, key] : bucketKeys(record, keys)) {
        // Earlier periods are dropped once the current key exists. With daily {"43": 500}, adding
        // 100 on day 44 gives {"43": 500, "44": 100}, and adding 50 more leaves {"44": 150}. If
        // ensureScoreBuckets has already made the key, the first score drops the old ones.
        if (bucket->contains(*key))
            bucket->keepOnly(*key);
        else
            bucket->set(*key, Credits());
        bucket->set(*key, bucket->value(*key) + amount);
    }
}

Credits nearestOpenRung(const std::vector<double>& ladder, int open, Credits bet) {
    if (ladder.empty()) return bet;
    // A bet equal to any rung is kept, even one beyond the open ones: with the ladder 100, 200,
    // 500 and 2 open, a bet of 500 stays 500.
    for (const double value : ladder)
        if (Credits::fromDouble(value) == bet) return bet;
    // At least one rung counts as open, so open = 0 leads to the first. The empty ladder was
    // handled above because std::clamp needs its lower bound not to exceed the upper.
    const int rungs = std::clamp(open, 1, static_cast<int>(ladder.size()));
    Credits best = Credits::fromDouble(ladder[0]);
    for (int i = 0; i < rungs; ++i) {
        const Credits rung = Credits::fromDouble(ladder[static_cast<size_t>(i)]);
        const auto distance = [bet](Credits c) {
            const int64_t d = c.units() - bet.units();
            return d < 0 ? -d : d;
        };
        // On a tie the lower rung wins. With the ladder 100, 200, 500 and 2 open, a bet of 150 is
        // 50 from both and becomes 100; a bet of 400 becomes 200, as 500 is nearer but not open.
        if (distance(rung) < distance(best) || (distance(rung) == distance(best) && rung < best))
            best = rung;
    }
    return best;
}

}  // namespace game::records
