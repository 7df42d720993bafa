/*
 * Plays the rope-cutting game through touches, keys and virtual time, and checks its physics,
 * sign, payouts and clean-up. One test steps a bare rig in its own physics world; the others open
 * the scene through the fixture. A typical round opens the game, swipes through a link, places the
 * freed ball where the case needs it and runs until the game is over. The win screen, the hiding
 * of the scene and the prize follow on timers, so the order and size of the time steps matter.
 */
#include <algorithm>
#include <cmath>

#include "support/rope_chest_fixture.h"
#include "game/utilities/number_format.h"

namespace rope_chests_test {
namespace {

using game::minigames::cut_rope::CutRopeScene;
namespace rope = game::minigames::cut_rope;

// Holds the scene opened last as a plain pointer that each start() replaces. Tests copy what they
// need from it, such as a barrel's value, before the overlay closes.
class CutRope : public MinigameFixture {
  protected:
    CutRopeScene* start() {
        game = open<CutRopeScene>("cut_rope");
        return game;
    }
    // A finger drawn straight across the point, as touches on the background.
    void swipeThrough(engine::Vec2 p, float halfLength = 120) {
        // Four touches make one level stroke, 240 units wide by default, which crosses a hanging
        // rope from side to side. The middle move lands exactly on the point.
        app.touch(engine::TouchPhase::began, p.x - halfLength, p.y);
        app.touch(engine::TouchPhase::moved, p.x, p.y);
        app.touch(engine::TouchPhase::moved, p.x + halfLength, p.y);
        app.touch(engine::TouchPhase::ended, p.x + halfLength, p.y);
    }
    // Needs a rope that is still whole, since the segments are empty after a cut. The link's
    // position is read at the moment of the swipe, so it is hit wherever the swing has taken it. A
    // failed ASSERT here leaves only this helper, not the calling test.
    void cutNow() {
        swipeThrough(game->rig().segments[12]->position());
        app.advance(50);
        ASSERT_TRUE(game->ropeCut());
    }
    // Puts the ball at rest at p.
    void dropBallAt(engine::Vec2 p) {
        game->rig().ball->setPosition(p);
        // Clears the speed left from the swing, so the ball falls straight down. A case that wants
        // a sideways throw must set its velocity after this call.
        game->rig().ball->setVelocity({0, 0});
    }
    // Runs frame by frame until the game is over; false after 5 s.
    bool untilGameOver() {
        for (int i = 0; i < 300 && !game->isGameOver(); ++i) app.frames(1);
        return game->isGameOver();
    }
    // Measured from the point (kRopeX, -5), where the rope hangs from; y grows downwards.
    double distanceFromHook() const {
        const engine::Vec2 p = game->rig().ball->position();
        return std::hypot(p.x - rope::kRopeX, p.y + 5);
    }
    CutRopeScene* game = nullptr;
};

// The ball starts with its box's top-left corner at (360, 310), joined by the rope's end at
// (360, 340), the centre of the last link: it hangs by its left side, not below the joint.
TEST(CutRopeRig, EveryBallStartsAtItsTopLeftCornerAndHangsByItsSide) {
    for (const rope::BallKind& kind : rope::kBallKinds) {
        // A fresh world for each kind, so no body of the last rig can touch this one.
        engine::physics::World world({0, 20}, rope::kWorldSettings);
        const rope::Rig rig = rope::buildRig(world, kind, {750, 1500, 2250});
        const engine::Vec2 centre = rig.ball->position();
        EXPECT_FLOAT_EQ(centre.x - kind.radius, 360) << kind.name;
        EXPECT_FLOAT_EQ(centre.y - kind.radius, 310) << kind.name;
        const engine::Vec2 end = rig.segments.back()->position();
        ASSERT_FLOAT_EQ(end.x, rope::kRopeX);
        ASSERT_FLOAT_EQ(end.y, rope::kBallJointY);
        // Held by the rope, it swings down: its centre keeps its distance from the joint.
        const float held = std::hypot(centre.x - end.x, centre.y - end.y);
        float lowest = centre.y;
        // Two seconds in steps of a sixtieth. The distance may vary by 3 units, as the joint gives
        // a little under load.
        for (int i = 0; i < 120; ++i) {
            world.advance(1000.0 / 60);
            const engine::Vec2 p = rig.ball->position();
            const engine::Vec2 e = rig.segments.back()->position();
            EXPECT_NEAR(std::hypot(p.x - e.x, p.y - e.y), held, 3) << kind.name << " " << i;
            lowest = std::max(lowest, p.y);
        }
        // Lowest is the largest y reached. Without this check a ball frozen in place would pass
        // the distance test above.
        EXPECT_GT(lowest, centre.y + 0.5f * kind.radius) << kind.name << " swings down";
    }
}

TEST_F(CutRope, TheBallsPictureStartsAtTheTopLeftCorner) {
    for (uint64_t seed : {1u, 2u, 3u}) {
        // Seeded before the scene opens, so that each pass repeats the same random choices while
        // it is built.
        app->random().seed(seed);
        ASSERT_NE(start(), nullptr);
        const engine::RectF box = game->ballPicture().contentBounds();
        const float d = game->ballKind().radius * 2;
        EXPECT_NEAR(box.x, 360, 0.5) << game->ballKind().name;
        EXPECT_NEAR(box.y, 310, 0.5) << game->ballKind().name;
        EXPECT_NEAR(box.w, d, 0.5) << game->ballKind().name;
        EXPECT_NEAR(box.h, d, 0.5) << game->ballKind().name;
        // Closes the game so that the next pass can open its own.
        app.pressKey("back");
        app.advance(100);
    }
}

TEST_F(CutRope, ASwipeAcrossTheRopeCutsItAndTheBallFalls) {
    ASSERT_NE(start(), nullptr);
    EXPECT_EQ(game->rig().segments.size(), 35u);
    app.advance(1200);
    ASSERT_FALSE(game->ropeCut());
    const size_t bodies = game->world()->bodyCount();
    cutNow();
    EXPECT_FALSE(game->ballOnRope());
    EXPECT_TRUE(game->rig().segments.empty());
    EXPECT_EQ(game->world()->jointCount(), 0u);
    // Asks for more than 30 fewer bodies, not exactly 35, which leaves room for up to four added
    // since the count.
    EXPECT_LT(game->world()->bodyCount(), bodies - 30) << "the 35 links left the world";
    // Gravity alone acts on it now: 300 ms at 800 units/s2 add 240 units/s downwards.
    const float vy = game->rig().ball->velocity().y;
    app.advance(300);
    EXPECT_NEAR(game->rig().ball->velocity().y - vy, 240, 40) << "falls freely";

    // Swiping has stopped: the background draws no more blade.
    app.advance(400);
    EXPECT_EQ(game->bladeCount(), 0u);
    swipeThrough({360, 600});
    EXPECT_EQ(game->bladeCount(), 0u);
}

// The sign hangs in front of the rope and always says something: the instruction while the
// ball swings, a cheer while it falls, and how the drop went once it has landed.
TEST_F(CutRope, TheSignIsInFrontOfTheRopeAndNeverBlank) {
    ASSERT_NE(start(), nullptr);
    auto& view = game->view();
    // Gives a child's place in the view, where a later child is drawn in front of an earlier one,
    // or -1 when no child has the name.
    auto index = [&](const std::string& name) {
        for (size_t i = 0; i < view.numChildren(); ++i) {
            if (view.child(i)->name == name) return static_cast<int>(i);
        }
        return -1;
    };
    // Looks at the view's direct children only; text nested inside a group is not found.
    auto texts = [&] {
        std::vector<std::string> all;
        for (const auto& child : view.children()) {
            if (auto text = std::dynamic_pointer_cast<engine::Text>(child))
                all.push_back(text->text());
        }
        return all;
    };
    auto shows = [&](const std::string& text) {
        const auto all = texts();
        return std::find(all.begin(), all.end(), text) != all.end();
    };
    // Needed first: a missing rope would give -1, and any sign at all would then count as in front
    // of it.
    ASSERT_GE(index("rope"), 0);
    EXPECT_GT(index("sign"), index("rope"));
    EXPECT_TRUE(shows("SWIPE FINGER TO CUT THE ROPE"));
    app.advance(600);
    cutNow();
    EXPECT_FALSE(shows("SWIPE FINGER TO CUT THE ROPE"));
    EXPECT_TRUE(shows("GOOD LUCK!"));
    dropBallAt({rope::kBarrelX[1], rope::kBarrelY});
    ASSERT_TRUE(untilGameOver());
    EXPECT_TRUE(shows("GREAT SHOT!"));
}

TEST_F(CutRope, ASwipeThatMissesLeavesTheBallSwinging) {
    ASSERT_NE(start(), nullptr);
    app.advance(1000);
    swipeThrough({150, 1000}, 60);  // far below and beside the rope
    // Shows that the swipe was taken and drew a blade, so the rope is whole because the stroke
    // missed it.
    EXPECT_GT(game->bladeCount(), 0u);
    app.advance(400);
    EXPECT_EQ(game->bladeCount(), 0u) << "the blade is gone after 300 ms";
    EXPECT_FALSE(game->ropeCut());
    EXPECT_TRUE(game->ballOnRope());
    app.advance(6000);  // through the next push
    EXPECT_FALSE(game->isGameOver());
    // The rope runs from y = -5 to the joint at 340, which makes 345; the radius reaches on to the
    // ball's centre and 30 allows for stretch.
    EXPECT_LT(distanceFromHook(), 345 + game->ballKind().radius + 30) << "still on its rope";
    EXPECT_GT(std::abs(game->rig().ball->position().x - rope::kRopeX), 1) << "swinging";
}

// Two ways to win: crossing the sensor of barrel 0, and landing on the floor of barrel 2 after its
// sensor is taken out. Both must pay the barrel's value once and follow the same timing to the
// end.
TEST_F(CutRope, TheBarrelsSensorAndItsFloorBothWinItsValue) {
    struct Case {
        const char* name;
        size_t barrel;
        bool withoutSensor;
    };
    for (const Case c : {Case{"sensor", 0, false}, Case{"floor only", 2, true}}) {
        // Emptied on each pass, so that the size check at the end counts this game's payment
        // alone.
        prizes.clear();
        setLevel(3);
        ASSERT_NE(start(), nullptr);
        app.advance(500);
        cutNow();
        if (c.withoutSensor) {
            // The ball reaches the barrel's floor without crossing its sensor.
            game->world()->removeBody(game->rig().barrelParts[c.barrel * 4 + 3]);
        }
        dropBallAt({rope::kBarrelX[c.barrel], 900});
        // Copied now because it is still compared after the scene has closed.
        const double value = game->barrelValues()[c.barrel];
        ASSERT_TRUE(untilGameOver()) << c.name;
        EXPECT_TRUE(game->ballInBarrel()) << c.name;
        EXPECT_TRUE(game->rig().ball->isRemoved()) << c.name;
        EXPECT_EQ(game->amountWon(), value) << c.name;
        // At level 3 (L = 3) the barrels show 750 to 3750 in steps of 750.
        EXPECT_EQ(static_cast<int>(value) % 750, 0) << c.name;
        EXPECT_GE(value, 750);
        EXPECT_LE(value, 3750);
        // The steps bracket both timers: 700 and 800 ms lie around the win screen at 750, then
        // 2950 and 3050 around the hiding at 3000.
        app.advance(700);
        EXPECT_FALSE(game->winScreenShown()) << c.name;
        app.advance(100);
        ASSERT_TRUE(game->winScreenShown()) << c.name << ": 750 ms after the end began";
        EXPECT_EQ(game->winText(), std::string("$").append(game::utility::number_format(value, 0)));
        app.advance(2150);
        EXPECT_FALSE(game->isHiding()) << c.name;
        app.advance(100);
        EXPECT_TRUE(game->isHiding()) << c.name << ": 3000 ms after the end began";
        app.advance(game::minigames::kTransitionMs + 100);
        EXPECT_FALSE(overlayShown()) << c.name;
        ASSERT_EQ(prizes.size(), 1u) << c.name;
        EXPECT_EQ(prizes[0], value) << c.name;
    }
}

TEST_F(CutRope, TheFloorAndLeavingTheScreenPayTheLevelTimes100) {
    enum class Where { floor, offScreen, betweenRims };
    struct Case {
        const char* name;
        Where where;
    };
    // Between two barrels a large ball comes to rest on both rims and counts as a miss; a
    // small one drops through to the floor.
    for (const Case c : {Case{"floor", Where::floor}, Case{"off screen", Where::offScreen},
                         Case{"between rims", Where::betweenRims}}) {
        prizes.clear();
        setLevel(7);  // pays 700, not L x 100 = 600
        ASSERT_NE(start(), nullptr);
        app.advance(500);
        cutNow();
        if (c.where == Where::offScreen) {
            // Starts with its left side 5 units inside the left edge, so the push to the left soon
            // carries it off the screen.
            dropBallAt({game->ballKind().radius + 5, 700});
            game->rig().ball->setVelocity({-600, 0});
        } else if (c.where == Where::betweenRims) {
            dropBallAt({(rope::kBarrelX[0] + rope::kBarrelX[1]) / 2, 950});
        } else {
            // Clear the middle barrel away so the ball reaches the floor.
            for (size_t part = 4; part < 8; ++part)
                game->world()->removeBody(game->rig().barrelParts[part]);
            dropBallAt({rope::kBarrelX[1], 900});
        }
        // A ball lying on the rims touches neither floor nor sensor, so its game takes longer to
        // end than the other two.
        app.advance(c.where == Where::betweenRims ? 4500 : 1200);
        EXPECT_TRUE(game->isGameOver()) << c.name;
        EXPECT_FALSE(game->ballInBarrel()) << c.name;
        EXPECT_EQ(game->amountWon(), 700) << c.name;
        if (c.where == Where::floor) {
            // Reaching the floor raises gravity from the 20 a game starts with to 60.
            EXPECT_FLOAT_EQ(game->world()->gravity().y, 60);
        }
        // Long enough for the 3000 ms until the scene hides and for its transition.
        app.advance(4000);
        EXPECT_FALSE(overlayShown()) << c.name;
        ASSERT_EQ(prizes.size(), 1u) << c.name;
        EXPECT_EQ(prizes[0], 700) << c.name;
    }
}

// Leaving early still reports a prize, exactly one of 0, so whoever opened the game hears that it
// ended. The banner hidden on opening comes back, and the game's sound is no longer registered.
TEST_F(CutRope, BackKeyBeforeTheCutPaysNothingAndShowsTheBannerAgain) {
    ASSERT_NE(start(), nullptr);
    EXPECT_EQ(bannerIntents, (std::vector<std::string>{"hide"}));
    app.advance(1000);
    EXPECT_TRUE(app.pressKey("back"));
    EXPECT_FALSE(overlayShown());
    app.advance(100);
    ASSERT_EQ(prizes.size(), 1u);
    EXPECT_EQ(prizes[0], 0);
    EXPECT_EQ(bannerIntents, (std::vector<std::string>{"hide", "show"}));
    EXPECT_FALSE(game::globals().sounds->isRegistered("woosh"));
}

TEST_F(CutRope, ASecondGameStartsClean) {
    ASSERT_NE(start(), nullptr);
    app.advance(500);
    cutNow();
    dropBallAt({rope::kBarrelX[1], 900});
    app.advance(5000);
    ASSERT_EQ(prizes.size(), 1u);
    // Kept to show later that the second game leaves the first payment untouched.
    const double first = prizes[0];

    // From here on game points to the new scene, whose state and gravity must not carry over from
    // the first.
    ASSERT_NE(start(), nullptr);
    EXPECT_FALSE(game->ropeCut());
    EXPECT_TRUE(game->ballOnRope());
    EXPECT_FALSE(game->isGameOver());
    EXPECT_EQ(game->amountWon(), 0);
    EXPECT_EQ(game->rig().segments.size(), 35u);
    EXPECT_FLOAT_EQ(game->world()->gravity().y, 20);
    // Two idle seconds give a timer or contact left from the first game time to show itself.
    app.advance(2000);
    EXPECT_FALSE(game->isGameOver()) << "nothing of the first game ends this one";
    cutNow();
    dropBallAt({rope::kBarrelX[0], 900});
    // Read before the long advance, during which the scene pays out and closes.
    const double second = game->barrelValues()[0];
    app.advance(5000);
    ASSERT_EQ(prizes.size(), 2u) << "each game paid once";
    EXPECT_EQ(prizes[0], first);
    EXPECT_EQ(prizes[1], second);
    EXPECT_EQ(bannerIntents, (std::vector<std::string>{"hide", "show", "hide", "show"}));
}

}  // namespace
}  // namespace rope_chests_test
