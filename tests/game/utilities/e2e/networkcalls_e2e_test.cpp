/*
 * Plays the game client headless against a real server process and checks whole round trips: what
 * one call uploads, later calls must read back. SetUp starts the server first, because startReal
 * needs its URL to bring up the machine with real web requests. A test then plants records with
 * uploadAs, asks for something through calls() and lets waitFor turn frames until the answer
 * shows. Client and test share the global game state, so players are set up, and accounts changed,
 * by writing to that state directly.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/net/curl_web_requests.h"
#include "engine/scenes/scene_manager.h"
#include "game/app/scene_keys.h"
#include "game/core/gift/gift.h"
#include "game/core/powerups/powerups.h"
#include "game/scenes/feature_overlays.h"
#include "game/scenes/menu.h"
#include "support/online_fixture.h"
#include "support/server_process.h"

namespace online_e2e {
namespace {

using online_test::Json;
namespace keys = game::scene_keys;

// The game's client, headless, against a real orvanti-server on this computer.
class EndToEnd : public online_test::OnlineTest {
  protected:
    void SetUp() override {
        // The skip returns from SetUp before a server exists, so server stays null and TearDown
        // has to cope with that.
        if (!ServerProcess::available())
            GTEST_SKIP() << "orvanti-server is not built (" << ServerProcess::binary()
                         << "); build the target orvanti-server to run these tests";
        server = std::make_unique<ServerProcess>(
            std::vector<std::string>{"--admin-token", "e2e-admin-token"});
        ASSERT_TRUE(server->running()) << "orvanti-server did not start";
    }
    void TearDown() override {
        // A skipped test never brought the machine up, so the base class has nothing to take down.
        // Otherwise the client goes first and the server last, so the client is never left talking
        // to a process that has ended.
        if (server) OnlineTest::TearDown();
        server.reset();
    }

    // The machine with every feature of the game and the real web requests.
    void startReal(std::string device) {
        // The base fixture's fields are filled in before startOnline, which builds the machine.
        deviceId = std::move(device);
        realWeb = true;
        serverUrl = server->url();
        online_test::MachineOptions options;
        options.features = {
            game::scenes::installMenu,
            game::core::powerups::install(std::make_shared<game::scenes::FeatureScreens>()),
            game::core::gift::install(std::make_shared<game::scenes::FeatureScreens>())};
        startOnline(options);
        // Has to equal the token handed to the server in SetUp, as the client acts as
        // administrator in the delete test.
        game::globals().settings.serverAdminToken = "e2e-admin-token";
    }

    // Turns frames (and real time) until pred holds or the seconds ran out.
    bool waitFor(const std::function<bool()>& pred, double seconds = 8) {
        const auto until = std::chrono::steady_clock::now() +
                           std::chrono::milliseconds(static_cast<int>(seconds * 1000));
        while (std::chrono::steady_clock::now() < until) {
            app().frames(1);
            if (pred()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return pred();
    }
    // Tells only that no request is open, not that the last one succeeded.
    bool idle() { return calls().web().inFlight() == 0; }

    // One player's upload under an account of its own.
    void uploadAs(const std::string& account, const std::string& name, int64_t credits,
                  const std::string& avatar) {
        game::Globals& g = game::globals();
        g.deviceTable.deviceID = account;
        g.storeTable.username = name;
        g.storeTable.avatar = avatar;
        g.wallet.setBalance(game::Credits(credits), "test");
        calls().submitUsersData(false, false);
        ASSERT_TRUE(waitFor([this] { return idle(); }));
    }

    std::unique_ptr<ServerProcess> server;
};

TEST_F(EndToEnd, FirstRunRestoresTheRecordTheServerHolds) {
    startReal("e2e-device-restore");
    // Values a new record does not have, so finding them later proves they came from the server.
    store().level = 9;
    store().stats.spins = 321;
    uploadAs("e2e-device-restore", "Keeper", 45678, "17");

    // A fresh record on the same device, as after a reinstall.
    store() = game::records::readPlayer(Json::object(), app().wallClock().nowSeconds(),
                                        game::globals().random());
    ASSERT_EQ(credits(), 1000);
    calls().restoreUsersData();
    ASSERT_TRUE(waitFor([this] { return credits() == 45678; }));
    EXPECT_EQ(store().level, 9);
    EXPECT_EQ(store().stats.spins, 321);
    EXPECT_EQ(store().username, "Keeper");
}

TEST_F(EndToEnd, TheLeaderboardsListThePlayersUploaded) {
    startReal("e2e-a");
    uploadAs("e2e-a", "Ada", 9000, "3");
    uploadAs("e2e-b", "Bea", 12000, "4");
    uploadAs("e2e-c", "", 500, "5");
    calls().showLeaderboards("alltime", false);
    // The board can be on screen before its rows have arrived, hence both conditions.
    ASSERT_TRUE(waitFor([this] { return board() && !board()->rows().empty(); }));
    const auto& rows = board()->rows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].name, "Bea");
    EXPECT_EQ(rows[0].score, "12,000");
    EXPECT_EQ(rows[1].name, "Ada");
    EXPECT_EQ(rows[2].name, "No Name");
    EXPECT_TRUE(rows[2].own);  // the last upload was this device's
    EXPECT_TRUE(board()->rankShown());

    // The rank of the last account: two players are ahead of 500 credits.
    calls().currentRank();
    // currentRank is empty until an answer has been read, which makes it a usable signal for the
    // wait.
    ASSERT_TRUE(waitFor([this] { return store().stats.currentRank.has_value(); }));
    EXPECT_EQ(*store().stats.currentRank, 3);
}

TEST_F(EndToEnd, AnAccountSwitchJoinsTheTwoAccounts) {
    startReal("e2e-old-phone");
    uploadAs("e2e-old-phone", "Mover", 7000, "8");
    // The record comes to a new device: start-up sees another device ID.
    vars().set(keys::kOldAccountId, std::string("e2e-old-phone"));
    vars().set(keys::kSwitchAccount, true);
    uploadAs("e2e-new-phone", "Mover", 7100, "8");
    // The fallback is true, so the check holds only if the upload really stored false.
    EXPECT_FALSE(vars().get<bool>(keys::kSwitchAccount, true));

    calls().showLeaderboards("alltime", false);
    ASSERT_TRUE(waitFor([this] { return board() && !board()->rows().empty(); }));
    // Without the join there would be two rows, 7,100 and 7,000.
    ASSERT_EQ(board()->rows().size(), 1u);
    EXPECT_EQ(board()->rows()[0].deviceID, "e2e-new-phone");
    EXPECT_EQ(board()->rows()[0].score, "7,100");
}

TEST_F(EndToEnd, ALevelUpUploadsTheRecord) {
    startReal("e2e-leveller");
    // One spin's diamonds short of the next level.
    store().diamonds.totalDiamonds = 1e9;
    ASSERT_TRUE(tapSpin());
    // The limit is 30 s instead of the usual 8, as the whole spin has to play out before the level
    // rises.
    ASSERT_TRUE(waitFor([this] { return store().level >= 2; }, 30));
    // The level-up overlay's silent upload has gone out and come back.
    ASSERT_TRUE(waitFor([this] { return idle(); }, 15));
    // The server now holds the raised level.
    store().level = 1;
    calls().restoreUsersData();
    ASSERT_TRUE(waitFor([this] { return store().level >= 2; }, 15));
}

TEST_F(EndToEnd, DebugLookUpAndDeleteThroughTheServer) {
    startReal("e2e-admin");
    // Vic has 300 credits against 100, so his row is the first; the administrator uploads last, so
    // the client ends up under that account.
    uploadAs("e2e-victim", "Vic", 300, "2");
    uploadAs("e2e-admin", "Admin", 100, "1");
    game::globals().isDebug = true;
    calls().showLeaderboards("alltime", false);
    ASSERT_TRUE(waitFor([this] { return board() && board()->rows().size() == 2; }));
    ASSERT_EQ(board()->rows()[0].name, "Vic");
    ASSERT_TRUE(app().tap(*board()->rows()[0].avatar));
    ASSERT_TRUE(waitFor([this] { return board() && board()->dialog() != nullptr; }));
    EXPECT_TRUE(showing("Delete user Vic?"));
    // Holding a shared_ptr keeps the button alive even if the tap takes the dialog down.
    std::shared_ptr<engine::DisplayObject> deleteButton;
    for (const auto& child : board()->dialog()->children())
        if (child->name == "Delete") deleteButton = child;
    ASSERT_NE(deleteButton, nullptr);
    app().tap(*deleteButton);
    ASSERT_TRUE(waitFor([this] { return showing("User deleted"); }));
    // The notice alone does not prove the deletion; the list has to shrink from two rows to one as
    // well.
    ASSERT_TRUE(waitFor([this] { return board() && board()->rows().size() == 1; }));
    EXPECT_EQ(board()->rows()[0].name, "Admin");
}

}  // namespace
}  // namespace online_e2e
