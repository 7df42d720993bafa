#include <gtest/gtest.h>

#include "engine/display/text.h"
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

bool textOnScreen(const engine::Group& group, std::string_view wanted) {
    for (const auto& child : group.children()) {
        if (auto text = std::dynamic_pointer_cast<engine::Text>(child)) {
            if (text->text() == wanted && !text->isRemoved()) return true;
        } else if (child->isGroup() &&
                   textOnScreen(static_cast<const engine::Group&>(*child), wanted)) {
            return true;
        }
    }
    return false;
}

int occurrences(const std::string& text, std::string_view part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// Saves that fail are said once on standard error, not at every save, and their end is said
// with their count; the player's notice stays up while saves keep failing (minutes, taps on the
// machine) and goes when one succeeds; the run's exit code tells whether its last save failed.
TEST_F(SavesTest, FailedSavesAreSaidOncePerChangeOfStateAndPlayGoesOn) {
    start();
    app().advance(5000);
    const fs::path good = globals().documentsDirectory;
    const fs::path blocker = good / "blocker";
    engine::writeFileAtomic(blocker, "a file where a folder should be");
    globals().documentsDirectory = blocker / "documents";
    const auto noticeUp = [&] {
        return textOnScreen(app()->display().stage(), SavePolicy::kFailedNotice);
    };

    const int64_t writesBefore = globals().saves.writes();
    ::testing::internal::CaptureStderr();
    for (int spin = 0; spin < 2; ++spin) {
        ASSERT_TRUE(tapSpin());
        ASSERT_TRUE(runUntilIdle());
        app().advance(60000);
        EXPECT_TRUE(noticeUp()) << "spin " << spin;
    }
    std::string errors = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(occurrences(errors, "could not save"), 1) << errors;
    EXPECT_NE(errors.find("could not save devicestore.json"), std::string::npos) << errors;
    const int64_t failed = globals().saves.failures();
    EXPECT_EQ(failed, globals().saves.writes() - writesBefore);  // every write failed
    EXPECT_GE(failed, 10);                                       // five a spin at least
    EXPECT_TRUE(globals().saves.failing());
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(globals().saves.exitCode(0), 1);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("last save of the records failed"),
              std::string::npos);

    globals().documentsDirectory = good;
    const int64_t spinsNow = spins();
    ::testing::internal::CaptureStderr();
    ASSERT_TRUE(tapSpin());
    ASSERT_TRUE(runUntilIdle());
    errors = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(errors.find("saved again, after " + std::to_string(failed) + " failed saves"),
              std::string::npos)
        << errors;
    EXPECT_EQ(occurrences(errors, "orvanti:"), 1) << errors;
    const auto saved = loadsave::loadTable(records::kStoreFile);
    ASSERT_TRUE(saved);
    EXPECT_EQ((*saved)["stats"]["spins"], spinsNow + 1);
    app().advance(1000);
    EXPECT_FALSE(noticeUp());
    EXPECT_FALSE(globals().saves.failing());
    EXPECT_EQ(globals().saves.exitCode(0), 0);
}

}  // namespace
}  // namespace game::core::testing
