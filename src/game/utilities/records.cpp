/*
 * Turns the stored JSON of the player and device records into typed structs and back, and keeps
 * the score buckets and the bet within their rules. On the way in, readPlayer and readDevice copy
 * the stored object into the record, then a Reader pulls each typed field out of that copy, falls
 * back to a default where needed and adds a line to the optional report. On the way out, toJson
 * starts a Writer from the same copy and lays the typed fields over it, so members the structs do
 * not know survive the round trip. The typed field therefore wins over whatever the copy holds
 * under its name. The score functions work on a record already in memory and take their period
 * keys from scoreKeys.
 */
#include "game/utilities/records.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <climits>
#include <cmath>

namespace game::records {

namespace {

// Gives a pointer into table, not a copy, so it lasts only as long as table is neither changed nor
// destroyed. Anything but an object has no members and gives nullptr, so callers need not test the
// type first.
const Json* find(const Json& table, std::string_view key) {
    if (!table.is_object()) return nullptr;
    const auto it = table.find(key);
    return it == table.end() ? nullptr : &*it;
}

// Returns a reference in every case, which is why the fallback is a static object: a local one
// would be gone before the caller could read it. An absent member and one of another type both
// give the empty object.
const Json& objectAt(const Json& table, std::string_view key) {
    static const Json empty = Json::object();
    const Json* value = find(table, key);
    return value && value->is_object() ? *value : empty;
}

// What a stored value is, for the messages.
std::string kindOf(const Json& value) {
    // The order leaves numbers for last, as the fall-through. Texts and numbers are dumped as
    // JSON, so a text shows its quotes and "5000" can be told from 5000 in a message.
    if (value.is_null()) return "null";
    if (value.is_boolean()) return value.get<bool>() ? "true" : "false";
    if (value.is_string()) return "the text " + value.dump();
    if (value.is_array()) return "a list";
    if (value.is_object()) return "an object";
    return "the number " + value.dump();
}

// A text of digits, with an optional sign and decimal part ("5000", "-25", "12.5"): its whole
// part and its thousandths, and whether the whole part ran past what an int64 holds.
struct DigitText {
    bool negative = false;
    uint64_t whole = 0;
    int64_t thousandths = 0;
    bool overflow = false;
};

// Accepts the whole text or nothing: an optional sign, at least one digit, then optionally a point
// with at least one digit after it. So "", "+", ".5", "5.", " 5" and "1e3" all give nullopt, and
// the caller treats the value as a wrong type. The sign is kept apart from the digits because
// callers round negative values differently.
std::optional<DigitText> digitText(const Json& value) {
    if (!value.is_string()) return std::nullopt;
    const std::string& text = value.get_ref<const std::string&>();
    DigitText out;
    size_t at = 0;
    if (at < text.size() && (text[at] == '-' || text[at] == '+')) out.negative = text[at++] == '-';
    const size_t digitsFrom = at;
    // The cast matters: std::isdigit is undefined for a negative char, which a byte of non-ASCII
    // text can be.
    for (; at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])); ++at) {
        const uint64_t digit = static_cast<uint64_t>(text[at] - '0');
        // Tests before multiplying, since unsigned arithmetic would wrap silently. After an
        // overflow the loop still runs on, so that trailing junk is found and the text refused;
        // whole has no meaning from then on and callers must look at overflow first.
        if (out.whole > (UINT64_MAX - digit) / 10)
            out.overflow = true;
        else
            out.whole = out.whole * 10 + digit;
    }
    if (at == digitsFrom) return std::nullopt;
    if (at < text.size() && text[at] == '.') {
        ++at;
        const size_t fractionFrom = at;
        // Each digit weighs a tenth of the one before, and after three digits scale reaches 0, so
        // further digits are checked but add nothing. "12.3456" gives 300 + 40 + 5 = 345
        // thousandths, cut off rather than rounded.
        int64_t scale = 100;
        for (; at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])); ++at) {
            out.thousandths += (text[at] - '0') * scale;
            scale /= 10;
        }
        if (at == fractionFrom) return std::nullopt;
    }
    if (at != text.size()) return std::nullopt;
    // The loop guards the uint64 range, this the int64 one. With it, whole can be cast to int64_t
    // without wrapping whenever overflow is false.
    if (out.whole > static_cast<uint64_t>(INT64_MAX)) out.overflow = true;
    return out;
}

