#include "game/core/round/round_record.h"

#include <gtest/gtest.h>

#include "engine/files/files.h"
#include "game/core/wallet/ledger.h"
#include "game/core/rules/outcome.h"
#include "support/machine_scene.h"
#include "support/tiny_machine.h"

// A game stopped mid-round, as a kill leaves it: only what is on disk survives. The next start
// reads the records and settles the round: the bet back while the outcome was not fixed, what
// it had won once it was (the free-spin pot included), and nothing twice.
namespace game::core::testing {
namespace {

// Three 1s from the left on all three rows: a small win on several paylines, counted.
const std::vector<std::vector<int>> kSmallWin = {{1, 1, 1, 2, 3}, {1, 1, 1, 2, 3}, {1, 1, 1, 2, 3}};
const std::vector<std::vector<int>> kNoWin = {{1, 2, 3, 4, 5}, {2, 3, 4, 5, 1}, {4, 5, 1, 2, 3}};
const std::vector<std::vector<int>> kScatters = {
    {8, 4, 8, 4, 8}, {2, 5, 2, 5, 2}, {3, 12, 3, 12, 3}};

// What the next start finds and does.
struct Restart {
    round_record::Settlement settlement;
    Credits credits;                  // the balance after it
    std::vector<std::string> ledger;  // the lines of the moves it made
    int64_t spins = 0;                // the stored spin count
    records::DeviceRecord device;
};

class RoundRecord : public MachineTest {
  protected:
    void SetUp() override {
        MachineOptions options;
        options.machineData = [](Json& data) {
            data["reels"]["miniGameAfterXSpins"] = 0;
            data["reels"]["freeSpinsFromScatters"] = 3;
        };
        start(options);
        app().advance(5000);
    }

    // The next start over the stored records, with a wallet of its own.
    Restart restart() {
        Restart out;
        const auto stored = [](std::string_view file) {
            return loadsave::loadRecord(file, 0).table.value_or(Json::object());
        };
        engine::Random random(1);
        records::PlayerRecord player = records::readPlayer(stored(records::kStoreFile), 0, random);
        out.device = records::readDevice(stored(records::kDeviceFile), 0, "test");
        Wallet wallet([&player]() -> records::PlayerRecord& { return player; },
                      [] {
                          return records::ScoreKeys{"0", "0", "1"};
                      });
        auto following = wallet.onMove(
            [&out](const CreditMove& move) { out.ledger.push_back(ledgerLine(move)); });
        out.settlement = round_record::settle(out.device, player, wallet, &definition());
        out.credits = player.credits;
        out.spins = player.stats.spins;
        return out;
    }

