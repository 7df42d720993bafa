/*
 * Checks the way of the player and device records from typed structs through JSON to files and
 * back. readPlayer and readDevice fill gaps with defaults and keep members they do not know,
 * toJson turns a record back into JSON, and loadsave stores it as Base64, while the utility
 * functions write plain JSON. Further tests cover the score buckets, unreadable files that are set
 * aside, limits on JSON from outside, and saves that were cut short. The files lie in the
 * fixture's dir, so tests can write damaged content there and compare the raw bytes afterwards.
 */
#include "game/utilities/records.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <fstream>
#include <regex>

#include "engine/files/base64.h"
#include "engine/files/files.h"
#include "game/utilities/json_files.h"
#include "game/utilities/loadsave.h"
#include "game/utilities/scores.h"
#include "temp_documents.h"

namespace game {
namespace {

using records::Json;

class Records : public testing::TempDocuments {
  protected:
    // Writes the bytes as given, past the save code. The stream is a temporary, so the file is
    // closed before the function returns.
    void writeRaw(std::string_view name, std::string_view content) {
        std::ofstream(dir / std::string(name), std::ios::binary) << content;
    }
    // A missing file reads as an empty text, so a test that cares about the difference checks for
    // the file itself.
    std::string readRaw(std::string_view name) {
        return engine::readFile(dir / std::string(name)).value_or("");
    }
    // The fixed time makes defaults that depend on the clock predictable. The generator is needed
    // because a record without a user name gets a generated one.
    records::PlayerRecord player(const Json& stored, int64_t now = 1000) {
        return records::readPlayer(stored, now, random);
    }
    engine::Random random{1};
};

TEST_F(Records, SavedAsOneLineOfBase64OfJsonAndReadInBothForms) {
    // Long enough to span several 384-byte slices, with a length that is no multiple of 3.
    Json table = {{"credits", 1000}, {"username", std::string(1000, 'x') + "y"}};
    // The table holds a name of 1001 characters, so the encoder has to carry bytes over from one
    // slice to the next.
    ASSERT_TRUE(loadsave::saveTable(table, "gamestore.json"));
    const std::string content = readRaw("gamestore.json");
    EXPECT_EQ(content.find('\n'), std::string::npos);
    // Decoding the entire content in one go shows that the slices join without padding in between.
    EXPECT_EQ(engine::base64Decode(content).value(), table.dump());
    EXPECT_EQ(loadsave::loadTable("gamestore.json").value(), table);

    // The indented form spans several lines and is not Base64, and the same loader still reads it.
    writeRaw("plain.json", table.dump(2));
    EXPECT_EQ(loadsave::loadTable("plain.json").value(), table);
    EXPECT_FALSE(loadsave::loadTable("missing.json"));
}

TEST_F(Records, PlainTablesAreWrittenUnencoded) {
    const Json table = {{"queue", {1, 2}}, {"b", "x"}};
    utility::saveTable(table, "cacheTable.json");
    EXPECT_EQ(Json::parse(readRaw("cacheTable.json")), table);
    EXPECT_EQ(utility::loadTable("cacheTable.json").value(), table);
    EXPECT_FALSE(utility::loadTable("absent.json"));
    // Broken JSON gives no table, the same answer as a missing file.
    writeRaw("broken.json", "{");
    EXPECT_FALSE(utility::loadTable("broken.json"));
}

TEST_F(Records, DefaultsFillInTableOrderAndKeepStoredValues) {
    const Json stored = {{"soundeffects", false},
                         {"notifications", false},
                         {"specialeffects", false},
                         {"credits", 250},
                         {"serverOnly", {{"x", 1}}}};
    const records::PlayerRecord record = player(stored);
    // The three settings are stored as false and must not be mistaken for missing ones, whose
    // default is true.
    EXPECT_FALSE(record.soundeffects);
    EXPECT_FALSE(record.notifications);
    EXPECT_FALSE(record.specialeffects);
    EXPECT_EQ(record.credits, Credits(250));
    EXPECT_EQ(record.betAmount, Credits(5));
    EXPECT_EQ(record.level, 1);

    const Json store = records::toJson(record);
    EXPECT_EQ(store["serverOnly"], (Json{{"x", 1}}));  // unknown members are kept
    EXPECT_EQ(store["betAmount"], 5);
    EXPECT_EQ(store["level"], 1);
    // 60 seconds after the time of reading: 1000 + 60.
    EXPECT_EQ(store["videoPopupTimer"], 1060);
    EXPECT_EQ(store["avatar"], "0");
    EXPECT_EQ(store["diamonds"], (Json{{"totalDiamonds", 0}, {"doubleTime", 0}}));
    EXPECT_EQ(store["stats"],
              (Json{{"spins", 0}, {"highestRank", 0}, {"rankHistory", Json::array()}}));
    // These two have no default. They stay absent until something sets them, so a reader can tell
    // unset from zero or false.
    EXPECT_FALSE(store.contains("currentRank"));
    EXPECT_FALSE(store.contains("ratedUs"));
    // The missing fields follow the stored ones in the record's own order.
    std::vector<std::string> order;
    // The JSON type keeps the order of insertion, which is why the order can be checked at all.
    for (const auto& [key, value] : store.items()) order.push_back(key);
    const std::vector<std::string> expected = {
        "soundeffects",    "notifications", "specialeffects", "credits", "serverOnly",
        "timesplayed",     "betAmount",     "username",       "avatar",  "level",
        "videoPopupTimer", "diamonds",      "stats",          "scores"};
    EXPECT_EQ(order, expected);

    // An empty record shows the pure defaults: the bonus timer is 1000 + 10800, and the device ID
    // is the one passed in.
    const Json device = records::toJson(records::readDevice(Json::object(), 1000, "dev-1"));
    EXPECT_EQ(device, (Json{{"giftType", false},
                            {"doubleCredits", -1},
                            {"bonusTimer", 11800},
                            {"freeSpins", 0},
                            {"minigameOddsIncrease", 0},
                            {"deviceID", "dev-1"}}));
}

// A record as an older or newer version (or a server restore) left it: members this version
// does not know, at the top and inside the known objects, in an order of their own. It must come
// back member for member, in the same form it was read in.
TEST_F(Records, AStoredRecordRoundTripsExactlyWithMembersItDoesNotKnow) {
    const std::string text =
        R"({"promotedApps":{"com.x":"shown"},"credits":1234.5,"betAmount":25,"username":"Ann",)"
        R"("stats":{"spins":7,"future":[1,{"a":null}],"highestRank":3,"rankHistory":[9,3],)"
        R"("currentRank":3},"timesplayed":4,"avatar":12,"level":8,"videoPopupTimer":99,)"
        R"("soundeffects":false,"notifications":true,"specialeffects":true,)"
        R"("diamonds":{"totalDiamonds":12.5,"doubleTime":0,"glow":"x"},)"
        R"("scores":{"daily":{"40":-25,"41":10.25},"weekly":{"5":0},"monthly":{"2":7},)"
        R"("yearly":{"2026":1}},"ratedUs":true,"machineConfig":{"promoteApps":{}}})";
    writeRaw("gamestore.json", engine::base64Encode(text));
    // The avatar in this text is a number and the default is a text, so the record has to remember
    // the form it was read in.
    auto loaded = loadsave::loadRecord("gamestore.json", 0);
    ASSERT_TRUE(loaded.table);
    const records::PlayerRecord record = player(*loaded.table);
    // A credit is 1000 units, so 1234.5 is 1'234'500 of them.
    EXPECT_EQ(record.credits, Credits::fromUnits(1'234'500));
    EXPECT_EQ(record.stats.currentRank, 3);
    EXPECT_EQ(record.scores.daily.value("41"), Credits::fromUnits(10'250));
    // Members without a field of their own stay reachable by name through other().
    ASSERT_TRUE(record.other("promotedApps"));

    ASSERT_TRUE(loadsave::saveTable(records::toJson(record), "gamestore.json"));
    // Compares the bytes, so a changed order, a dropped member or a number written differently
    // would fail.
    EXPECT_EQ(readRaw("gamestore.json"), engine::base64Encode(text));

    // The device record too, and a plain-JSON file is written back as Base64 of the same text.
    const std::string device =
        R"({"deviceID":"d","giftType":"3fs","pot":{"won":5},"freeSpins":2,"doubleCredits":-1,)"
        R"("bonusTimer":5,"minigameOddsIncrease":0,"machineConfigs":{"ostrel":{"a":1}}})";
    writeRaw("devicestore.json", device);
    // The stored device ID "d" wins over the "x" passed here, or the text below could not come
    // back unchanged.
    const auto deviceRecord =
        records::readDevice(loadsave::loadRecord("devicestore.json", 0).table.value(), 0, "x");
    EXPECT_EQ(deviceRecord.giftType, "3fs");
    ASSERT_TRUE(loadsave::saveTable(records::toJson(deviceRecord), "devicestore.json"));
    EXPECT_EQ(readRaw("devicestore.json"), engine::base64Encode(device));
}

TEST_F(Records, StoredFalseSettingSurvivesARestart) {
    records::PlayerRecord record = player(Json::object(), 0);
    record.soundeffects = false;
    record.specialeffects = false;
    loadsave::saveTable(records::toJson(record), "gamestore.json");

    // Reads the file as a new start would. The two settings turned off stay off, and the untouched
    // one keeps its default of true.
    const auto again = player(loadsave::loadRecord("gamestore.json", 0).table.value());
    EXPECT_FALSE(again.soundeffects);
    EXPECT_TRUE(again.notifications);
    EXPECT_FALSE(again.specialeffects);
}

TEST_F(Records, GeneratedUserNamesStayInRange) {
    engine::Random names(7);
    // The pattern alone would let 10000 or 9999999 through, so the number is checked against the
    // range as well.
    const std::regex form("Player([0-9]{5,7})");
    for (int i = 0; i < 2000; ++i) {
        const std::string name = records::generatedUserName(names);
        std::smatch m;
        ASSERT_TRUE(std::regex_match(name, m, form)) << name;
        const long n = std::stol(m[1]);
        EXPECT_GE(n, 50000);
        EXPECT_LE(n, 1000000);
    }
}

TEST_F(Records, BucketsRollOverOnANewDay) {
    records::PlayerRecord store = player({{"credits", 1000}});
    // The keys stand in the order day, week, month. Only the day differs between the two.
    const records::ScoreKeys monday{"10", "1", "1"}, tuesday{"11", "1", "1"};
    // The amount goes to the credits and to each of the three buckets: 1000 - 25 leaves 975.
    records::addScore(store, Credits(-25), monday);
    Json json = records::toJson(store);
    EXPECT_EQ(json["credits"], 975);
    EXPECT_EQ(json["scores"]["daily"], (Json{{"10", -25}}));
    EXPECT_EQ(json["scores"]["weekly"], (Json{{"1", -25}}));
    EXPECT_EQ(json["scores"]["monthly"], (Json{{"1", -25}}));

    records::addScore(store, Credits(100), tuesday);  // the new key starts at 0; yesterday stays
    json = records::toJson(store);
    EXPECT_EQ(json["scores"]["daily"], (Json{{"10", -25}, {"11", 100}}));
    // Week and month go on under the same key: -25 + 100 is 75.
    EXPECT_EQ(json["scores"]["weekly"], (Json{{"1", 75}}));
    records::addScore(store, Credits(1), tuesday);  // ... and goes at the next call
    json = records::toJson(store);
    // 100 + 1 for the day that was already there; the key "10" is dropped now that the current key
    // exists.
    EXPECT_EQ(json["scores"]["daily"], (Json{{"11", 101}}));
    // 975 + 100 + 1.
    EXPECT_EQ(json["credits"], 1076);
}

TEST_F(Records, AYearOldKeyCountsAsTheCurrentBucket) {
    records::PlayerRecord store =
        player({{"credits", 0}, {"scores", {{"daily", {{"40", 500}, {"39", 7}}}}}});
    // The key carries no year, so a "40" left from last year is taken for today: 500 + 10. As the
    // current key already exists, the other day goes in this same call.
    records::addScore(store, Credits(10), {"40", "5", "2"});
    EXPECT_EQ(records::toJson(store)["scores"]["daily"], (Json{{"40", 510}}));
}

TEST_F(Records, UpdateScoresUsesTheReferenceClockAndSaves) {
    // 1 March 2024 03:00 UTC is still 29 February in UTC-8: day of year 60, key "59".
    globals().standInWallClock =
        std::make_shared<engine::ManualWallClock>(1709251200 + 3 * 3600, 0);
    globals().storeTable = player({{"credits", 100}});
    updateScores(Credits(-25));
    const Json store = records::toJson(globals().storeTable);
    // The day key counts from 0, so day 60 is "59". The month key counts from 1, so February is
    // "2".
    EXPECT_EQ(store["scores"]["daily"], (Json{{"59", -25}}));
    EXPECT_EQ(store["scores"]["weekly"], (Json{{"8", -25}}));
    EXPECT_EQ(store["scores"]["monthly"], (Json{{"2", -25}}));
    // 100 - 25, read back from the file: updateScores saves unless it is told not to.
    EXPECT_EQ(loadsave::loadTable("gamestore.json").value()["credits"], 75);

    updateScores(Credits(5), /*skipSaving=*/true);
    // Memory has moved on to 80 while the file still says 75.
    EXPECT_EQ(globals().storeTable.credits, Credits(80));
    EXPECT_EQ(loadsave::loadTable("gamestore.json").value()["credits"], 75);
}

// Pay-table multiples such as 0.2 and 0.4 of a bet used to leave binary dust in the credits
// (3.0000000000000004) and in the saved buckets (336.00000000000006).
TEST_F(Records, CreditsAndBucketsStayExactDecimals) {
    globals().storeTable = player({{"credits", 2.4}});
    updateScores(0.2, true);
    updateScores(0.4, true);
    // 2.4 + 0.2 + 0.4 in units is 2400 + 200 + 400, exactly 3000. In binary doubles the sum would
    // miss 3.
    EXPECT_EQ(globals().storeTable.credits, Credits(3));
    // The dust goes when the double is rounded to whole units, so this adds exactly 336.
    updateScores(336.00000000000006, true);
    for (int i = 0; i < 10; ++i) updateScores(0.1, true);
    const Json store = records::toJson(globals().storeTable);
    // A run of zeros inside a number is how such dust would look in the saved text.
    EXPECT_EQ(store.dump().find("000000"), std::string::npos) << store.dump();
    // 3 + 336 + ten times 0.1.
    EXPECT_EQ(store["credits"].dump(), "340");
    // 0.2 + 0.4 + 336 + 1; the 2.4 was there from the start and belongs to no bucket. The key
    // depends on the day, so the first bucket is taken without naming it.
    EXPECT_EQ(store["scores"]["daily"].begin().value().dump(), "337.6");
    // Half a unit is rounded away from zero, so -0.0005 becomes one whole negative unit.
    EXPECT_EQ(Credits::fromDouble(-0.0005).text(), "-0.001");
    // The units are thousandths, and the zero at the end of -1234.560 is left out.
    EXPECT_EQ(Credits::fromUnits(-1'234'560).text(), "-1234.56");
}

TEST_F(Records, BadFilesAreSetAsideUnderNamesOfTheirOwn) {
    // The array and the number are valid JSON but not objects, so they cannot be a record. The
    // deep ones could exhaust the stack of a parser that recurses without a limit, and 65 levels
    // is just one past the limit.
    const std::pair<const char*, std::string> unreadable[] = {
        {"garbage", "\x01\x02not json, not base64!"},
        {"array", "[1, 2, 3]"},
        {"base64 of a number", "MTIz"},
        {"empty", ""},
        {"nested 100000 deep", std::string(100000, '[') + std::string(100000, ']')},
        {"base64 of nested 100000 deep", engine::base64Encode("{\"a\":" + std::string(100000, '[') +
                                                              std::string(100000, ']') + "}")},
        {"65 deep", std::string(65, '[') + std::string(65, ']')},
    };
    int64_t now = 1'700'000'000;
    std::vector<std::string> kept;
    for (const auto& [what, content] : unreadable) {
        writeRaw("gamestore.json", content);
        const auto load = loadsave::loadRecord("gamestore.json", now);
        // existed without a table tells a damaged record from a first start, where there is no
        // file at all.
        EXPECT_TRUE(load.existed) << what;
        EXPECT_FALSE(load.table) << what;
        EXPECT_FALSE(std::filesystem::exists(dir / "gamestore.json")) << what;
        // The content is moved aside byte for byte, so whatever it held can still be looked at.
        EXPECT_EQ(readRaw(load.setAside.filename().string()), content) << what;
        kept.push_back(load.setAside.filename().string());
        // The size is 1 after the first file, so the time stands still and the second shares its
        // second. After the second file the size is 2 and the time moves on by one.
        now += (kept.size() % 2) ? 0 : 1;  // two in the same second get different names
    }
    // 1'700'000'000 seconds written as a date and time in UTC. The second file of the same second
    // gets "-2" at the end.
    EXPECT_EQ(kept[0], "gamestore.json.bad-20231114-221320");
    EXPECT_EQ(kept[1], "gamestore.json.bad-20231114-221320-2");
    // The first copy (the likeliest to hold the progress from before the trouble) and the
    // newest few are kept, never overwritten.
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    // Without more files than are kept, the check below would not show that any were removed.
    ASSERT_GT(kept.size(), static_cast<size_t>(loadsave::kKeptSetAside));
    // One of the kept places belongs to the first copy, so the newest get one place fewer than
    // kKeptSetAside.
    std::vector<std::string> firstAndNewest(kept.end() - (loadsave::kKeptSetAside - 1), kept.end());
    firstAndNewest.push_back(kept[0]);
    std::sort(firstAndNewest.begin(), firstAndNewest.end());
    EXPECT_EQ(left, firstAndNewest);

    // 64 levels are still a record.
    writeRaw("gamestore.json", "{\"a\":" + std::string(63, '[') + std::string(63, ']') + "}");
    // The outer object and 63 arrays make exactly 64 levels.
    EXPECT_TRUE(loadsave::loadRecord("gamestore.json", now).table);

    // Wrong-typed fields take their defaults; the rest is kept.
    const Json damaged = {{"credits", "lots"},
                          {"scores", {1, 2}},
                          {"level", 7},
                          {"stats", {{"spins", "x"}, {"highestRank", 3}}},
                          {"soundeffects", "no"}};
    writeRaw("gamestore.json", engine::base64Encode(damaged.dump()));
    records::PlayerRecord store = player(loadsave::loadRecord("gamestore.json", now).table.value());
    EXPECT_EQ(store.credits, Credits(1000));
    EXPECT_EQ(store.level, 7);
    // Only the member with the wrong type falls back: spins becomes 0 while its neighbour
    // highestRank keeps its 3.
    EXPECT_EQ(store.stats.spins, 0);
    EXPECT_EQ(store.stats.highestRank, 3);
    EXPECT_TRUE(store.soundeffects);
    EXPECT_EQ(
        records::toJson(store)["scores"],
        (Json{{"daily", Json::object()}, {"weekly", Json::object()}, {"monthly", Json::object()}}));
    // The scores were an array in the file. Adding to them works because the read replaced it with
    // empty buckets: 1000 + 5.
    records::addScore(store, Credits(5), {"1", "0", "1"});
    EXPECT_EQ(store.credits, Credits(1005));
}

// Every JSON read from outside is bounded: machine files, settings and caches read through the
// same limits as the records.
TEST_F(Records, JsonFromOutsideIsBoundedInDepthAndSize) {
    EXPECT_TRUE(engine::parseJson(std::string(64, '[') + std::string(64, ']')));
    EXPECT_FALSE(engine::parseJson(std::string(65, '[') + std::string(65, ']')));
    // Brackets inside strings are text, not depth.
    EXPECT_TRUE(engine::parseJson("{\"a\":\"" + std::string(500, '[') + "\\\"\"}"));
    // The same deep file is given to both readers, and each has to turn it down by returning
    // nothing instead of crashing.
    writeRaw("deep.json", std::string(100000, '{') + std::string(100000, '}'));
    EXPECT_FALSE(engine::readJsonFile(dir / "deep.json"));
    EXPECT_FALSE(utility::loadTable("deep.json"));
    // 2004 bytes with the brackets and quotes: within the default limit, but over the 1000 set in
    // the last check.
    writeRaw("big.json", "[\"" + std::string(2000, 'x') + "\"]");
    EXPECT_TRUE(engine::readJsonFile(dir / "big.json"));
    EXPECT_FALSE(engine::readJsonFile(dir / "big.json", {.maxBytes = 1000}));
}

TEST_F(Records, StaleTemporariesGoAtStart) {
    writeRaw("gamestore.json.tmpAb12Cd", "half");
    writeRaw("devicestore.json.tmp", "half");
    writeRaw("gamestore.json", "{}");
    writeRaw("notes.tmp", "mine");
    // Two are counted: the temporaries of the two records, with and without random letters at the
    // end. notes.tmp does not start with a record's name and stays.
    EXPECT_EQ(loadsave::removeStaleTemporaries(dir), 2);
    EXPECT_TRUE(std::filesystem::exists(dir / "gamestore.json"));
    EXPECT_TRUE(std::filesystem::exists(dir / "notes.tmp"));
    EXPECT_FALSE(std::filesystem::exists(dir / "gamestore.json.tmpAb12Cd"));
}

TEST_F(Records, AStoredBetOffTheLadderBecomesTheNearestOpenRung) {
    const std::vector<double> ladder = {5, 10, 25, 50, 100, 250, 500, 1000, 2500, 5000};
    // open is the number of rungs that may be bet, counted from the lowest: 6 of them reach up to
    // 250.
    struct Case {
        double stored;
        int open;
        double expected;
    };
    // 17 is 7 away from 10 and 8 away from 25, so it becomes 10. 17.5 is equally far from both and
    // takes the lower, and 18 takes 25. Values outside the ladder go to its ends, where the top is
    // the highest open rung: 250 with 6 open, 5000 with all 10.
    const Case cases[] = {
        {-100, 6, 5},     {1e12, 6, 250}, {0, 6, 5},       {17, 6, 10}, {17.5, 6, 10},
        {18, 6, 25},      {25, 6, 25},    {5000, 6, 5000},  // a rung stays: max bet opens the top
        {1e12, 10, 5000}, {0.2, 6, 5},
    };
    for (const auto& c : cases)
        EXPECT_EQ(records::nearestOpenRung(ladder, c.open, Credits::fromDouble(c.stored)),
                  Credits::fromDouble(c.expected))
            << c.stored;
}

// The round in play and the paid-spin count are new members: an older record reads and writes
// back without them, and a stored round comes back member for member, unknown ones kept.
TEST_F(Records, TheRoundInPlayAndThePaidSpinCountRoundTrip) {
    const Json round = {{"spin", 7},    {"bet", 25},      {"fixed", true},
                        {"owed", 12.5}, {"credits", 975}, {"note", "kept"}};
    records::DeviceRecord device = records::readDevice({{"roundInPlay", round}}, 0, "x");
    // A stored object of the right types gives a round; without one the optional stays empty.
    ASSERT_TRUE(device.roundInPlay);
    EXPECT_EQ(device.roundInPlay->spin, 7);
    EXPECT_EQ(device.roundInPlay->bet, Credits(25));
    EXPECT_TRUE(device.roundInPlay->fixed);
    EXPECT_EQ(device.roundInPlay->owed, Credits::fromUnits(12'500));
    EXPECT_EQ(device.roundInPlay->credits, Credits(975));
    EXPECT_EQ(records::toJson(device)["roundInPlay"], round);
    device.roundInPlay.reset();
    // An ended round leaves no member behind, not even a null, so the record looks like one that
    // never had it.
    EXPECT_FALSE(records::toJson(device).contains("roundInPlay"));
    // Anything but an object is read as no round at all.
    for (const Json& bad : {Json("yes"), Json(3), Json::array()})
        EXPECT_FALSE(records::readDevice({{"roundInPlay", bad}}, 0, "x").roundInPlay) << bad;
    // A round with members of the wrong type ("fixed": "yes" used to refund the bet and pay
    // what it owed) cannot say what it owes: it is dropped and said, never settled on a guess.
    records::ReadReport report;
    const auto odd = records::readDevice(
        {{"roundInPlay", {{"bet", 25}, {"owed", 100}, {"fixed", "yes"}}}}, 0, "x", &report);
    EXPECT_FALSE(odd.roundInPlay);
    // The report names the member by its path and shows the value found, so a log line is enough
    // to see what was dropped.
    EXPECT_EQ(report.wrongTypes,
              std::vector<std::string>{"roundInPlay.fixed is the text \"yes\", not true or false"});

    records::PlayerRecord older = player({{"stats", {{"spins", 3}}}});
    EXPECT_EQ(older.stats.paidSpins, 0);
    // A count of 0 is not written, so the older record does not gain a member merely by being read
    // and saved.
    EXPECT_EQ(records::toJson(older)["stats"],
              (Json{{"spins", 3}, {"highestRank", 0}, {"rankHistory", Json::array()}}));
    older.stats.paidSpins = 2;
    EXPECT_EQ(records::toJson(older)["stats"]["paidSpins"], 2);
    // Once there is something to count, it is written and read back like the others.
    EXPECT_EQ(player(records::toJson(older)).stats.paidSpins, 2);
}

// Both records as one commit. One the game could not finish (here the player record's file
// cannot be replaced: a folder stands in its place) leaves its journal; the records read from
// it, and the next start writes both files from it, byte for byte. A journal that is not one
// this game writes is set aside and writes nothing.
TEST_F(Records, ACommitOfBothRecordsIsFinishedFromItsJournal) {
    ASSERT_TRUE(loadsave::saveTable({{"credits", 1}}, "gamestore.json"));
    ASSERT_TRUE(loadsave::saveTable({{"freeSpins", 0}}, "devicestore.json"));
    const Json player = {{"credits", 1500}};
    const Json device = {{"roundInPlay", {{"owed", 40}, {"credits", 1500}}}};
    const std::vector<loadsave::RecordWrite> both = {
        {"gamestore.json", loadsave::encodeTable(player)},
        {"devicestore.json", loadsave::encodeTable(device)}};

    EXPECT_EQ(loadsave::saveTogether(both), loadsave::Commit::written);
    // The journal goes once both files are in place. If it stayed, the next start would write this
    // older state over newer saves.
    EXPECT_FALSE(std::filesystem::exists(dir / loadsave::kJournalFile));
    EXPECT_EQ(loadsave::loadTable("gamestore.json").value(), player);
    EXPECT_EQ(loadsave::loadTable("devicestore.json").value(), device);
    // An empty message means there was nothing to finish.
    EXPECT_EQ(loadsave::replayJournal(0), "");

    std::filesystem::remove(dir / "gamestore.json");
    // The folder is given content because an empty one could be easier to replace. The device
    // record's file has no such obstacle.
    std::filesystem::create_directories(dir / "gamestore.json" / "in the way");
    const Json newer = {{"credits", 2000}};
    const std::vector<loadsave::RecordWrite> newerBoth = {
        {"gamestore.json", loadsave::encodeTable(newer)},
        {"devicestore.json", loadsave::encodeTable(Json::object())}};
    // pending means that the journal holds both records although the files do not, so the commit
    // counts and will be finished later.
    EXPECT_EQ(loadsave::saveTogether(newerBoth), loadsave::Commit::pending);
    // A folder stands where this file should be, so the value can only come from the journal.
    EXPECT_EQ(loadsave::loadTable("gamestore.json").value(), newer);
    EXPECT_EQ(loadsave::loadTable("devicestore.json").value(), Json::object());
    // The obstacle is still there. The journal must outlast this failed attempt, because the next
    // replay needs it.
    EXPECT_NE(loadsave::replayJournal(0).find("could not be finished"), std::string::npos);

    // With the way free, the same journal can be carried out.
    std::filesystem::remove_all(dir / "gamestore.json");
    EXPECT_EQ(loadsave::replayJournal(0),
              "an interrupted save of gamestore.json and devicestore.json was finished");
    EXPECT_FALSE(std::filesystem::exists(dir / loadsave::kJournalFile));
    EXPECT_EQ(readRaw("gamestore.json"), newerBoth[0].content);
    EXPECT_EQ(readRaw("devicestore.json"), newerBoth[1].content);

    // In turn: a name that leads out of the directory, content that is not a text, an array
    // instead of an object, and broken JSON.
    for (const std::string crafted :
         {R"({"../outside.json": "e30="})", R"({"gamestore.json": 5})", "[1]", "{"}) {
        SCOPED_TRACE(crafted);
        writeRaw(loadsave::kJournalFile, crafted);
        EXPECT_NE(loadsave::replayJournal(0).find("set aside"), std::string::npos);
        // The journal is moved out of the way even though it was refused, or each start would
        // stumble over it again.
        EXPECT_FALSE(std::filesystem::exists(dir / loadsave::kJournalFile));
        EXPECT_FALSE(std::filesystem::exists(dir.parent_path() / "outside.json"));
        // The record finished above is untouched, also by the journal that names this very file.
        EXPECT_EQ(readRaw("gamestore.json"), newerBoth[0].content);
    }
}

TEST_F(Records, AnInterruptedSaveKeepsTheOldRecordReadable) {
    const Json old = {{"credits", 4321}};
    ASSERT_TRUE(loadsave::saveTable(old, "gamestore.json"));

    // Let the disk "fill up" after 64 bytes: the next save is cut off mid-write.
    rlimit saved{};
    // The limit holds for the whole process, so the old one is kept to be put back.
    getrlimit(RLIMIT_FSIZE, &saved);
    // A write past the limit raises SIGXFSZ, which ends the process by default. Ignored, it lets
    // the write fail with an error that the save code can report.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit tiny = saved;
    // Only the soft limit is lowered. The hard one stays, so the process may raise the soft one
    // again afterwards.
    tiny.rlim_cur = 64;
    setrlimit(RLIMIT_FSIZE, &tiny);
    const bool written =
        loadsave::saveTable({{"credits", 1}, {"pad", std::string(4096, 'p')}}, "gamestore.json");
    // Put back before the checks, because they and the test framework may write files too. The
    // signal handling follows last, so it is not restored while the tiny limit still holds.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);

    EXPECT_FALSE(written);
    // The old content is complete, so the failed save cannot have written over the file in place.
    EXPECT_EQ(loadsave::loadTable("gamestore.json").value(), old);
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        EXPECT_EQ(entry.path().filename(), "gamestore.json");  // no temporary left behind
}

}  // namespace
}  // namespace game
