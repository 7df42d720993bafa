#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/random.h"
#include "game/core/wallet/credits.h"
#include "game/utilities/clock_time.h"

// The two records the game keeps between launches, typed, with their defaults in one place and
// one codec to and from their stored JSON.
//
// The codec keeps every member name, the stored member order and any member this version does
// not know (a server restore may bring any): a record remembers the object it was read from and
// writes its typed fields back into their places, appending fields that were absent in table
// order. A stored member of the wrong type reads as its default.
namespace game::records {

using Json = nlohmann::ordered_json;

inline constexpr std::string_view kStoreFile = "gamestore.json";
inline constexpr std::string_view kDeviceFile = "devicestore.json";

// Defaults of the fields that have a fixed one.
inline constexpr int64_t kDefaultCredits = 1000;
inline constexpr int64_t kDefaultBet = 5;
inline constexpr int64_t kDefaultLevel = 1;
inline constexpr int64_t kVideoPopupDelaySeconds = 60;  // videoPopupTimer: now + this
inline constexpr int64_t kGiftDelaySeconds = 10800;     // bonusTimer: now + this
inline constexpr int64_t kNoBoost = -1;                 // doubleCredits when never bought

// One score bucket: period key -> net credits, in stored order.
class ScoreBucket {
  public:
    bool contains(std::string_view key) const { return find(key) != nullptr; }
    // The amount under key; zero when absent.
    Credits value(std::string_view key) const;
    void set(std::string_view key, Credits amount);
    // Keeps only key (when present).
    void keepOnly(std::string_view key);
    const std::vector<std::pair<std::string, Credits>>& entries() const { return entries_; }
    bool empty() const { return entries_.empty(); }
    friend bool operator==(const ScoreBucket&, const ScoreBucket&) = default;

  private:
    const Credits* find(std::string_view key) const;
    std::vector<std::pair<std::string, Credits>> entries_;
};

// The player record `storeTable` (gamestore.json).
struct PlayerRecord {
    Credits credits{kDefaultCredits};  // changed only through the wallet
    int64_t timesplayed = 0;           // launches
    Credits betAmount{kDefaultBet};    // the current bet, a rung of the machine's ladder
    std::string username;              // "Player" and a number when absent
    Json avatar = "0";                 // frame name of the avatar: text or number
    int64_t level = kDefaultLevel;
    int64_t videoPopupTimer = 0;  // epoch seconds: earliest rewarded-video offer
    bool soundeffects = true;
    bool notifications = true;
    bool specialeffects = true;
    struct Diamonds {
        double totalDiamonds = 0;  // towards the next level
        int64_t doubleTime = 0;    // epoch seconds: end of the double-diamonds boost
    } diamonds;
    struct Stats {
        int64_t spins = 0;      // spins started, free spins included
        int64_t paidSpins = 0;  // paid spins started: the periodic minigame's count
        int64_t highestRank = 0;
        std::vector<int64_t> rankHistory;
        std::optional<int64_t> currentRank;
    } stats;
    struct Scores {
        ScoreBucket daily;
        ScoreBucket weekly;
        ScoreBucket monthly;
    } scores;
    std::optional<bool> ratedUs;
    std::optional<std::string> emailAddress;
    std::optional<bool> accountRestored;

    // A member the typed fields do not cover (promotedApps, machineConfig, anything a restore
    // brought): nullptr when absent.
    const Json* other(std::string_view key) const;
    void setOther(std::string_view key, Json value);
    void eraseOther(std::string_view key);

    // The object the record was read from: order and unknown members. Written back by toJson.
    Json stored = Json::object();
};

// A round the game has not finished: from a paid spin's bet (or the first spin of a free-spin
// series without one) until its follow-ups are over. A game stopped in between settles it at
// the next start.
struct RoundInPlay {
    int64_t spin = 0;    // the spin count when it was opened
    Credits bet;         // the paid spin's bet; zero for a series that had none
    bool fixed = false;  // the outcome is known: what it owes is paid, the bet is not refunded
    Credits owed;        // won and not credited yet: the spin's win and the free-spin pot
    // The player's balance when this was last written. A stored player record with another
    // balance was written after it, so the round was settled by then.
    Credits credits;
    friend bool operator==(const RoundInPlay&, const RoundInPlay&) = default;
};

// The device record `deviceTable` (devicestore.json).
struct DeviceRecord {
    // The gift promised by the last scheduled notification; nullopt is stored as false.
    std::optional<std::string> giftType;
    int64_t doubleCredits = kNoBoost;        // epoch seconds: end of the double-credits boost
    int64_t bonusTimer = 0;                  // epoch seconds: the timed gift is owed from then
    int64_t freeSpins = 0;                   // free spins still to play; dropped at every start
    int64_t minigameOddsIncrease = 0;        // epoch seconds: end of the minigame-odds boost
    std::string deviceID;                    // the device the records belong to
    std::optional<Json> machineConfigs;      // the "configs" last fetched from the game server
    std::optional<RoundInPlay> roundInPlay;  // absent when no round is under way

    const Json* other(std::string_view key) const;
    void setOther(std::string_view key, Json value);
    void eraseOther(std::string_view key);

    Json stored = Json::object();
};

// What reading a stored record found wrong in it, one line each, naming the field.
struct ReadReport {
    // Known fields of the wrong type ("credits is true, not a number"), read as their defaults:
    // the record is worth a set-aside copy before it is written over. A round in play with a
    // member of the wrong type is dropped, never settled.
    std::vector<std::string> wrongTypes;
    // Fields read with a mend: a text of digits read as its number, a number beyond what the
    // field holds clamped.
    std::vector<std::string> mends;
};

// Reads a stored player record (anything but an object reads as an empty one) and fills every
// missing or wrongly typed field with its default: a stored false of the three settings stays
// false; the user name is generated when absent. A known number field that holds a text of
// digits ("5000") reads as that number; a number beyond what the field holds (credits past
// Credits::kMaxUnits, whole numbers past INT64_MAX) is clamped. Each is told in report.
PlayerRecord readPlayer(const Json& stored, int64_t now, engine::Random& random,
                        ReadReport* report = nullptr);
// The same for the device record; a missing device id takes deviceId.
DeviceRecord readDevice(const Json& stored, int64_t now, std::string_view deviceId,
                        ReadReport* report = nullptr);

// The record as JSON in its stored order, unknown members in their places.
Json toJson(const PlayerRecord& record);
Json toJson(const DeviceRecord& record);

// A fresh player name: "Player" and a whole number from 50000 to 1000000.
std::string generatedUserName(engine::Random& random);

// The keys of the three score buckets: day of the year minus one, that divided by 7, month.
struct ScoreKeys {
    std::string day;
    std::string week;
    std::string month;
};
ScoreKeys scoreKeys(const utility::CalendarTime& time);

// Start-up: the current bucket keys exist (value 0 when new); other keys are left alone.
void ensureScoreBuckets(PlayerRecord& record, const ScoreKeys& keys);

// A bet (negative) or a credited win: adds to the credits and to the current day, week and
// month buckets. A bucket whose current key exists loses its other keys; a new current key
// starts at 0 and the old keys go at the next call.
void addScore(PlayerRecord& record, Credits amount, const ScoreKeys& keys);

// The bet a stored record may keep: the bet itself when it is a rung of the ladder (any rung:
// the max-bet button opens the top one whatever the level), else the rung nearest to it among
// the first `open` ones, the level's cap (the lower one of two equally near). An empty ladder
// keeps the bet.
Credits nearestOpenRung(const std::vector<double>& ladder, int open, Credits bet);

}  // namespace game::records