// Reads the known fields of one stored object, telling the report what was wrong.
class Reader {
  public:
    // Keeps a reference to table, so the JSON must outlive the Reader and stay unchanged while it
    // reads. The path is put before each key in messages; it is empty at the top level and ends in
    // a dot below it, as in "stats.spins".
    Reader(const Json& table, std::string path, ReadReport* report)
        : table_(table.is_object() ? table : empty()), path_(std::move(path)), report_(report) {}

    // A nested object; a wrongly typed one reads as empty.
    Reader object(std::string_view key) const {
        // An absent member is no error and is not reported. Either way the caller gets a usable
        // Reader, whose fields then all come out as their defaults, so nested reads need no checks
        // of their own.
        const Json* value = find(key);
        if (value && !value->is_object()) wrongType(key, *value, "an object");
        return Reader(value && value->is_object() ? *value : empty(), name(key) + ".", report_);
    }
    const Json* find(std::string_view key) const {
        const auto it = table_.find(key);
        return it == table_.end() ? nullptr : &*it;
    }
    const Json& table() const { return table_; }

    int64_t whole(std::string_view key, int64_t fallback) const {
        const Json* value = find(key);
        return value ? wholeOf(key, *value, fallback) : fallback;
    }
    // Split from whole so that values without a key of their own, such as the items of
    // rankHistory, go through the same conversion; key then serves only for the messages.
    // Fractions are rounded down in each form: 2.9 reads as 2 and -2.5 as -3.
    int64_t wholeOf(std::string_view key, const Json& value, int64_t fallback) const {
        // Unsigned first: nlohmann counts a number past INT64_MAX as an integer too, and reads
        // it as an int64 wrapped round to a huge negative one.
        if (value.is_number_unsigned()) {
            const auto u = value.get<uint64_t>();
            if (u <= static_cast<uint64_t>(INT64_MAX)) return static_cast<int64_t>(u);
            clamped(key, value, std::to_string(INT64_MAX));
            return INT64_MAX;
        }
        if (value.is_number_integer()) return value.get<int64_t>();
        if (value.is_number_float()) {
            const double d = std::floor(value.get<double>());
            // Must come before the range test: each comparison with NaN is false, so NaN would
            // otherwise reach the cast, which is undefined for it. Infinities do go through the
            // range test and are clamped.
            if (std::isnan(d)) return fallback;
            // 2^63 and beyond do not fit; the largest double below it does.
            if (d >= 9223372036854775807.0 || d < -9223372036854775807.0) {
                const int64_t limit = d > 0 ? INT64_MAX : INT64_MIN;
                clamped(key, value, std::to_string(limit));
                return limit;
            }
            return static_cast<int64_t>(d);
        }
        if (auto digits = digitText(value)) {
            int64_t n = digits->overflow ? INT64_MAX : static_cast<int64_t>(digits->whole);
            // Rounds down like the floor above: "-12.5" has whole 12 and 500 thousandths and gives
            // -12 - 1 = -13. Even an overflowed negative text stays in range, because -INT64_MAX -
            // 1 is INT64_MIN.
            if (digits->negative) n = -n - (digits->thousandths > 0 ? 1 : 0);
            mended(key, value, std::to_string(n), digits->overflow);
            return n;
        }
        wrongType(key, value, "a whole number");
        return fallback;
    }

    Credits credits(std::string_view key, Credits fallback) const {
        const Json* value = find(key);
        return value ? creditsOf(key, *value, fallback) : fallback;
    }
    // The credits counterpart of wholeOf, also used for each entry of a score bucket. Unlike
    // wholeOf it keeps fractions, so a bet of 2.5 is not rounded to a whole credit.
    Credits creditsOf(std::string_view key, const Json& value, Credits fallback) const {
        const auto beyond = [&](Credits c) {
            clamped(key, value, c.text());
            return c;
        };
        // The limit is compared in whole credits, by dividing the maximum by the scale.
        // Multiplying the stored value instead could overflow before the comparison was made.
        const Credits most = Credits::fromUnits(Credits::kMaxUnits);
        if (value.is_number_unsigned()) {  // before is_number_integer, as above
            const auto u = value.get<uint64_t>();
            return u > static_cast<uint64_t>(most.units() / Credits::kScale) ? beyond(most)
                                                                             : Credits(u);
        }
        if (value.is_number_integer()) {
            const Credits c(value.get<int64_t>());
            const int64_t v = value.get<int64_t>();
            // The same c is returned on both branches; the test decides whether the report hears
            // of it. The float branch below works the same way.
            return v > most.units() / Credits::kScale || v < -most.units() / Credits::kScale
                       ? beyond(c)
                       : c;
        }
        if (value.is_number_float()) {
            const double d = value.get<double>();
            if (std::isnan(d)) return fallback;
            const Credits c = Credits::fromDouble(d);
            return std::fabs(d) > most.toDouble() ? beyond(c) : c;
        }
        if (auto digits = digitText(value)) {
            const int64_t limit = Credits::kMaxUnits / Credits::kScale;
            // Has to be settled before the multiplication below, which could overflow int64 for a
            // large whole part. The thousandths are added directly as units, so this relies on a
            // unit being a thousandth of a credit.
            const bool over = digits->overflow || digits->whole > static_cast<uint64_t>(limit);
            Credits c =
                over ? most
                     : Credits::fromUnits(static_cast<int64_t>(digits->whole) * Credits::kScale +
                                          digits->thousandths);
            // The sign goes on last, over whole part and fraction together: "-12.5" becomes minus
            // twelve and a half, not -13 as in wholeOf.
            if (digits->negative) c = -c;
            mended(key, value, c.text(), over);
            return c;
        }
        wrongType(key, value, "a number");
        return fallback;
    }

