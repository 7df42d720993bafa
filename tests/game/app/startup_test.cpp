#include "game/app/startup.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/display/group.h"
#include "engine/files/base64.h"
#include "engine/files/files.h"
#include "engine/files/paths.h"
#include "engine/scenes/scene_manager.h"
#include "engine/testing/test_app.h"
#include "game/app/globals.h"
#include "game/app/init.h"
#include "game/core/wallet/ledger.h"
#include "game/scenes/splashScene.h"
#include "game/utilities/loadsave.h"
#include "game/utilities/records.h"

namespace game {
namespace {

using Json = nlohmann::ordered_json;

// The game-server client and the machine as start-up reaches them, recording the calls.
struct RecordingServer final : ServerCalls {
    std::vector<std::string>* calls;
    int* supportTaps;
    bool requests;  // record the requests too, not only the support page
    RecordingServer(std::vector<std::string>* c, int* taps, bool r)
        : calls(c), supportTaps(taps), requests(r) {}
    bool available() const override { return true; }
    void load(engine::App&) override {}
    void submitUsersData(bool a, bool b) override {
        if (requests)
            calls->push_back("submitUsersData(" + std::to_string(a) + "," + std::to_string(b) +
                             ")");
    }
    void restoreUsersData() override {
        if (requests) calls->push_back("restoreUsersData");
    }
    void getMachineConfigs() override {
        if (requests) calls->push_back("getMachineConfigs");
    }
    void showSupportOverlay() override { ++*supportTaps; }
};
struct RecordingMachine final : MachineEntry {
    std::vector<std::string>* calls;
    explicit RecordingMachine(std::vector<std::string>* c) : calls(c) {}
    void onSplashSceneHide() override { calls->push_back("onSplashSceneHide"); }
};

class Startup : public ::testing::Test {
  protected:
    void SetUp() override {
        resetGlobals();
        globals().logOutput = [this](std::string_view line) { log.emplace_back(line); };
        globals().documentsDirectory = app->files().documentsDir();
        recordCalls();
    }
    // Start-up's calls into the server client and the machine go to calls (and supportTaps).
    void recordCalls(bool requests = true) {
        auto& hooks = globals().hooks;
        hooks.provide(std::make_unique<RecordingServer>(&calls, &supportTaps, requests));
        hooks.provide(std::make_unique<RecordingMachine>(&calls));
    }
    int supportTaps = 0;
    void TearDown() override {
        shutdownGame();
        resetGlobals();
    }
    std::filesystem::path doc(const char* name) { return app->files().documentsDir() / name; }
    // The file's content must be one line of Base64 of a JSON object.
    Json storedRecord(const char* name) {
        const auto content = engine::readFile(doc(name));
        EXPECT_TRUE(content) << name;
        if (!content) return {};
        EXPECT_EQ(content->find('\n'), std::string::npos);
        const auto text = engine::base64Decode(*content);
        EXPECT_TRUE(text) << name << " is not Base64";
        if (!text) return {};
        Json value = Json::parse(*text, nullptr, false);
        EXPECT_TRUE(value.is_object()) << name;
        return value;
    }
    void start(StartOptions options = {}) {
        if (!options.deviceId) options.deviceId = "device-A";
        runMain(app.app(), options);
    }
    engine::SceneVariables& vars() { return app->scenes().variables(); }
    // A new launch in the same documents directory.
    void relaunch() {
        shutdownGame();
        resetGlobals();
        vars().clear();
        globals().logOutput = [](std::string_view) {};
        globals().documentsDirectory = app->files().documentsDir();
    }