    static std::string ledgerLineFor(const Restart& next, Credits amount, Credits balance) {
        return std::to_string(next.spins) + ",grant:recovery," + amount.text() + "," +
               balance.text();
    }
};

using Kind = round_record::Settlement::Kind;

TEST_F(RoundRecord, AKillBeforeTheOutcomeIsFixedRefundsTheBet) {
    landGrid(kSmallWin);
    const Credits before = store().credits;
    const Credits bet = store().betAmount;
    ASSERT_TRUE(tapSpin());
    app().advance(300);  // the reels run, nothing has stopped
    ASSERT_TRUE(state().boolean.areReelsSpinning);

    const Restart next = restart();
    EXPECT_EQ(next.settlement.kind, Kind::refunded);
    EXPECT_EQ(next.credits, before);
    EXPECT_EQ(next.ledger, std::vector<std::string>{ledgerLineFor(next, bet, before)});
    EXPECT_FALSE(next.device.roundInPlay);
}

// Killed at the moments after the reels stopped, while the win is presented and counted: the
// whole win is paid once, whatever part of it had been counted in memory.
TEST_F(RoundRecord, AKillAfterTheOutcomeIsFixedPaysTheWholeWin) {
    const Credits bet = store().betAmount;
    struct Moment {
        const char* name;
        bool (*reached)(const SceneState&, const payout::Winning&);
    };
    const Moment moments[] = {
        {"reels at rest", [](const SceneState& s, const payout::Winning&) { return s.number.totalSpinWinnings > 0; }},
        {"counting", [](const SceneState&, const payout::Winning& w) { return w.payoutRunning(); }},
        {"part counted",
         [](const SceneState& s, const payout::Winning& w) {
             return w.payoutRunning() && s.number.amountWon > 0;
         }},
    };
    for (const Moment& m : moments) {
        SCOPED_TRACE(m.name);
        ASSERT_TRUE(runUntilIdle());
        landGrid(kSmallWin);
        const Credits before = store().credits;
        ASSERT_TRUE(tapSpin());
        ASSERT_TRUE(runUntil([&] { return m.reached(state(), *scene()->winning()); }));
        const Credits win = Credits::fromDouble(
            std::max(state().number.totalSpinWinnings, state().number.amountWon));
        ASSERT_GT(win, Credits());

        const Restart next = restart();
        EXPECT_EQ(next.settlement.kind, Kind::credited);
        EXPECT_EQ(next.credits, before - bet + win);
        EXPECT_EQ(next.ledger.size(), 1u);
    }
}

// Killed during a free-spin series: its remaining free spins go, the pot it had won stays.
TEST_F(RoundRecord, AKillDuringAFreeSpinSeriesPaysThePotSoFar) {
    scene()->spinCycle()->landGrids({gridOf(kScatters), gridOf(kSmallWin)});
    const Credits before = store().credits;
    const Credits bet = store().betAmount;
    ASSERT_TRUE(tapSpin());
    // Into the second free spin, its reels running: the pot holds the first two spins' wins.
    ASSERT_TRUE(runUntil(
        [&] {
            return device().freeSpins == 2 && state().number.freeSpinWinnings > 0 &&
                   reels().columns() > 0 && state().number.stoppedReels == 0 &&
                   state().number.totalSpinWinnings == 0;
        },
        60000));
    const Credits pot = Credits::fromDouble(state().number.freeSpinWinnings);

    const Restart next = restart();
    EXPECT_EQ(next.settlement.kind, Kind::credited);
    EXPECT_EQ(next.credits, before - bet + pot);
    EXPECT_EQ(next.ledger, std::vector<std::string>{ledgerLineFor(next, pot, before - bet + pot)});
}

// A round that ended leaves nothing to settle; and when the game stopped between the end's two
// writes (the player record credited, the device record still the one from mid-round) the
// stored balance tells that the round was settled: nothing is paid twice.
TEST_F(RoundRecord, ASettledRoundIsNeverPaidAgain) {
    landGrid(kSmallWin);
    ASSERT_TRUE(tapSpin());
    ASSERT_TRUE(runUntil([&] { return state().number.totalSpinWinnings > 0; }));
    const auto midRound = engine::readFile(globals().documentsDirectory / records::kDeviceFile);
    ASSERT_TRUE(midRound);
    ASSERT_TRUE(runUntilIdle());
    const Credits after = store().credits;
    EXPECT_EQ(restart().settlement.kind, Kind::none);

    engine::writeFileAtomic(globals().documentsDirectory / records::kDeviceFile, *midRound);
    const Restart next = restart();
    EXPECT_EQ(next.settlement.kind, Kind::alreadySettled);
    EXPECT_EQ(next.credits, after);
    EXPECT_TRUE(next.ledger.empty());
}

// The periodic minigame opens at the end of a round whose win has been credited (in memory
// only: the player record waits for the round's end), and hands in its prize. A kill after the
// prize was noted must lose neither the credited win nor the prize: the stored balance and the
// stored round agree, so the next start pays what the round still owed.
class RoundRecordWithAPrize : public RoundRecord {
  protected:
    void SetUp() override {
        MachineOptions options;
        options.machineData = [](Json& data) {
            data["reels"]["miniGameAfterXSpins"] = 1;
            data["minigames"] = Json::array({"vertical_wheel"});  // plays by itself
        };
        start(options);
        app().advance(5000);
    }
};

TEST_F(RoundRecordWithAPrize, AKillAfterTheWinWasCreditedAndAPrizeNotedLosesNothing) {
    landGrid(kSmallWin);
    const Credits before = store().credits;
    const Credits bet = store().betAmount;
    ASSERT_TRUE(tapSpin());
    ASSERT_TRUE(runUntil([&] { return state().boolean.isInMinigame; }, 60000));
    ASSERT_GT(store().credits, before - bet) << "the spin's win is credited before the minigame";
    const auto owed = [&] {
        const auto& round = globals().deviceTable.roundInPlay;
        return round ? round->owed : Credits();
    };
    ASSERT_TRUE(
        runUntil([&] { return !state().boolean.isInMinigame && owed() > Credits(); }, 60000));
    // What the game holds in memory: its balance and what the round still owes on top.
    const Credits held = store().credits + owed();

    const Restart next = restart();
    EXPECT_EQ(next.settlement.kind, Kind::credited);
    EXPECT_EQ(next.credits, held);
    EXPECT_EQ(next.ledger.size(), 1u);
}

// A losing spin's round is fixed at nothing: a kill then owes nothing and refunds nothing.
TEST_F(RoundRecord, AKillAfterALosingOutcomeOwesNothing) {
    landGrid(kNoWin);
    const Credits before = store().credits;
    const Credits bet = store().betAmount;
    ASSERT_TRUE(tapSpin());
    ASSERT_TRUE(runUntil([&] { return state().number.stoppedReels == columns(); }));
    app().advance(200);
    const Restart next = restart();
    EXPECT_EQ(next.settlement.kind, Kind::credited);
    EXPECT_EQ(next.credits, before - bet);
    EXPECT_TRUE(next.ledger.empty());
}

// The shipped machine, read as the next start reads it.
const MachineDefinition& shipped() {
    static const DefinitionLoad load = loadDefinition(core_test::shippedMachine());
    return load.definition;
}

// A win credited in memory: the balance moves and the round is told.
void creditWin(records::DeviceRecord& d, records::PlayerRecord& p, int64_t win) {
    p.credits += Credits(win);
    round_record::moved(d, p, Credits(win));
}

// The entry's arithmetic, event by event, as the records would be written together: what a
// start right after the last event would pay.
TEST(RoundInPlay, OwesWhatWasWonAndNotCredited) {
    struct Case {
        const char* name;
        void (*events)(records::DeviceRecord&, records::PlayerRecord&);
        Kind kind;
        Credits amount;
    };
    const Case cases[] = {
        {"bet taken", [](auto& d, auto& p) { round_record::betTaken(d, p, Credits(25)); },
         Kind::refunded, Credits(25)},
        {"outcome fixed",
         [](auto& d, auto& p) {
             round_record::betTaken(d, p, Credits(25));
             round_record::owes(d, p, Credits(40));
         },
         Kind::credited, Credits(40)},
        {"doubled, then a prize",
         [](auto& d, auto& p) {
             round_record::betTaken(d, p, Credits(25));
             round_record::owes(d, p, Credits(40));
             round_record::owes(d, p, Credits(80));
             round_record::handedIn(d, p, Credits(100));
         },
         Kind::credited, Credits(180)},
        {"part counted",
         [](auto& d, auto& p) {
             round_record::betTaken(d, p, Credits(25));
             round_record::owes(d, p, Credits(40));
             creditWin(d, p, 30);
         },
         Kind::credited, Credits(10)},
        {"all counted, more than owed",
         [](auto& d, auto& p) {
             round_record::owes(d, p, Credits(40));
             creditWin(d, p, 50);
         },
         Kind::credited, Credits()},
        {"ended",
         [](auto& d, auto& p) {
             round_record::betTaken(d, p, Credits(25));
             round_record::ended(d);
         },
         Kind::none, Credits()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::Random random(1);
        records::PlayerRecord player = records::readPlayer(Json::object(), 0, random);
        records::DeviceRecord device = records::readDevice(Json::object(), 0, "x");
        c.events(device, player);
        Wallet wallet([&player]() -> records::PlayerRecord& { return player; },
                      [] {
                          return records::ScoreKeys{"0", "0", "1"};
                      });
        const Credits before = player.credits;
        const auto settled = round_record::settle(device, player, wallet, &shipped());
        EXPECT_EQ(settled.kind, c.kind);
        EXPECT_EQ(settled.amount, c.amount);
        EXPECT_EQ(player.credits, before + c.amount);
        EXPECT_FALSE(device.roundInPlay);
    }
}

// What a crafted entry may claim: no more than the machine can pay at the entry's bet, and no
// win on top of a refund. The largest honest amount is still paid; one unit more is not.
TEST(RoundInPlay, PaysNoMoreThanARoundCanOwe) {
    const Credits bet(25);
    const Credits most = round_record::mostOwed(shipped(), bet, 1);
    struct Case {
        const char* name;
        records::RoundInPlay round;
        Kind kind;
        Credits paid;
    };
    const Case cases[] = {
        {"the most a round can owe", {8, bet, true, most, Credits()}, Kind::credited, most},
        {"one unit more", {8, bet, true, most + Credits::fromUnits(1), Credits()}, Kind::outOfBounds,
         Credits()},
        {"1e15 owed", {8, bet, true, Credits::fromDouble(1e15), Credits()}, Kind::outOfBounds,
         Credits()},
        {"a refund and a win", {8, bet, false, Credits(500), Credits()}, Kind::outOfBounds,
         Credits()},
        {"a bet off the ladder", {8, Credits(30), false, Credits(), Credits()}, Kind::outOfBounds,
         Credits()},
        {"a prize after the round's end", {8, Credits(), false, Credits(400), Credits()},
         Kind::refunded, Credits(400)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::Random random(1);
        records::PlayerRecord player = records::readPlayer(Json::object(), 0, random);
        records::DeviceRecord device = records::readDevice(Json::object(), 0, "x");
        device.roundInPlay = c.round;
        device.roundInPlay->credits = player.credits;
        Wallet wallet([&player]() -> records::PlayerRecord& { return player; },
                      [] {
                          return records::ScoreKeys{"0", "0", "1"};
                      });
        const Credits before = player.credits;
        const auto settled = round_record::settle(device, player, wallet, &shipped());
        EXPECT_EQ(settled.kind, c.kind);
        EXPECT_EQ(player.credits, before + c.paid);
        EXPECT_FALSE(device.roundInPlay);
    }
    // The bound is of the bet and the level: a higher rung or level may owe more.
    EXPECT_GT(round_record::mostOwed(shipped(), Credits(5000), 1), most);
    EXPECT_GT(round_record::mostOwed(shipped(), bet, 500), most);
}

// Without the machine nothing can be judged: the entry waits, nothing is paid.
TEST(RoundInPlay, WaitsForAMachineToJudgeBy) {
    engine::Random random(1);
    records::PlayerRecord player = records::readPlayer(Json::object(), 0, random);
    records::DeviceRecord device = records::readDevice(Json::object(), 0, "x");
    round_record::betTaken(device, player, Credits(25));
    Wallet wallet([&player]() -> records::PlayerRecord& { return player; },
                  [] {
                      return records::ScoreKeys{"0", "0", "1"};
                  });
    const Credits before = player.credits;
    EXPECT_EQ(round_record::settle(device, player, wallet, nullptr).kind, Kind::deferred);
    EXPECT_EQ(player.credits, before);
    EXPECT_TRUE(device.roundInPlay);
}

// The largest one spin can win is what the rules pay for the best grid: on a machine without
// bonus icons, all cells the top-paying multiplier wild. With bonus icons on screen the rules
// pay more, and still no more than the bound.
TEST(RoundInPlay, TheLargestWinOfASpinIsWhatTheRulesPay) {
    Json plain = core_test::tinyReelData();
    plain["reelIcons"][5]["special"] = "";  // no wild spread
    plain["reelIcons"][7]["special"] = "";  // no bonus
    struct Case {
        const char* name;
        Json reels;
        std::vector<std::vector<int>> rows;
        bool exact;
    };
    const Case cases[] = {
        {"all wild x2", plain, {{4, 4, 4, 4, 4}, {4, 4, 4, 4, 4}, {4, 4, 4, 4, 4}}, true},
        {"wilds over bonus icons",
         core_test::tinyReelData(),
         {{4, 4, 4, 4, 4}, {4, 4, 4, 4, 4}, {8, 8, 8, 8, 8}},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto load = core_test::loadTiny(c.reels);
        ASSERT_TRUE(load.ready());
        const MachineDefinition& machine = load.definition;
        VisibleGrid grid(3, 5);
        for (int r = 1; r <= 3; ++r)
            for (int col = 1; col <= 5; ++col) {
                const int v = c.rows[r - 1][col - 1];
                grid.at(r, col) = {v, machine.icon(v).special.get()};
            }
        engine::Random random(1);
        const SpinOutcome outcome = resolveSpin(machine, grid, random, {10, false});
        const Credits won = Credits::fromDouble(outcome.totalSpinWinnings);
        const Credits most = round_record::mostWonInOneSpin(machine, Credits(10));
        EXPECT_GT(won, Credits());
        if (c.exact)
            EXPECT_EQ(won, most);
        else
            EXPECT_LE(won, most);
    }
}

}  // namespace
}  // namespace game::core::testing