    double number(std::string_view key, double fallback) const {
        const Json* value = find(key);
        if (!value) return fallback;
        if (value->is_number()) {
            const double d = value->get<double>();
            // A number that is not finite falls back without a line in the report, since its type
            // was right.
            return std::isfinite(d) ? d : fallback;
        }
        if (auto digits = digitText(*value)) {
            const double d = (static_cast<double>(digits->whole) +
                              static_cast<double>(digits->thousandths) / 1000) *
                             (digits->negative ? -1 : 1);
            mended(key, *value, Json(d).dump(), false);
            return d;
        }
        wrongType(key, *value, "a number");
        return fallback;
    }

    // A wrong type is reported by optionalFlag and then reads as the fallback, so a stored 0 or
    // "false" does not switch a setting off. A stored false is a real value and is kept.
    bool flag(std::string_view key, bool fallback) const {
        return optionalFlag(key).value_or(fallback);
    }
    std::optional<bool> optionalFlag(std::string_view key) const {
        const Json* value = find(key);
        if (!value) return std::nullopt;
        if (value->is_boolean()) return value->get<bool>();
        wrongType(key, *value, "true or false");
        return std::nullopt;
    }
    std::optional<std::string> optionalText(std::string_view key) const {
        const Json* value = find(key);
        if (!value) return std::nullopt;
        if (value->is_string()) return value->get<std::string>();
        wrongType(key, *value, "a text");
        return std::nullopt;
    }

    // Keeps the stored order of the keys. An entry of the wrong type is reported under its full
    // name, such as "scores.daily.44", and stays in the bucket with zero credits, so its key still
    // counts as present.
    ScoreBucket bucket(std::string_view name) const {
        ScoreBucket bucket;
        const Reader entries = object(name);
        for (const auto& [key, value] : entries.table().items())
            bucket.set(key, entries.creditsOf(key, value, Credits()));
        return bucket;
    }

    // Public because readPlayer and readDevice test some members themselves, those that allow more
    // than one type, and report through here. It only records; choosing the default is up to the
    // caller.
    void wrongType(std::string_view key, const Json& value, std::string_view wanted) const {
        if (report_)
            report_->wrongTypes.push_back(name(key) + " is " + kindOf(value) + ", not " +
                                          std::string(wanted));
    }

  private:
    static const Json& empty() {
        static const Json object = Json::object();
        return object;
    }
    std::string name(std::string_view key) const { return path_ + std::string(key); }
    void clamped(std::string_view key, const Json& value, const std::string& to) const {
        if (report_)
            report_->mends.push_back(name(key) + " is " + kindOf(value) +
                                     ", more than it can hold; read as " + to);
    }
    void mended(std::string_view key, const Json& value, const std::string& to, bool over) const {
        if (!report_) return;
        report_->mends.push_back(name(key) + " is " + kindOf(value) + "; read as " + to +
                                 (over ? ", the most it can hold" : ""));
    }

    // A reference, not a copy: nested Readers point into the same JSON tree or at the static empty
    // object.
    const Json& table_;
    std::string path_;
    ReadReport* report_;
};

// A whole number stays a JSON integer, so records hold "1000", never "1000.0".
Json numberJson(double value) {
    if (std::isfinite(value) && value == std::floor(value) && std::fabs(value) < 9.0e15)
        return static_cast<int64_t>(value);
    return std::isfinite(value) ? Json(value) : Json(0);
}