    engine::TestApp app;
    std::vector<std::string> log;
    std::vector<std::string> calls;
};

TEST_F(Startup, FirstRunOnANewDevice) {
    start();
    EXPECT_TRUE(vars().get<bool>("isFirstRun", false));
    EXPECT_FALSE(vars().get<bool>("swtichAccount", false));
    const Json store = records::toJson(globals().storeTable);
    EXPECT_EQ(store["credits"], 1000);
    EXPECT_EQ(store["betAmount"], 5);
    EXPECT_EQ(store["timesplayed"], 1);
    EXPECT_EQ(globals().deviceTable.deviceID, "device-A");
    EXPECT_EQ(calls, (std::vector<std::string>{"restoreUsersData", "getMachineConfigs"}));

    // The player record is saved at the end of init; the device record only once the splash
    // has gone, then the player record again.
    EXPECT_EQ(storedRecord("gamestore.json")["timesplayed"], 1);
    EXPECT_FALSE(std::filesystem::exists(doc("devicestore.json")));
    app.advance(4100);
    EXPECT_EQ(storedRecord("devicestore.json")["deviceID"], "device-A");
    EXPECT_EQ(storedRecord("gamestore.json")["credits"], 1000);
    EXPECT_EQ(calls.back(), "onSplashSceneHide");

    EXPECT_EQ(globals().OS, "android");
    EXPECT_EQ(globals().fonts,
              (std::vector<std::string>{"Arial Rounded MT Bold", "Bebas Neue", "Star Jedi"}));
}

TEST_F(Startup, LoadsTheABSplitOfTheDeviceId) {
    StartOptions options;
    options.deviceId = "device-3";
    start(options);
    EXPECT_EQ(globals().abSplitVersion, "B");
    EXPECT_EQ(globals().houseAdMenuString,
              "Get 10,000 free credits!\nTap and install out latest app");
    for (const auto& line : log)
        EXPECT_EQ(line.find("utilities/ABtest"), std::string::npos) << line;
}

TEST_F(Startup, SecondLaunchCountsOnAndIsNoFirstRun) {
    start();
    app.advance(4100);
    relaunch();
    start();
    EXPECT_FALSE(vars().get<bool>("isFirstRun", false));
    EXPECT_EQ(globals().storeTable.timesplayed, 2);
}

TEST_F(Startup, AccountSwitchWhenTheDeviceIdChanged) {
    loadsave::saveTable({{"credits", 777}}, "gamestore.json");
    loadsave::saveTable({{"deviceID", "device-old"}, {"freeSpins", 12}, {"extra", "kept"}},
                        "devicestore.json");
    StartOptions options;
    options.deviceId = "device-new";
    start(options);
    EXPECT_FALSE(vars().get<bool>("isFirstRun", false));
    EXPECT_TRUE(vars().get<bool>("swtichAccount", false));
    EXPECT_EQ(vars().get<std::string>("oldAcountID"), "device-old");
    EXPECT_EQ(globals().deviceTable.deviceID, "device-new");
    EXPECT_EQ(globals().deviceTable.freeSpins, 0);  // dropped at every launch
    EXPECT_EQ(*globals().deviceTable.other("extra"), "kept");
    EXPECT_EQ(globals().storeTable.credits, Credits(777));
    // The user data goes out before the configuration request.
    EXPECT_EQ(calls, (std::vector<std::string>{"submitUsersData(0,0)", "getMachineConfigs"}));
    app.advance(4100);
    EXPECT_EQ(storedRecord("devicestore.json")["deviceID"], "device-new");
    EXPECT_EQ(storedRecord("devicestore.json")["freeSpins"], 0);
}

TEST_F(Startup, AnUnreadablePlayerRecordIsSetAsideNotDestroyed) {
    {
        std::ofstream out(doc("gamestore.json"));
        out << "{\"credits\": 50, broken";
    }
    start();
    EXPECT_TRUE(vars().get<bool>("isFirstRun", false));
    // 1700000000 is 14 November 2023, 22:13:20 UTC.
    EXPECT_EQ(engine::readFile(doc("gamestore.json.bad-20231114-221320")).value_or(""),
              "{\"credits\": 50, broken");
    EXPECT_EQ(storedRecord("gamestore.json")["credits"], 1000);
}

// A record nested far too deep is unreadable like any other damaged record: set aside, and the
// game starts fresh instead of crashing at every start. Temporary files of interrupted saves go.
TEST_F(Startup, ADeeplyNestedRecordIsSetAsideAndStaleTemporariesGo) {
    const std::string deep =
        "{\"credits\": " + std::string(100000, '[') + std::string(100000, ']') + "}";
    engine::writeFileAtomic(doc("gamestore.json"), engine::base64Encode(deep));
    engine::writeFileAtomic(doc("gamestore.json.tmpX1y2Z3"), "half a record");
    engine::writeFileAtomic(doc("devicestore.json.tmpA1b2C3"), "half a record");
    start();
    EXPECT_TRUE(vars().get<bool>("isFirstRun", false));
    EXPECT_EQ(globals().storeTable.credits, Credits(1000));
    EXPECT_EQ(engine::readFile(doc("gamestore.json.bad-20231114-221320")).value_or(""),
              engine::base64Encode(deep));
    EXPECT_FALSE(std::filesystem::exists(doc("gamestore.json.tmpX1y2Z3")));
    EXPECT_FALSE(std::filesystem::exists(doc("devicestore.json.tmpA1b2C3")));
}

// A stored bet off the ladder becomes the nearest rung the level opens (the shipped ladder:
// 5 10 25 50 100 250 | 500 1000 2500 5000, six rungs open at level 1, one more per 5 levels).
TEST_F(Startup, AStoredBetOffTheLadderIsSettledAtLoad) {
    struct Case {
        Json bet;
        int level;
        Credits expected;
    };
    const Case cases[] = {{-100, 1, Credits(5)},     {1e12, 1, Credits(250)},
                          {1e12, 12, Credits(1000)}, {12, 1, Credits(10)},
                          {5000, 1, Credits(5000)},  {"lots", 1, Credits(5)},
                          {0.2 + 0.4, 1, Credits(5)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bet.dump());
        relaunch();
        loadsave::saveTable({{"betAmount", c.bet}, {"level", c.level}}, "gamestore.json");
        start();
        EXPECT_EQ(globals().storeTable.betAmount, c.expected);
    }
}

// A round the last run left open is settled at start, as one ledger line "grant:recovery": the
// bet back while its outcome was not fixed, what it had won once it was (a free-spin pot
// included, though its remaining free spins are dropped), nothing when the stored balance shows
// it was settled already or the entry is out of bounds.
TEST_F(Startup, AnInterruptedRoundIsSettledAtStart) {
    struct Case {
        const char* name;
        Json round;
        Credits credits;
        std::vector<std::string> moves;
    };
    const Case cases[] = {
        {"bet taken, reels running",
         {{"spin", 8}, {"bet", 25}, {"fixed", false}, {"owed", 0}, {"credits", 975}},
         Credits(1000),
         {"7,grant:recovery,25,1000"}},
        {"free-spin pot",
         {{"spin", 8}, {"bet", 25}, {"fixed", true}, {"owed", 340.5}, {"credits", 975}},
         Credits::fromUnits(1'315'500),
         {"7,grant:recovery,340.5,1315.5"}},
        {"settled before the kill", {{"spin", 8}, {"bet", 25}, {"credits", 900}}, Credits(975), {}},
        // Crafted entries: a refund no rung of the ladder could have taken, an owed amount
        // below zero. Nothing is paid (and the record is set aside).
        {"a bet off the ladder",
         {{"spin", 8}, {"bet", 1e15}, {"fixed", false}, {"owed", 0}, {"credits", 975}},
         Credits(975),
         {}},
        {"owed below zero",
         {{"spin", 8}, {"bet", 25}, {"fixed", true}, {"owed", -500}, {"credits", 975}},
         Credits(975),
         {}},
        // More than the machine can pay at a bet of 25, and a win on top of a refund.
        {"1e15 owed",
         {{"spin", 8}, {"bet", 25}, {"fixed", true}, {"owed", 1e15}, {"credits", 975}},
         Credits(975),
         {}},
        {"a refund and a win",
         {{"spin", 8}, {"bet", 25}, {"fixed", false}, {"owed", 500}, {"credits", 975}},
         Credits(975),
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        relaunch();
        loadsave::saveTable({{"credits", 975}, {"stats", {{"spins", 7}}}}, "gamestore.json");
        loadsave::saveTable({{"deviceID", "device-A"}, {"freeSpins", 4}, {"roundInPlay", c.round}},
                            "devicestore.json");
        std::vector<std::string> moves;
        auto ledger = globals().wallet.onMove(
            [&moves](const CreditMove& move) { moves.push_back(ledgerLine(move)); });
        start();
        EXPECT_EQ(globals().storeTable.credits, c.credits);
        EXPECT_EQ(moves, c.moves);
        EXPECT_FALSE(globals().deviceTable.roundInPlay);
        EXPECT_EQ(globals().deviceTable.freeSpins, 0);
        EXPECT_EQ(storedRecord("gamestore.json")["credits"],
                  records::toJson(globals().storeTable)["credits"]);
    }
}

// Known fields of the wrong type: a copy of the record is set aside, with a line naming the
// field, before anything is written over it, and the field reads as its default (the rest of
// the record is kept). A text of digits reads as its number; a number past what the balance
// holds is clamped. Each is said.
TEST_F(Startup, WrongTypesInARecordAreSetAsideAndSaid) {
    const Credits most = Credits::fromUnits(Credits::kMaxUnits);
    struct Case {
        const char* name;
        Json credits;
        Credits expected;
        bool setAside;
        const char* said;
    };
    const Case cases[] = {
        {"digits", "5000", Credits(5000), false, "credits is the text \"5000\"; read as 5000"},
        {"true", true, Credits(1000), true, "credits is true, not a number"},
        {"list", Json::array({5000}), Credits(1000), true, "credits is a list, not a number"},
        {"object", {{"amount", 5000}}, Credits(1000), true, "credits is an object, not a number"},
        {"null", nullptr, Credits(1000), true, "credits is null, not a number"},
        {"2^63", Json(9223372036854775808ULL), most, false, "more than it can hold"},
        {"1e300", 1e300, most, false, "more than it can hold"},
        {"-2^63", Json(INT64_MIN), -most, false, "more than it can hold"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        relaunch();
        for (const auto& entry : std::filesystem::directory_iterator(doc("")))
            std::filesystem::remove_all(entry.path());
        const std::string content =
            engine::base64Encode(Json{{"credits", c.credits}, {"level", 7}}.dump());
        engine::writeFileAtomic(doc("gamestore.json"), content);
        ::testing::internal::CaptureStderr();
        start();
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(globals().storeTable.credits, c.expected);
        EXPECT_EQ(globals().storeTable.level, 7);
        EXPECT_NE(said.find(c.said), std::string::npos) << said;
        std::vector<std::filesystem::path> copies;
        for (const auto& entry : std::filesystem::directory_iterator(doc("")))
            if (entry.path().filename().string().rfind("gamestore.json.bad-", 0) == 0)
                copies.push_back(entry.path());
        ASSERT_EQ(copies.size(), c.setAside ? 1u : 0u);
        if (c.setAside) {
            EXPECT_EQ(engine::readFile(copies[0]), content);
        }
    }
}

struct SplashCase {
    bool simulator;
    bool debugName;
    double shownMs;
};

TEST_F(Startup, SplashShowsForItsTimeAndSwallowsTouches) {
    const SplashCase cases[] = {{true, false, 1000}, {false, true, 1000}, {false, false, 4000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shownMs);
        relaunch();
        std::filesystem::remove(doc("gamestore.json"));
        if (c.debugName)
            loadsave::saveTable({{"username", globals().settings.debugUserName}}, "gamestore.json");
        calls.clear();
        supportTaps = 0;
        recordCalls(/*requests=*/false);
        StartOptions options;
        options.simulator = c.simulator;
        start(options);
        EXPECT_EQ(globals().isDebug, c.simulator || c.debugName);
        ASSERT_EQ(app->scenes().overlayName(), scenes::SplashScene::kName);

        app.tapAt(300, 400);  // the picture: nothing happens
        EXPECT_EQ(supportTaps, 0);
        app.advance(c.shownMs - 50);
        EXPECT_TRUE(app->scenes().overlayShown());
        EXPECT_TRUE(calls.empty());
        app.advance(100);
        EXPECT_FALSE(app->scenes().overlayShown());
        EXPECT_EQ(calls, std::vector<std::string>{"onSplashSceneHide"});
    }
}

TEST_F(Startup, SupportButtonOpensTheSupportPageAndTheSplashStillEnds) {
    start();
    auto* splash = app->scenes().overlay();
    ASSERT_TRUE(splash);
    // The button is the second child of the splash view.
    ASSERT_GE(splash->view().numChildren(), 2u);
    app.tap(*splash->view().child(1));
    EXPECT_EQ(supportTaps, 1);
    app.advance(4100);
    EXPECT_FALSE(app->scenes().overlayShown());
}

TEST_F(Startup, DeviceIdIsStablePerInstallation) {
    StartOptions options;
    options.deviceId = std::nullopt;
    runMain(app.app(), options);
    const std::string first = globals().deviceId;
    EXPECT_EQ(first.size(), 36u);
    relaunch();
    runMain(app.app(), options);
    EXPECT_EQ(globals().deviceId, first);
    EXPECT_FALSE(vars().get<bool>("swtichAccount", false));
}

}  // namespace
}  // namespace game
