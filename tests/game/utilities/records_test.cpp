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
    void writeRaw(std::string_view name, std::string_view content) {
        std::ofstream(dir / std::string(name), std::ios::binary) << content;
    }
    std::string readRaw(std::string_view name) {
        return engine::readFile(dir / std::string(name)).value_or("");
    }
};

TEST_F(Records, SavedAsOneLineOfBase64OfJsonAndReadInBothForms) {
    // Long enough to span several 384-byte slices, with a length that is no multiple of 3.
    Json table = {{"credits", 1000}, {"username", std::string(1000, 'x') + "y"}};
    ASSERT_TRUE(loadsave::saveTable(table, "gamestore.json"));
    const std::string content = readRaw("gamestore.json");
    EXPECT_EQ(content.find('\n'), std::string::npos);
    EXPECT_EQ(engine::base64Decode(content).value(), table.dump());
    EXPECT_EQ(loadsave::loadTable("gamestore.json").value(), table);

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
    writeRaw("broken.json", "{");
    EXPECT_FALSE(utility::loadTable("broken.json"));
}

TEST_F(Records, DefaultsFillInTableOrderAndKeepStoredValues) {
    Json store = {{"soundeffects", false},
                  {"notifications", false},
                  {"specialeffects", false},
                  {"credits", 250},
                  {"serverOnly", {{"x", 1}}}};
    engine::Random random(1);
    records::applyStoreDefaults(store, 1000, random);
    EXPECT_EQ(store["soundeffects"], false);
    EXPECT_EQ(store["notifications"], false);
    EXPECT_EQ(store["specialeffects"], false);
    EXPECT_EQ(store["credits"], 250);
    EXPECT_EQ(store["serverOnly"], (Json{{"x", 1}}));  // unknown members are kept
    EXPECT_EQ(store["betAmount"], 5);
    EXPECT_EQ(store["level"], 1);
    EXPECT_EQ(store["videoPopupTimer"], 1060);
    EXPECT_EQ(store["avatar"], "0");
    EXPECT_EQ(store["diamonds"], (Json{{"totalDiamonds", 0}, {"doubleTime", 0}}));
    EXPECT_EQ(store["stats"],
              (Json{{"spins", 0}, {"highestRank", 0}, {"rankHistory", Json::array()}}));
    EXPECT_FALSE(store.contains("currentRank"));
    EXPECT_FALSE(store.contains("ratedUs"));
    // The missing fields follow the stored ones in the record's own order.
    std::vector<std::string> order;
    for (const auto& [key, value] : store.items()) order.push_back(key);
    const std::vector<std::string> expected = {
        "soundeffects",    "notifications", "specialeffects", "credits", "serverOnly",
        "timesplayed",     "betAmount",     "username",       "avatar",  "level",
        "videoPopupTimer", "diamonds",      "stats",          "scores"};
    EXPECT_EQ(order, expected);

    Json device = Json::object();
    records::applyDeviceDefaults(device, 1000, "dev-1");
    EXPECT_EQ(device, (Json{{"giftType", false},
                            {"doubleCredits", -1},
                            {"bonusTimer", 11800},
                            {"freeSpins", 0},
                            {"minigameOddsIncrease", 0},
                            {"deviceID", "dev-1"}}));
}

TEST_F(Records, StoredFalseSettingSurvivesARestart) {
    engine::Random random(1);
    Json store = Json::object();
    records::applyStoreDefaults(store, 0, random);
    store["soundeffects"] = false;
    store["specialeffects"] = false;
    loadsave::saveTable(store, "gamestore.json");

    Json again = loadsave::loadRecord("gamestore.json").table.value();
    records::applyStoreDefaults(again, 0, random);
    EXPECT_EQ(again["soundeffects"], false);
    EXPECT_EQ(again["notifications"], true);
    EXPECT_EQ(again["specialeffects"], false);
}

TEST_F(Records, GeneratedUserNamesStayInRange) {
    engine::Random random(7);
    const std::regex form("Player([0-9]{5,7})");
    for (int i = 0; i < 2000; ++i) {
        const std::string name = records::generatedUserName(random);
        std::smatch m;
        ASSERT_TRUE(std::regex_match(name, m, form)) << name;
        const long n = std::stol(m[1]);
        EXPECT_GE(n, 50000);
        EXPECT_LE(n, 1000000);
    }
}