// Writes whole amounts as integers, the rest as doubles; creditsOf reads both forms back.
Json creditsJson(Credits amount) {
    if (amount.isWhole()) return amount.units() / Credits::kScale;
    return amount.toDouble();
}

// Built afresh from the entries rather than over the stored object, so keys dropped by keepOnly
// really leave the file. The stats and diamonds objects are laid over their stored form instead.
Json bucketJson(const ScoreBucket& bucket) {
    Json out = Json::object();
    for (const auto& [key, amount] : bucket.entries()) out[key] = creditsJson(amount);
    return out;
}

// Writes typed members into a copy of the stored object: a member already there keeps its
// place, a new one goes to the end, so absent fields follow in table order.
class Writer {
  public:
    explicit Writer(const Json& stored) : out(stored.is_object() ? stored : Json::object()) {}
    void put(std::string_view key, Json value) { out[std::string(key)] = std::move(value); }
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
    // Indexing by key throws on JSON that is neither an object nor null, so anything else is
    // replaced by an empty object first.
    if (!stored.is_object()) stored = Json::object();
    stored[std::string(key)] = std::move(value);
}

void eraseOtherIn(Json& stored, std::string_view key) {
    if (stored.is_object()) stored.erase(std::string(key));
}

}  // namespace

Credits ScoreBucket::value(std::string_view key) const {
    const Credits* amount = find(key);
    return amount ? *amount : Credits();
}

// The pointer leads into the entries vector and is void after the next set or keepOnly. The search
// is linear, which keeps the entries in stored order without a second index.
const Credits* ScoreBucket::find(std::string_view key) const {
    for (const auto& [name, amount] : entries_)
        if (name == key) return &amount;
    return nullptr;
}

// Overwrites in place when the key exists, so a key never appears twice and keeps its position; a
// new key goes to the end.
void ScoreBucket::set(std::string_view key, Credits amount) {
    for (auto& [name, value] : entries_) {
        if (name == key) {
            value = amount;
            return;
        }
    }
    entries_.emplace_back(std::string(key), amount);
}

// An absent key empties the bucket, so addScore checks contains first. The key must not view the
// name of an entry in this bucket, because removing entries moves the others.
void ScoreBucket::keepOnly(std::string_view key) {
    std::erase_if(entries_, [key](const auto& entry) { return entry.first != key; });
}

// Looks in the stored copy, not in the typed fields, so for a name such as "credits" it gives the
// value as it was read, not the current one. The pointer holds until setOther or eraseOther
// changes the copy.
const Json* PlayerRecord::other(std::string_view key) const {
    return findOther(stored, key);
}
// Meant for names without a typed field: toJson writes the typed fields over the copy, so a value
// set here as "credits" would be lost.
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

PlayerRecord readPlayer(const Json& stored, int64_t now, engine::Random& random,
                        ReadReport* report) {
    PlayerRecord r;
    // The copy is made before the Reader is built, because the Reader refers to r.stored and the
    // record must not depend on the caller's JSON afterwards. Other kinds of JSON leave the empty
    // object, and all fields then take their defaults.
    if (stored.is_object()) r.stored = stored;
    const Reader s(r.stored, "", report);
    r.credits = s.credits("credits", Credits(kDefaultCredits));
    r.timesplayed = s.whole("timesplayed", 0);
    r.betAmount = s.credits("betAmount", Credits(kDefaultBet));
    // The random generator is drawn from only when no text is stored, whether the name is absent
    // or of the wrong type.
    if (auto name = s.optionalText("username"))
        r.username = std::move(*name);
    else
        r.username = generatedUserName(random);
    // Kept as JSON so that a number is written back as a number and a text as a text. Other types
    // leave the default set in the struct.
    if (const Json* avatar = s.find("avatar")) {
        if (avatar->is_string() || avatar->is_number())
            r.avatar = *avatar;
        else
            s.wrongType("avatar", *avatar, "a text or a number");
    }
    r.level = s.whole("level", kDefaultLevel);
    r.videoPopupTimer = s.whole("videoPopupTimer", now + kVideoPopupDelaySeconds);
    r.soundeffects = s.flag("soundeffects", true);
    r.notifications = s.flag("notifications", true);
    r.specialeffects = s.flag("specialeffects", true);

    const Reader diamonds = s.object("diamonds");
    r.diamonds.totalDiamonds = diamonds.number("totalDiamonds", 0);
    r.diamonds.doubleTime = diamonds.whole("doubleTime", 0);

    const Reader stats = s.object("stats");
    r.stats.spins = stats.whole("spins", 0);
    r.stats.paidSpins = stats.whole("paidSpins", 0);
    r.stats.highestRank = stats.whole("highestRank", 0);
    if (const Json* history = stats.find("rankHistory")) {
        if (history->is_array()) {
            for (const Json& rank : *history) {
                // Items that are not numbers are reported and left out, so the list gets shorter
                // rather than gaining a made-up 0. A text of digits is not accepted here, unlike
                // in the plain number fields.
                if (rank.is_number())
                    r.stats.rankHistory.push_back(stats.wholeOf("rankHistory", rank, 0));
                else
                    stats.wrongType("rankHistory", rank, "a list of numbers");
            }
        } else {
            stats.wrongType("rankHistory", *history, "a list");
        }
    }
    if (const Json* rank = stats.find("currentRank")) {
        // The type is tested before wholeOf is called, since its fallback of 0 would turn an
        // unreadable rank into a present rank of 0. This way the optional stays empty.
        if (rank->is_number() || digitText(*rank))
            r.stats.currentRank = stats.wholeOf("currentRank", *rank, 0);
        else
            stats.wrongType("currentRank", *rank, "a number");
    }

    const Reader scores = s.object("scores");
    r.scores.daily = scores.bucket("daily");
    r.scores.weekly = scores.bucket("weekly");
    r.scores.monthly = scores.bucket("monthly");

    r.ratedUs = s.optionalFlag("ratedUs");
    r.emailAddress = s.optionalText("emailAddress");
    r.accountRestored = s.optionalFlag("accountRestored");
    return r;
}

