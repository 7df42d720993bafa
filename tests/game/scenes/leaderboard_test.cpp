/*
 * Drives the leaderboard screen through the online fixture, whose recorded requests the tests
 * answer by hand. A test shows a board, finds the request this sent, answers it with JSON built by
 * row and boardOf, runs a frame and then reads the scene or the stage. The open helper joins these
 * steps; tests that look at the screen before its answer call showLeaderboards themselves. An
 * answer is addressed by the id of its request, so the board has to be shown first.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "engine/device/device_info.h"
#include "engine/display/text.h"
#include "engine/events/event_bus.h"
#include "engine/scenes/scene_manager.h"
#include "support/online_fixture.h"
#include "support/screen_check.h"

namespace online_test {
namespace {

// "p" + number, written so GCC 12 sees no string overflow in it.
std::string numbered(std::string prefix, int n) {
    prefix += std::to_string(n);
    return prefix;
}

// The avatar is plain JSON because the tests send it both as text ("3") and as a number (7).
Json row(const std::string& id, const std::string& name, Json avatar, double score) {
    return Json{{"deviceID", id}, {"username", name}, {"avatar", avatar}, {"score", score}};
}

// A null rank leaves usersRank out of the answer altogether, which is the case where the screen
// keeps its rank group hidden.
Json boardOf(Json rows, Json rank = nullptr) {
    Json result{{"leaderboards", {{"leaderboardData", std::move(rows)}}}};
    if (!rank.is_null()) result["usersRank"] = rank;
    return result;
}

class LeaderboardTest : public OnlineTest {
  protected:
    // Opens the screen and answers its request with result.
    game::scenes::LeaderboardScene* open(const std::string& timeframe, const Json& result) {
        // Resetting comes first so that the board is asked for again even if it was fetched a
        // moment ago. Without a new request the answer below would go to an old one, or to none.
        calls().resetUpdateTime(timeframe);
        calls().showLeaderboards(timeframe, false);
        web->respond(web->last("timeframe=" + timeframe)->id, 200, result.dump());
        // The answer reaches the screen during a frame, so the scene is read only after one has
        // run.
        app().frames(1);
        return board();
    }
};

TEST_F(LeaderboardTest, RowsNamesOwnRowAndTheEndOfTheList) {
    startOnline();
    // The fourth entry carries an error in place of a player and ends the list: Dan, who follows
    // it, is not shown, and three rows remain.
    Json rows = Json::array({row("a", "Ann", "3", 125000), row(deviceId, "Me", 7, 900),
                             row("c", "", "999", 12.5), Json{{"error", "rest unavailable"}},
                             row("d", "Dan", "1", 5)});
    auto* screen = open("weekly", boardOf(rows));
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(screen->rows().size(), 3u);
    EXPECT_EQ(screen->rows()[0].score, "125,000");
    // An empty name from the server is replaced by a fixed text.
    EXPECT_EQ(screen->rows()[2].name, "No Name");
    EXPECT_TRUE(screen->rows()[1].own);
    EXPECT_EQ(screen->rankText(), "2");  // the own row's number
    EXPECT_FALSE(screen->rankShown());   // without usersRank the group stays hidden
    EXPECT_TRUE(screen->errors().empty());
}

// However long the name, it stays left of the score and inside its own row.
TEST_F(LeaderboardTest, LongNamesKeepClearOfTheScoreAndInsideTheirRow) {
    startOnline();
    Json rows = Json::array({row("a", "Maximilian Alexander von Sternberg-Holstein der Dritte",
                                 "3", 123456789),
                             row("b", "Wolfeschlegelsteinhausenbergerdorff", "1", 98765432),
                             row("c", "Jo", "1", 5)});
    auto* screen = open("weekly", boardOf(rows));
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(screen->rows().size(), 3u);
    for (const auto& r : screen->rows()) {
        std::shared_ptr<engine::Text> name, score;
        // The texts are recognised by their content, so what the row reports as its name must be
        // exactly what is drawn, even where a long name was changed to fit.
        for (const auto& child : r.group->children())
            if (auto text = std::dynamic_pointer_cast<engine::Text>(child)) {
                if (text->text() == r.name) name = text;
                if (text->text() == r.score) score = text;
            }
        ASSERT_TRUE(name && score) << r.name;
        const engine::RectF n = name->contentBounds(), sc = score->contentBounds();
        // The first child of a row's group serves as its background, and its top and bottom are
        // the limits for the name.
        const engine::RectF band = r.group->children().front()->contentBounds();
        EXPECT_LE(n.right(), sc.x) << r.name;
        EXPECT_GE(n.y, band.y) << r.name;
        EXPECT_LE(n.bottom(), band.bottom()) << r.name;
    }
}

// The empty board tells the player why it is empty: on its way, offline, or not coming.
TEST_F(LeaderboardTest, AnEmptyBoardSaysWhy) {
    startOnline();
    // Gives the message on the card, an empty string when the board shows no card, and "no board"
    // when there is no screen at all. Removed cards are passed over, as they may still be among
    // the children.
    auto cardText = [this]() -> std::string {
        auto* screen = board();
        if (!screen) return "no board";
        for (const auto& child : screen->view().children())
            if (child->name == "stateCard" && !child->isRemoved())
                for (const auto& part : static_cast<const engine::Group&>(*child).children())
                    if (part->name == "stateMessage")
                        return std::static_pointer_cast<engine::Text>(part)->text();
        return "";
    };
    calls().resetUpdateTime("weekly");
    calls().showLeaderboards("weekly", false);
    app().frames(1);
    EXPECT_EQ(cardText(), "Loading the leaderboard");
    web->respond(web->last("timeframe=weekly")->id, 200,
                 boardOf(Json::array({row("a", "Ann", "3", 100)})).dump());
    app().frames(1);
    EXPECT_EQ(cardText(), "") << "the rows replace the card";

    // With notices on, a lost request delivers nothing: the board stops saying it is loading.
    calls().resetUpdateTime("monthly");
    calls().showLeaderboards("monthly", true);
    app().frames(1);
    web->fail(web->last("timeframe=monthly")->id, "could not connect");
    // No answer will come after the failure, so the board has to change its message by itself
    // within these seven seconds.
    app().advance(7000);
    EXPECT_EQ(cardText(), "The leaderboard could not be loaded");

    fakeDevice->status = engine::DeviceInfo::kNoInternet;
    calls().resetUpdateTime("daily");
    calls().showLeaderboards("daily", true);
    app().frames(1);
    EXPECT_EQ(cardText(), "No internet connection");
    // The same wait as above, but the offline message must not turn into the one about a failed
    // load.
    app().advance(7000);
    EXPECT_EQ(cardText(), "No internet connection");
}

TEST_F(LeaderboardTest, DraggingScrollsTheListWithinItsRows) {
    startOnline();
    Json rows = Json::array();
    for (int i = 0; i < 50; ++i) rows.push_back(row(numbered("p", i), "P", "1", 50 - i));
    auto* screen = open("daily", boardOf(rows));
    ASSERT_EQ(screen->rows().size(), 50u);
    app().touch(engine::TouchPhase::began, 360, 900);
    app().touch(engine::TouchPhase::moved, 360, 700);
    app().touch(engine::TouchPhase::ended, 360, 700);
    // The offset follows the finger: from y = 900 to 700 is -200.
    EXPECT_FLOAT_EQ(screen->scrollOffset(), -200);
    // This drag is 400 downwards, which from -200 would end at +200; the offset stops at 0
    // instead.
    app().touch(engine::TouchPhase::began, 360, 500);
    app().touch(engine::TouchPhase::moved, 360, 900);
    app().touch(engine::TouchPhase::ended, 360, 900);
    EXPECT_FLOAT_EQ(screen->scrollOffset(), 0);  // not past the first row
    // Far beyond the end of the list. The offset must stop short of the full height of fifty rows,
    // or the last row would have left the view.
    screen->scrollTo(-1e6);
    EXPECT_GT(screen->scrollOffset(), -50 * game::scenes::LeaderboardLayout::kRowH);
}

TEST_F(LeaderboardTest, TheRankAndWhereItIsKept) {
    startOnline();
    store().stats.rankHistory = {4321};
    calls().showLeaderboards("daily", false);
    ASSERT_NE(board(), nullptr);
    EXPECT_EQ(board()->rankText(), "4,321");  // the last rank known, until a result says
    // The rank arrives as text here and as a number further down; both must be understood.
    web->respond(web->last("timeframe=daily")->id, 200, boardOf(Json::array(), "1234").dump());
    app().frames(1);
    EXPECT_EQ(board()->rankText(), "1,234");
    EXPECT_TRUE(board()->rankShown());
    EXPECT_FALSE(store().stats.currentRank);  // not the all-time board: shown, not kept
    // The all-time board is the one whose rank is stored, so currentRank goes from empty to 77.
    open("alltime", boardOf(Json::array(), 77));
    EXPECT_EQ(store().stats.currentRank, 77);
}

TEST_F(LeaderboardTest, AnErrorShowsInsteadOfTheList) {
    startOnline();
    // Holds rows and a rank as well as the error, to show that the error wins over both.
    Json both = boardOf(Json::array({row("a", "Ann", "3", 1)}), 3);
    both["error"] = "Server busy";
    auto* screen = open("daily", both);
    EXPECT_EQ(screen->errors(), std::vector<std::string>{"Server busy"});
    EXPECT_TRUE(screen->rows().empty());
    EXPECT_FALSE(screen->rankShown());
    EXPECT_TRUE(showing("Server busy"));
}

TEST_F(LeaderboardTest, TabsFollowTheMachinesTitles) {
    MachineOptions one;
    // With a single title there is nothing to switch between, so no tabs are made.
    one.machineData = [](Json& data) { data["leaderboardButtons"] = Json::array({"Daily"}); };
    startOnline(one);
    calls().showLeaderboards("daily", false);
    EXPECT_TRUE(board()->tabs().empty());
    // Ends the first machine by hand, because a second one with other titles is started within the
    // same test.
    TearDown();

    MachineOptions four;
    four.machineData = [](Json& data) {
        data["leaderboardButtons"] = Json::array({"Daily", "Weekly", "Monthly", "All Time"});
    };
    startOnline(four);
    calls().showLeaderboards("daily", false);
    ASSERT_EQ(board()->tabs().size(), 4u);
    // The tab's name is the timeframe used in the request, not the title shown: "All Time" becomes
    // "alltime".
    EXPECT_EQ(board()->tabs()[3]->name, "alltime");
    ASSERT_TRUE(app().tap(*board()->tabs()[3]->children().front()));
    // Asked for again after the tap, since changing the tab may put a new scene in place of the
    // old one.
    ASSERT_NE(board(), nullptr);
    EXPECT_EQ(board()->category(), "alltime");
    EXPECT_NE(web->last("timeframe=alltime"), nullptr);
}

TEST_F(LeaderboardTest, ClosingAsksForAnInterstitial) {
    startOnline();
    std::vector<Json> ads;
    auto listening = app()->events().addListener("adListener", [&](const engine::AppEvent& e) {
        // The event is valid only during the call, so its params are copied, by way of their text,
        // into a record that outlives it.
        ads.push_back(Json{{"intent", e.intent}, {"params", Json::parse(e.params.dump())}});
        return engine::AppEventAnswer{};
    });
    calls().showLeaderboards("daily", false);
    ASSERT_TRUE(app().tap(*board()->closeButton()));
    ASSERT_EQ(ads.size(), 1u);
    EXPECT_EQ(ads[0]["intent"], "show");
    EXPECT_EQ(ads[0]["params"]["adType"], "inter");
    EXPECT_EQ(ads[0]["params"]["placement"], "leaderboard");
    app().advance(50);
    EXPECT_EQ(board(), nullptr);

    calls().showLeaderboards("daily", false);
    // The press alone leaves the board open; the release closes it. Closing this way asks for an
    // ad as well, which makes two in all, and must not quit the app.
    EXPECT_TRUE(app().keyDown("back"));
    EXPECT_NE(board(), nullptr);
    EXPECT_TRUE(app().keyUp("back"));
    app().advance(50);
    EXPECT_EQ(board(), nullptr);
    EXPECT_FALSE(app()->quitting());
    EXPECT_EQ(ads.size(), 2u);
}

TEST_F(LeaderboardTest, ATappedRankNoticeOpensTheAllTimeBoard) {
    startOnline();
    calls().currentRank();
    web->respond(web->last("currentrank")->id, 200, R"({"rank":5})");
    app().frames(1);
    std::shared_ptr<engine::DisplayObject> notice;
    // A std::function rather than a plain lambda, because the search calls itself for each group
    // it meets.
    std::function<void(const engine::Group&)> find = [&](const engine::Group& g) {
        for (const auto& child : g.children()) {
            if (auto text = std::dynamic_pointer_cast<engine::Text>(child);
                text && text->text() == "NEW RANK:\n#5")
                notice = child;
            else if (child->isGroup())
                find(static_cast<const engine::Group&>(*child));
        }
    };
    // Gives the notice time to appear before the stage is searched for it.
    app().advance(300);
    // The search starts at the stage because the notice shows over the machine while no board is
    // open.
    find(app()->display().stage());
    ASSERT_NE(notice, nullptr);
    app().tap(*notice);
    ASSERT_NE(board(), nullptr);
    EXPECT_EQ(board()->category(), "alltime");
}

TEST_F(LeaderboardTest, DebugModeLooksUpAndDeletesAPlayer) {
    startOnline();
    game::Globals& g = game::globals();
    g.isDebug = true;
    g.settings.serverAdminToken = "admin-token-from-settings";
    auto* screen = open("daily", boardOf(Json::array({row("victim-1", "Vic", "2", 50)})));
    ASSERT_EQ(screen->rows().size(), 1u);
    // In debug mode a tap on a player's avatar starts the look-up of that player's scores.
    ASSERT_TRUE(app().tap(*screen->rows()[0].avatar));
    const auto* lookUp = web->last("event=usersscores");
    ASSERT_NE(lookUp, nullptr);
    // The whole address is compared, so the admin token cannot slip into it; it travels in the
    // single header checked below.
    EXPECT_EQ(lookUp->request.url,
              "https://games.example/get/v2/?event=usersscores&appName=orvanti&accountID=victim-1");
    ASSERT_EQ(lookUp->request.headers.size(), 1u);
    EXPECT_EQ(lookUp->request.headers[0].first, "X-Admin-Token");
    EXPECT_EQ(lookUp->request.headers[0].second, "admin-token-from-settings");
    // The monthly score is text among numbers, and all four must come out alike in the dialog.
    web->respond(lookUp->id, 200,
                 R"({"userScores":{"alltime":900,"monthly":"80","weekly":7,"daily":0}})");
    app().frames(1);
    ASSERT_NE(board()->dialog(), nullptr);
    EXPECT_TRUE(showing("Delete user Vic?"));
    EXPECT_TRUE(showing("Alltime-900\nMonthly-80\nWeekly-7\nDaily-0"));

    std::shared_ptr<engine::DisplayObject> deleteButton;
    for (const auto& child : board()->dialog()->children())
        if (child->name == "Delete") deleteButton = child;
    ASSERT_NE(deleteButton, nullptr);
    ASSERT_TRUE(app().tap(*deleteButton));
    const auto* remove = web->last("event=deleteuser");
    ASSERT_NE(remove, nullptr);
    // Counted after the delete request went out, so the one further request comes from the answer
    // to it.
    const size_t before = web->sent().size();
    web->respond(remove->id, 200, R"({"message":"deleted"})");
    app().frames(1);
    EXPECT_TRUE(showing("User deleted"));
    EXPECT_EQ(web->sent().size(), before + 1);  // the board is fetched afresh
    EXPECT_NE(web->last("timeframe=daily"), nullptr);

    // A refused look-up says so.
    screen = open("daily", boardOf(Json::array({row("victim-2", "Val", "2", 50)})));
    app().tap(*screen->rows()[0].avatar);
    web->respond(web->last("event=usersscores")->id, 403, R"({"message":"admin token required"})");
    app().frames(1);
    EXPECT_TRUE(showing("admin token required"));
}

// The screen with fifty players (the README's picture): the rows are drawn down the list.
TEST_F(LeaderboardTest, FiftyPlayersAreDrawnDownTheList) {
    MachineOptions options;
    options.machineData = [](Json& data) {
        data["leaderboardButtons"] = Json::array({"Daily", "Weekly", "Monthly", "All Time"});
    };
    startOnline(options);
    const char* names[] = {"Mira Okafor", "lucky_lars", "Jun Tanaka",  "SpinQueen", "Devi R.",
                           "Tomasz",      "Big Al 77",  "Ines Duarte", "Noor",      "CherryBomb"};
    Json rows = Json::array();
    double score = 2'480'500;
    for (int i = 0; i < 50; ++i) {
        // Index 6 is the player's own row, the seventh from the top, which agrees with the rank of
        // 7 sent along with the board.
        const std::string id = i == 6 ? deviceId : numbered("player-", i);
        std::string name = i == 6 ? "Player123456" : names[i % 10];
        // The ten names repeat, so from the eleventh row on the index is added to tell them apart:
        // row 10 becomes "Mira Okafor 10".
        if (i >= 10 && i != 6) name = numbered(name + " ", i);
        // Spreads the avatars over 1 to 110: index 0 gives 1, index 1 gives 38, and index 3 gives
        // 111 % 110 + 1 = 2. As 37 and 110 share no factor, no avatar comes twice in the fifty
        // rows.
        rows.push_back(row(id, name, std::to_string((i * 37) % 110 + 1), score));
        // Each score is 7 percent below the one before, rounded down to a whole number, so the
        // list stays in falling order.
        score = std::floor(score * 0.93);
    }
    store().avatar = "12";
    open("weekly", boardOf(rows, 7));
    app().advance(400);
    const engine::Pixels board = app().capture();
    screen_check::keep(board, "leaderboard");
    // Rows at the top and the bottom of the visible list each show text and avatars.
    EXPECT_GT(screen_check::detail(board, {40, 350, 640, 150}), 0.03);
    EXPECT_GT(screen_check::detail(board, {40, 900, 640, 150}), 0.03);
}

}  // namespace
}  // namespace online_test
