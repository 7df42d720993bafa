/*
 * Checks that the CSV ledger records each wallet move exactly. Both tests open a Ledger, let it
 * follow the global wallet, move credits through the game's own code and destroy the ledger before
 * reading its file back. The short test pins the text and sums of a few known moves; the long one
 * plays thousands of spins and re-adds the lines from the opening balance. Amounts are compared as
 * whole thousandths of a credit, so no rounding tolerance is needed.
 */
#include "game/core/wallet/ledger.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "engine/files/files.h"
#include "engine/time/timers.h"
#include "engine/time/tweens.h"
#include "game/core/autoplay.h"
#include "game/utilities/scores.h"
#include "support/machine_scene.h"

namespace game::core::testing {
namespace {

// One parsed row of the ledger: amount is the signed move, credits the balance after it.
struct Line {
    int64_t spin;
    std::string kind;
    Credits amount;
    Credits credits;
};

// Rebuilds the amount from whole thousandths without passing through a double, which could hide a
// small error. "-1468.6" gives whole "1468" and fraction "6", padded to "600", so 1468 * 1000 +
// 600 = 1468600 units, negated at the end.
Credits parseCredits(const std::string& text) {
    // Plain decimals only: digits, an optional sign and point, never an exponent.
    EXPECT_EQ(text.find_first_not_of("-0123456789."), std::string::npos) << text;
    const size_t point = text.find('.');
    // The sign is taken from the text, not from the parsed whole part: for "-0.6" the whole part
    // is 0 and would lose it.
    const bool negative = text[0] == '-';
    // Without a point, find returns npos; the count is then huge and substr stops at the end of
    // the text.
    const std::string whole = text.substr(negative ? 1 : 0, point - (negative ? 1 : 0));
    std::string fraction = point == std::string::npos ? "" : text.substr(point + 1);
    // Checked before the resize, which would silently cut a fourth decimal off.
    EXPECT_LE(fraction.size(), 3u) << text;
    fraction.resize(3, '0');
    const int64_t units = std::stoll(whole) * 1000 + std::stoll(fraction);
    return Credits::fromUnits(negative ? -units : units);
}

// Expects the header first, then four comma-separated fields a row. A blank or broken row makes
// std::stoll throw, which fails the test rather than skipping the row.
std::vector<Line> readLedger(const fs::path& path) {
    std::ifstream in(path);
    std::string text;
    std::getline(in, text);
    EXPECT_EQ(text, Ledger::kHeader);
    std::vector<Line> lines;
    while (std::getline(in, text)) {
        std::stringstream row(text);
        std::string spin, kind, amount, credits;
        std::getline(row, spin, ',');
        std::getline(row, kind, ',');
        std::getline(row, amount, ',');
        std::getline(row, credits, ',');
        lines.push_back({std::stoll(spin), kind, parseCredits(amount), parseCredits(credits)});
    }
    return lines;
}

class LedgerTest : public MachineTest {
  protected:
    fs::path ledgerPath() { return app()->files().documentsDir() / "ledger.csv"; }
    // Lets a run be repeated with another seed from the environment; 7 when the variable is not
    // set, 0 when its text has no leading number.
    static uint64_t seed() {
        const char* text = std::getenv("ORVANTI_LEDGER_SEED");
        return text ? std::strtoull(text, nullptr, 10) : 7;
    }
};

// A documents directory in memory where there is one (/dev/shm), else in the temporary folder.
struct MemoryDocuments {
    MemoryDocuments() {
        std::error_code ec;
        // The error_code overload answers false where /dev/shm can't be examined, instead of
        // throwing. The random suffix below keeps runs at the same time out of each other's
        // directory.
        const fs::path base =
            fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
        dir = base / ("orvanti-ledger-" + std::to_string(std::random_device{}()));
        fs::create_directories(dir);
    }
    ~MemoryDocuments() {
        std::error_code ec;
        // Errors are dropped because an exception leaving a destructor would end the test program.
        fs::remove_all(dir, ec);
    }
    fs::path dir;
};

TEST_F(LedgerTest, EveryMoveIsOneLineWithItsSignedAmountAndTheBalanceAfter) {
    start();
    std::string error;
    auto ledger = Ledger::open(ledgerPath(), error);
    ASSERT_TRUE(ledger) << error;
    ledger->follow(globals().wallet);
    std::vector<std::string> told;
    auto listening = globals().wallet.onMove(
        [&](const CreditMove& move) { told.push_back(kindText(move) + " " + move.amount.text()); });

    // Set directly, not through the wallet, so it adds no line: the four lines expected below all
    // come from the calls that follow.
    store().credits = Credits(1000);
    store().stats.spins = 41;
    const Json bucketsBefore = records::toJson(store())["scores"];
    updateScores(-25.0, true);
    // As doubles 0.2 + 0.4 is slightly more than 0.6, yet the ledger must hold exactly 600 units.
    updateScores(0.2 + 0.4, true);
    updateScores(0.0, true);  // no move, no line
    globals().wallet.grant(Credits(500), "topUp");
    // Only the bet and the win count in the scores: -25 + 0.6 = -24.4, without the grant of 500.
    EXPECT_EQ(records::toJson(store())["scores"]["monthly"].begin().value().dump(), "-24.4");
    // Setting a balance is logged as the difference: 7 - 1475.6 = -1468.6.
    globals().wallet.setBalance(Credits(7), "restore");
    ledger.reset();

    const auto lines = readLedger(ledgerPath());
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].spin, 42);  // the bet pays for the spin about to start
    EXPECT_EQ(lines[0].kind, "bet");
    EXPECT_EQ(lines[0].amount, Credits(-25));
    EXPECT_EQ(lines[0].credits, Credits(975));
    EXPECT_EQ(lines[1].kind, "win");
    EXPECT_EQ(lines[1].amount, Credits::fromUnits(600));
    EXPECT_EQ(lines[1].credits, Credits::fromUnits(975'600));
    EXPECT_EQ(lines[2].kind, "grant:topUp");
    EXPECT_EQ(lines[2].credits, Credits::fromUnits(1'475'600));
    EXPECT_EQ(lines[3].kind, "grant:restore");
    EXPECT_EQ(lines[3].amount, Credits::fromUnits(-1'468'600));
    EXPECT_EQ(lines[3].credits, Credits(7));
    EXPECT_EQ(told, (std::vector<std::string>{"bet -25", "win 0.6", "grant:topUp 500",
                                              "grant:restore -1468.6"}));
}

// Ten thousand spins of the shipped machine in virtual time: the ledger accounts for every
// credit, line by line and in total, and the saved record holds the same balance. A minute or
// more under the sanitizers, so it runs in the slow set.
using LedgerSlow = LedgerTest;
TEST_F(LedgerSlow, TenThousandSpinsReconcileExactly) {
    constexpr int64_t kSpins = 10000;
    MachineOptions options;
    options.seed = seed();
    start(options);
    // Every spin saves the records twice, each save synced to disk: on a memory file system
    // the run takes seconds instead of minutes.
    const MemoryDocuments documents;
    globals().documentsDirectory = documents.dir;
    // Taken before the ledger starts to follow the wallet, so that the sum of all lines starts
    // from the right balance.
    const Credits start = store().credits;
    std::string error;
    auto ledger = Ledger::open(ledgerPath(), error);
    ASSERT_TRUE(ledger) << error;
    ledger->follow(globals().wallet);

    Autoplay autoplay(app().app(), kSpins);
    bool ended = false;
    // The loop below has no time limit; only this callback ends it.
    autoplay.onFinished = [&] { ended = true; };
    while (!ended) app().frames(60);
    // The message prints the state that can hold a spin back, to show where a short run got stuck.
    EXPECT_EQ(autoplay.spinsStarted(), kSpins)
        << "overlay " << (app()->scenes().overlayShown() ? app()->scenes().overlayName() : "-")
        << " spinning " << state().boolean.areReelsSpinning << " payout "
        << scene()->winning()->payoutRunning() << " minigame " << state().boolean.isInMinigame
        << " freeSpins " << device().freeSpins << " orb " << state().boolean.isWildOrbMoving
        << " drumroll " << state().boolean.isDrumroll << " timers "
        << app()->timers().pendingCount() << " tweens " << app()->tweens().runningCount()
        << " stopped " << state().number.stoppedReels << " scatters " << state().number.scatterIcons
        << " toSpin " << ::testing::PrintToString(state().tables.reelsToSpin) << " requests "
        << reels().stopRequest(1) << reels().stopRequest(2) << reels().stopRequest(3)
        << reels().stopRequest(4) << reels().stopRequest(5);
    ledger.reset();

    const auto lines = readLedger(ledgerPath());
    Credits bets, wins, grants, balance = start;
    int64_t betLines = 0;
    for (const Line& line : lines) {
        balance += line.amount;
        // Stops at the first line whose balance doesn't follow from the one before, naming its
        // spin and kind.
        ASSERT_EQ(line.credits, balance) << line.spin << " " << line.kind;
        if (line.kind == "bet") {
            ASSERT_LT(line.amount, Credits());
            // Bet amounts are negative, so subtracting them makes bets a positive total: a line of
            // -25 adds 25.
            bets -= line.amount;
            ++betLines;
        } else if (line.kind == "win") {
            wins += line.amount;
        } else {
            ASSERT_EQ(line.kind.rfind("grant:", 0), 0u) << line.kind;
            grants += line.amount;
        }
    }
    EXPECT_EQ(store().credits, start - bets + wins + grants);
    EXPECT_GT(wins, Credits());
    EXPECT_LE(betLines, kSpins);  // free spins cost nothing
    // Guards against a run made up mostly of free spins, which would say little about bets.
    EXPECT_GT(betLines, kSpins / 2);
    // Read back from the saved table, so the balance is compared after its trip through the file,
    // not just in memory.
    const auto saved = loadsave::loadTable(records::kStoreFile);
    ASSERT_TRUE(saved);
    EXPECT_EQ(records::readPlayer(*saved, 0, globals().random()).credits, store().credits);
}

}  // namespace
}  // namespace game::core::testing