DeviceRecord readDevice(const Json& stored, int64_t now, std::string_view deviceId,
                        ReadReport* report) {
    DeviceRecord r;
    if (stored.is_object()) r.stored = stored;
    const Reader s(r.stored, "", report);
    if (const Json* gift = s.find("giftType")) {
        if (gift->is_string())
            r.giftType = gift->get<std::string>();
        else if (!(gift->is_boolean() && !gift->get<bool>()))
            s.wrongType("giftType", *gift, "false or a text");
    }
    r.doubleCredits = s.whole("doubleCredits", kNoBoost);
    r.bonusTimer = s.whole("bonusTimer", now + kGiftDelaySeconds);
    r.freeSpins = s.whole("freeSpins", 0);
    r.minigameOddsIncrease = s.whole("minigameOddsIncrease", 0);
    r.deviceID = s.optionalText("deviceID").value_or(std::string(deviceId));
    // Taken over whatever its type, with no check and no report, so users of machineConfigs must
    // test its shape themselves.
    if (const Json* configs = s.find("machineConfigs")) r.machineConfigs = *configs;
    if (const Json* entry = s.find("roundInPlay")) {
        // A round with a member of the wrong type cannot say what it owes: it is dropped (and
        // the record set aside by its reader), never settled on a guess.
        if (!entry->is_object()) {
            s.wrongType("roundInPlay", *entry, "an object");
        } else {
            // A report of its own shows whether this round had a wrong type, which the caller's
            // report could not: it may be null or already hold lines about other fields. The lines
            // are moved across afterwards, so nothing is lost.
            ReadReport local;
            const Reader round(*entry, "roundInPlay.", &local);
            RoundInPlay p;
            p.spin = round.whole("spin", p.spin);
            p.bet = round.credits("bet", p.bet);
            p.fixed = round.flag("fixed", p.fixed);
            p.owed = round.credits("owed", p.owed);
            p.credits = round.credits("credits", p.credits);
            // Mends do not count against the round: an owed of "250" is read as 250 and the round
            // kept, while an owed of true drops it entirely. Absent members keep the defaults of
            // RoundInPlay. A dropped round is also erased from the JSON by the next toJson.
            if (local.wrongTypes.empty()) r.roundInPlay = p;
            if (report) {
                for (auto& line : local.wrongTypes) report->wrongTypes.push_back(std::move(line));
                for (auto& line : local.mends) report->mends.push_back(std::move(line));
            }
        }
    }
    return r;
}

