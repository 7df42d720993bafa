#include <gtest/gtest.h>

#include "engine/files/files.h"
#include "game/utilities/save_policy.h"
#include "support/machine_scene.h"

namespace game::core::testing {
namespace {

using SavesTest = MachineTest;

// The same three icons on every row: a small win on several paylines, credited in steps.
const std::vector<std::vector<int>> kSmallWin = {{1, 1, 1, 2, 3}, {1, 1, 1, 2, 3}, {1, 1, 1, 2, 3}};

// A winning spin credits its win in many steps, but the player record is written twice: when
// the bet is taken and when the round is over. The device record is written once more, when the
// outcome is fixed, so that a game stopped before the win was credited can still pay it.
TEST_F(SavesTest, AWinningSpinWritesEachRecordAtItsStartAndItsEndOnly) {
    start();
    app().advance(5000);  // the splash-free start has settled
    landGrid(kSmallWin);
    const int64_t writesBefore = globals().saves.writes();
    const double before = credits();
    int moves = 0;
    auto counting = globals().wallet.onMove([&](const CreditMove&) { ++moves; });
    ASSERT_TRUE(tapSpin());
    EXPECT_TRUE(globals().saves.inRound());
    ASSERT_TRUE(runUntilIdle());
    EXPECT_GT(credits(), before - store().betAmount.toDouble());  // it won
    EXPECT_GT(moves, 2);                                          // the bet and several steps
    EXPECT_EQ(globals().saves.writes() - writesBefore, 5);
    EXPECT_FALSE(globals().saves.inRound());
    // What is on disk is what is in memory.
    const auto saved = loadsave::loadTable(records::kStoreFile);
    ASSERT_TRUE(saved);
    EXPECT_EQ(*saved, records::toJson(store()));
}

// A save that fails says so every time on standard error, tells the player once, and the game
// plays on; the next save after the trouble has gone writes the record as it is then.
TEST_F(SavesTest, AFailedSaveIsReportedAndPlayGoesOn) {
    start();
    app().advance(5000);
    std::vector<std::string> notices;
    globals().saves.notify = [&](const std::string& text) { notices.push_back(text); };
    const fs::path good = globals().documentsDirectory;
    const fs::path blocker = good / "blocker";
    engine::writeFileAtomic(blocker, "a file where a folder should be");
    globals().documentsDirectory = blocker / "documents";

    ::testing::internal::CaptureStderr();
    for (int spin = 0; spin < 2; ++spin) {
        ASSERT_TRUE(tapSpin());
        ASSERT_TRUE(runUntilIdle());
    }
    const std::string errors = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(errors.find("could not save gamestore.json"), std::string::npos) << errors;
    EXPECT_NE(errors.find("could not save devicestore.json"), std::string::npos) << errors;
    EXPECT_EQ(globals().saves.failures(), 10);  // five writes a spin, two spins
    EXPECT_EQ(notices, std::vector<std::string>{SavePolicy::kFailedNotice});

    globals().documentsDirectory = good;
    const int64_t spinsNow = spins();
    ASSERT_TRUE(tapSpin());
    ASSERT_TRUE(runUntilIdle());
    const auto saved = loadsave::loadTable(records::kStoreFile);
    ASSERT_TRUE(saved);
    EXPECT_EQ((*saved)["stats"]["spins"], spinsNow + 1);
    EXPECT_EQ(notices.size(), 1u);
}

}  // namespace
}  // namespace game::core::testing
