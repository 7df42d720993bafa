#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "game/core/autoplay.h"
#include "game/core/round/round.h"
#include "game/core/rules/odds.h"
#include "game/core/rules/outcome.h"
#include "support/machine_scene.h"

namespace {

using game::core::MachineRules;
using game::core::RoundPhase;
using game::core::SpinOutcome;
using game::core::VisibleGrid;

using PlayAndOdds = game::core::testing::MachineTest;

// The shipped machine played by itself on a fixed seed: every spin's outcome in play is the one
// the odds simulation's functions make of the same result grid. The grid at rest is the rules'
// resting grid; without orbs the whole outcome is the same; with orbs (their draws come from
// the app's generator in play) everything decided before the first orb is, and the paylines
// are those of the grid the orbs left.
TEST_F(PlayAndOdds, AgreeOnEverySpinOfAFixedSeed) {
    game::core::testing::MachineOptions options;
    options.seed = 6;
    start(options);
    const auto& def = definition();
    const MachineRules rules(def);
    game::core::Autoplay autoplay(app().app(), 40);
    bool ended = false;
    autoplay.onFinished = [&] { ended = true; };

    int64_t last = -1;
    int compared = 0, withOrbs = 0, paying = 0;
    auto check = [&] {
        const game::core::Round* round = scene()->spinCycle()->round();
        if (round && round->spin() != last && round->phase() >= RoundPhase::presenting) {
            last = round->spin();
            const SpinOutcome& played = round->outcome;
            const VisibleGrid resting = game::core::restingGrid(def, state().tables.reelCombos);
            const auto cells = played.landed.cells();
            EXPECT_EQ(cells.size(), resting.cells().size());
            for (std::size_t i = 0; i < cells.size() && i < resting.cells().size(); ++i) {
                EXPECT_EQ(cells[i].value, resting.cells()[i].value) << "spin " << last;
                EXPECT_EQ(cells[i].special, resting.cells()[i].special) << "spin " << last;
            }
            engine::Random any(1);
            SpinOutcome again;
            rules.resolveSpin(resting, any, {store().betAmount.toDouble(), false}, again);
            EXPECT_EQ(played.scatterIcons, again.scatterIcons) << "spin " << last;
            EXPECT_EQ(played.freeSpinsWon, again.freeSpinsWon) << "spin " << last;
            EXPECT_EQ(played.diamonds, again.diamonds) << "spin " << last;
            EXPECT_EQ(played.orbs.empty(), again.orbs.empty()) << "spin " << last;
            if (played.orbs.empty()) {
                EXPECT_EQ(played.winningPaylines, again.winningPaylines) << "spin " << last;
                EXPECT_EQ(played.bonusIcons, again.bonusIcons) << "spin " << last;
                EXPECT_EQ(played.minigame, again.minigame) << "spin " << last;
                EXPECT_DOUBLE_EQ(played.totalSpinWinnings, again.totalSpinWinnings);
            } else {
                ++withOrbs;
                game::core::Evaluation evaluation;
                rules.paylines().evaluate(played.grid.cells(), false, evaluation);
                EXPECT_EQ(played.winningPaylines, evaluation.winningPaylines) << "spin " << last;
            }
            paying += !played.winningPaylines.empty();
            ++compared;
        }
        return ended;
    };
    ASSERT_TRUE(runUntil(check, 3'600'000));
    EXPECT_GE(compared, 40);
    EXPECT_GT(paying, 5);
    EXPECT_GT(withOrbs, 0) << "the seed should bring a comet";
}

}  // namespace