TEST_F(Records, BucketsRollOverOnANewDay) {
    Json store = {{"credits", 1000}};
    const records::ScoreKeys monday{"10", "1", "1"}, tuesday{"11", "1", "1"};
    records::addScore(store, -25, monday);
    EXPECT_EQ(store["credits"], 975);
    EXPECT_EQ(store["scores"]["daily"], (Json{{"10", -25}}));
    EXPECT_EQ(store["scores"]["weekly"], (Json{{"1", -25}}));
    EXPECT_EQ(store["scores"]["monthly"], (Json{{"1", -25}}));

    records::addScore(store, 100, tuesday);  // the new key starts at 0; yesterday stays
    EXPECT_EQ(store["scores"]["daily"], (Json{{"10", -25}, {"11", 100}}));
    EXPECT_EQ(store["scores"]["weekly"], (Json{{"1", 75}}));
    records::addScore(store, 1, tuesday);  // ... and goes at the next call
    EXPECT_EQ(store["scores"]["daily"], (Json{{"11", 101}}));
    EXPECT_EQ(store["credits"], 1076);
}

TEST_F(Records, AYearOldKeyCountsAsTheCurrentBucket) {
    Json store = {{"credits", 0}, {"scores", {{"daily", {{"40", 500}, {"39", 7}}}}}};
    records::addScore(store, 10, {"40", "5", "2"});
    EXPECT_EQ(store["scores"]["daily"], (Json{{"40", 510}}));
}

TEST_F(Records, UpdateScoresUsesTheReferenceClockAndSaves) {
    // 1 March 2024 03:00 UTC is still 29 February in UTC-8: day of year 60, key "59".
    globals().standInWallClock =
        std::make_shared<engine::ManualWallClock>(1709251200 + 3 * 3600, 0);
    globals().storeTable = {{"credits", 100}};
    updateScores(-25);
    EXPECT_EQ(globals().storeTable["scores"]["daily"], (Json{{"59", -25}}));
    EXPECT_EQ(globals().storeTable["scores"]["weekly"], (Json{{"8", -25}}));
    EXPECT_EQ(globals().storeTable["scores"]["monthly"], (Json{{"2", -25}}));
    EXPECT_EQ(loadsave::loadTable("gamestore.json").value()["credits"], 75);

    updateScores(5, /*skipSaving=*/true);
    EXPECT_EQ(globals().storeTable["credits"], 80);
    EXPECT_EQ(loadsave::loadTable("gamestore.json").value()["credits"], 75);
}

TEST_F(Records, BadFilesLoadWithoutACrash) {
    const std::pair<const char*, const char*> unreadable[] = {
        {"garbage", "\x01\x02not json, not base64!"},
        {"array", "[1, 2, 3]"},
        {"base64 of a number", "MTIz"},
        {"empty", ""},
    };
    for (const auto& [what, content] : unreadable) {
        writeRaw("gamestore.json", content);
        const auto load = loadsave::loadRecord("gamestore.json");
        EXPECT_TRUE(load.existed) << what;
        EXPECT_FALSE(load.table) << what;
        // Set aside, not destroyed.
        EXPECT_FALSE(std::filesystem::exists(dir / "gamestore.json")) << what;
        EXPECT_EQ(readRaw("gamestore.json.bad"), content) << what;
    }

    // Wrong-typed fields take their defaults; the rest is kept.
    const Json damaged = {{"credits", "lots"},
                          {"scores", {1, 2}},
                          {"level", 7},
                          {"stats", {{"spins", "x"}, {"highestRank", 3}}},
                          {"soundeffects", "no"}};
    writeRaw("gamestore.json", engine::base64Encode(damaged.dump()));
    Json store = loadsave::loadRecord("gamestore.json").table.value();
    engine::Random random(1);
    records::applyStoreDefaults(store, 0, random);
    EXPECT_EQ(store["credits"], 1000);
    EXPECT_EQ(store["level"], 7);
    EXPECT_EQ(store["stats"]["spins"], 0);
    EXPECT_EQ(store["stats"]["highestRank"], 3);
    EXPECT_EQ(store["soundeffects"], true);
    EXPECT_EQ(
        store["scores"],
        (Json{{"daily", Json::object()}, {"weekly", Json::object()}, {"monthly", Json::object()}}));
    records::addScore(store, 5, {"1", "0", "1"});
    EXPECT_EQ(store["credits"], 1005);
}

TEST_F(Records, AnInterruptedSaveKeepsTheOldRecordReadable) {
    const Json old = {{"credits", 4321}};
    ASSERT_TRUE(loadsave::saveTable(old, "gamestore.json"));

    // Let the disk "fill up" after 64 bytes: the next save is cut off mid-write.
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit tiny = saved;
    tiny.rlim_cur = 64;
    setrlimit(RLIMIT_FSIZE, &tiny);
    const bool written =
        loadsave::saveTable({{"credits", 1}, {"pad", std::string(4096, 'p')}}, "gamestore.json");
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);

    EXPECT_FALSE(written);
    EXPECT_EQ(loadsave::loadTable("gamestore.json").value(), old);
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        EXPECT_EQ(entry.path().filename(), "gamestore.json");  // no temporary left behind
}

}  // namespace
}  // namespace game
