/*
 * Plays the celebration overlays on a simulated clock and checks what they show, when they close
 * and that closing hands control back to the payout flow. The mega win is opened through the
 * winning object, the other popups directly through the scene manager. The fixture's roundOvers
 * counter shows that the flow ran on after a closing. Times are advanced by hand, so the checks
 * sit just before and just after each deadline.
 */
#include <gtest/gtest.h>

#include "engine/particles/particle_emitter.h"
#include "game/scenes/coinexplode2.h"
#include "support/payout_flow.h"

namespace payout_test {
namespace {

using game::scenes::coinexplode2::CoinExplodeScene;

class MegaWinCelebration : public FlowFixture {
  protected:
    CoinExplodeScene* open(double creditsWon) {
        winning->coinExplode(5, creditsWon);
        // Gives null when no overlay is up or another scene is, so callers assert on it before
        // use.
        return dynamic_cast<CoinExplodeScene*>(app->scenes().overlay());
    }
};

TEST_F(MegaWinCelebration, CountsToTheTotalInItsSteps) {
    struct Case {
        double won;
        int steps;
        const char* afterTenSteps;
        const char* last;
    };
    const Case cases[] = {{10000, 100, "1,000", "10,000"},
                          {50000, 100, "5,000", "50,000"},
                          {3000, 40, "750", "3,000"},
                          {7777, 77, "1,010", "7,777"},
                          {30, 40, "0", "30"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.won);
        CoinExplodeScene* scene = open(c.won);
        ASSERT_NE(scene, nullptr);
        EXPECT_EQ(scene->shownText(), "0");
        // Ten steps of 50 ms, plus 8 ms so that the tenth has surely run. For 7777 that shows 10 x
        // 101 = 1,010; for 30 the step is 0, so the text stays "0" until the last step sets the
        // total.
        app.advance(10 * 50 + 8);
        EXPECT_EQ(scene->shownText(), c.afterTenSteps);
        // Stops 17 ms short of the last step; the next 25 ms carry the clock 8 ms past it.
        app.advance((c.steps - 10) * 50 - 25);
        EXPECT_FALSE(scene->finishing()) << "one step still to come";
        app.advance(25);
        EXPECT_TRUE(scene->finishing());
        EXPECT_EQ(scene->shownText(), c.last);
        app.advance(2400);
        EXPECT_EQ(overlayName(), "scenes/coinexplode2");
        app.advance(100 + 600);
        EXPECT_FALSE(app->scenes().overlayShown());
    }
    // Each closing ran the flow; the celebration itself credited nothing.
    EXPECT_EQ(roundOvers, 5);
    EXPECT_EQ(credits(), 1000);
}

TEST_F(MegaWinCelebration, FirstTapFinishesSecondDoesNothing) {
    CoinExplodeScene* scene = open(10000);
    ASSERT_NE(scene, nullptr);
    // Only 20 of the 100 steps have run by now, so the full total after the tap comes from the tap
    // and not from the counting.
    app.advance(1000);
    EXPECT_TRUE(app.tapAt(360, 150));
    EXPECT_TRUE(scene->finishing());
    EXPECT_EQ(scene->shownText(), "10,000");
    app.advance(1000);
    app.tapAt(360, 150);
    app.advance(1400);  // 2400 ms after the first tap
    EXPECT_EQ(overlayName(), "scenes/coinexplode2");
    // Had the second tap restarted the wait, the overlay would still be up here, 3100 ms after the
    // first tap.
    app.advance(100 + 600);  // hides 2500 ms after the first tap, not the second
    EXPECT_FALSE(app->scenes().overlayShown());
    EXPECT_EQ(roundOvers, 1);
}

TEST_F(MegaWinCelebration, FiveInARowAndFreeSpinsPopupCloseOnTheirOwn) {
    struct Case {
        const char* scene;
        double closesAfterMs;
    };
    for (const Case& c : {Case{"scenes/fiveinrow", 3000}, Case{"scenes/freespins", 2500}}) {
        SCOPED_TRACE(c.scene);
        // The counter keeps growing across the cases, so each one is measured from its own start.
        const int before = roundOvers;
        engine::SceneOptions options;
        options.isModal = true;
        options.params.set("freeSpins", 12);
        app->scenes().showOverlay(c.scene, options);
        app.advance(c.closesAfterMs - 100);
        EXPECT_EQ(overlayName(), c.scene);
        app.advance(100 + 600);
        EXPECT_FALSE(app->scenes().overlayShown());
        EXPECT_EQ(roundOvers, before + 1) << "the closing calls the payout flow";
    }
}

TEST_F(MegaWinCelebration, ParticlesOnlyWithSpecialEffects) {
    for (const char* name : {"scenes/fiveinrow", "scenes/freespins"}) {
        for (bool effects : {true, false}) {
            SCOPED_TRACE(std::string(name) + (effects ? " on" : " off"));
            // Set before the overlay opens, because the emitters are counted right after opening,
            // with no time advanced.
            game::globals().storeTable.specialeffects = effects;
            app->scenes().showOverlay(name, {.isModal = true});
            int emitters = 0;
            for (const auto& child : app->scenes().overlay()->view().children()) {
                // The comparison yields 0 or 1, so this counts the emitters among the view's
                // direct children; nested ones would not be found.
                emitters += dynamic_cast<engine::ParticleEmitter*>(child.get()) != nullptr;
            }
            EXPECT_EQ(emitters, effects ? 1 : 0);
            app->scenes().hideOverlay();
            app.advance(100);
        }
    }
}

}  // namespace
}  // namespace payout_test