// Each nested object gets its own Writer, started from its stored form, and is then put back under
// its old name. That keeps unknown members and their order inside diamonds, stats and scores too.
// The record itself is not changed, so stored still shows what was read.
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
    scores.put("daily", bucketJson(r.scores.daily));
    scores.put("weekly", bucketJson(r.scores.weekly));
    scores.put("monthly", bucketJson(r.scores.monthly));
    w.put("scores", std::move(scores.out));

    w.putOptional("ratedUs", r.ratedUs, [](bool v) { return Json(v); });
    w.putOptional("emailAddress", r.emailAddress, [](const std::string& v) { return Json(v); });
    w.putOptional("accountRestored", r.accountRestored, [](bool v) { return Json(v); });
    // The explicit move is needed because out is a member of a local, not a local itself, and
    // would otherwise be copied.
    return std::move(w.out);
}

Json toJson(const DeviceRecord& r) {
    Writer w(r.stored);
    // Always writes the member, with false for no gift, which readDevice turns back into an empty
    // optional.
    w.put("giftType", r.giftType ? Json(*r.giftType) : Json(false));
    w.put("doubleCredits", r.doubleCredits);
    w.put("bonusTimer", r.bonusTimer);
    w.put("freeSpins", r.freeSpins);
    w.put("minigameOddsIncrease", r.minigameOddsIncrease);
    w.put("deviceID", r.deviceID);
    w.putOptional("machineConfigs", r.machineConfigs, [](const Json& v) { return v; });
    // The record is captured so the round can be laid over its stored form, unknown members
    // included. With no round under way the member is erased.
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

// Integer division groups the days in sevens from the first day of the year, whatever the weekday.
// With yearDay 45 the day key is "44" and the week key 44 / 7 = "6".
ScoreKeys scoreKeys(const utility::CalendarTime& time) {
    const int day = time.yearDay - 1;
    return {std::to_string(day), std::to_string(day / 7), std::to_string(time.month)};
}

namespace {

struct BucketKey {
    ScoreBucket* bucket;
    const std::string* key;
};

// Pairs each bucket with its current key so both score functions treat the three periods alike.
// The result holds bare pointers into the record and the keys and must not outlive either.
std::array<BucketKey, 3> bucketKeys(PlayerRecord& r, const ScoreKeys& keys) {
    return {BucketKey{&r.scores.daily, &keys.day}, BucketKey{&r.scores.weekly, &keys.week},
            BucketKey{&r.scores.monthly, &keys.month}};
}

}  // namespace

// Can be called repeatedly, since an existing amount is left as it is. Once it has added a new
// period's key, the next addScore finds that key and drops the old ones at once.
void ensureScoreBuckets(PlayerRecord& record, const ScoreKeys& keys) {
    for (const auto& [bucket, key] : bucketKeys(record, keys))
        if (!bucket->contains(*key)) bucket->set(*key, Credits());
}

// Takes two calls to change periods when the key is new. With daily at {"44": 10}, key "45" and
// amount -5, the key is added at 0 and the bucket becomes {"44": 10, "45": -5}. A following win of
// 20 finds "45", removes "44" and leaves {"45": 15}.
void addScore(PlayerRecord& record, Credits amount, const ScoreKeys& keys) {
    record.credits += amount;
    for (const auto& [bucket, key] : bucketKeys(record, keys)) {
        if (bucket->contains(*key))
            bucket->keepOnly(*key);
        else
            bucket->set(*key, Credits());
        bucket->set(*key, bucket->value(*key) + amount);
    }
}

Credits nearestOpenRung(const std::vector<double>& ladder, int open, Credits bet) {
    // Must come first: std::clamp is undefined when its upper bound is below its lower one, and
    // ladder[0] needs an element.
    if (ladder.empty()) return bet;
    for (const double value : ladder)
        if (Credits::fromDouble(value) == bet) return bet;
    // At least one rung is open and never more than the ladder has, so an open of 0 or below still
    // gives the first rung.
    const int rungs = std::clamp(open, 1, static_cast<int>(ladder.size()));
    Credits best = Credits::fromDouble(ladder[0]);
    for (int i = 0; i < rungs; ++i) {
        const Credits rung = Credits::fromDouble(ladder[static_cast<size_t>(i)]);
        const auto distance = [bet](Credits c) {
            const int64_t d = c.units() - bet.units();
            return d < 0 ? -d : d;
        };
        // Distances are whole units, so ties are exact. With the ladder 5, 10, 20, 50 and two
        // rungs open, a bet of 30 gives 10, as 20 is not open; a bet of 7.5 is equally far from 5
        // and 10 and gives 5. The explicit tie test makes the lower rung win even if the ladder is
        // not sorted.
        if (distance(rung) < distance(best) || (distance(rung) == distance(best) && rung < best))
            best = rung;
    }
    return best;
}

}  // namespace game::records
