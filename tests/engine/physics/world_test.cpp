/*
 * Steps small physics worlds by hand and checks what their collision listeners receive, when they
 * receive it and what they may do meanwhile. DropFixture drops a ball through a sensor band onto a
 * ground bar; its listener records the tag of what the ball met and then passes the event to an
 * optional hook, which a test sets before it steps the world. The other world tests build their
 * own scenes for queued events, pivots and a world destroyed from its own listener. FixedStep is
 * checked alone, as plain arithmetic on frame times.
 */
#include "engine/physics/world.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using engine::physics::BodyKind;
using engine::physics::Box;
using engine::physics::Circle;
using engine::physics::Collision;
using engine::physics::ContactPhase;
using engine::physics::World;

// A ball dropped onto a ground bar and a sensor band it passes through on the way.
class DropFixture : public ::testing::Test {
  protected:
    DropFixture() : world({0, 20}, {.unitsPerMetre = 20}) {
        ground = world.createBody({.kind = BodyKind::staticBody,
                                   .position = {360, 1000},
                                   .shapes = {{.geometry = Box{.width = 720, .height = 10}}},
                                   .tag = "ground"});
        band = world.createBody(
            {.kind = BodyKind::staticBody,
             .position = {360, 600},
             .shapes = {{.geometry = Box{.width = 720, .height = 5}, .isSensor = true}},
             .tag = "band",
             .value = 7});
        // With no bounce the ball stays down after landing, so one landing adds one "ground" to
        // the list.
        ball = world.createBody({.kind = BodyKind::dynamicBody,
                                 .position = {360, 400},
                                 .shapes = {{.geometry = Circle{20}, .bounce = 0}},
                                 .tag = "ball"});
        listener = world.addCollisionListener([this](const Collision& c) {
            EXPECT_FALSE(world.isStepping()) << "a collision was delivered during the step";
            // The tag is stored before the hook runs, so a hook that removes the ball cannot keep
            // this contact out of the list. "?" marks a contact without the ball.
            if (c.phase == ContactPhase::began)
                began.push_back(c.with("ball") ? c.other(*ball)->tag() : "?");
            if (onBegan) onBegan(c);
        });
    }

    // Runs until the ball has touched the ground, at most 5 s.
    void runUntilGrounded() {
        for (int i = 0; i < 600 && !grounded(); ++i) world.step();
    }
    bool grounded() const {
        for (const auto& t : began)
            if (t == "ground") return true;
        return false;
    }

    World world;
    std::shared_ptr<engine::physics::Body> ground, band, ball;
    engine::Connection listener;
    std::vector<std::string> began;
    // Empty unless a test sets it. It is called for each delivered event, whatever its phase, not
    // just for beginnings.
    std::function<void(const Collision&)> onBegan;
};

TEST_F(DropFixture, EventsArriveAfterTheStepInTheOrderFound) {
    runUntilGrounded();
    ASSERT_EQ(began, (std::vector<std::string>{"band", "ground"}));
    // The bar's top is half its height above its centre, at 995, and the ball's centre rests one
    // radius above that, at 975.
    EXPECT_NEAR(ball->position().y, 1000 - 5 - 20, 2.0f);
}

TEST_F(DropFixture, AHandlerMayRemoveBodiesAndChangeGravity) {
    onBegan = [this](const Collision& c) {
        if (c.with("band")) {
            world.removeBody(ball);
            world.setGravity({0, 60});
        }
    };
    // Running on for the full 600 steps gives a ball that was not removed time to reach the ground
    // and add a second tag.
    for (int i = 0; i < 600; ++i) world.step();
    EXPECT_EQ(began, (std::vector<std::string>{"band"}));
    EXPECT_TRUE(ball->isRemoved());
    EXPECT_EQ(world.bodyCount(), 2u);
    EXPECT_FLOAT_EQ(world.gravity().y, 60);
    // Contact starts near y = 577.5, the band's top edge at 597.5 less the radius of 20, which
    // lies within the 30 allowed.
    EXPECT_NEAR(ball->position().y, 600, 30) << "a removed body keeps its last place";
}

TEST(PhysicsWorld, ARemovedBodysQueuedEventsAreDropped) {
    // Two balls land on the ground in the same step; the first handler removes the other
    // ball, whose event, already queued, must not follow.
    World world({0, 20}, {.unitsPerMetre = 20});
    world.createBody({.kind = BodyKind::staticBody,
                      .position = {360, 500},
                      .shapes = {{.geometry = Box{.width = 720, .height = 10}}},
                      .tag = "ground"});
    std::vector<std::shared_ptr<engine::physics::Body>> balls;
    for (float x : {200.0f, 500.0f}) {
        balls.push_back(world.createBody({.kind = BodyKind::dynamicBody,
                                          .position = {x, 400},
                                          .shapes = {{.geometry = Circle{20}}},
                                          .tag = "ball"}));
    }
    int delivered = 0;
    auto connection = world.addCollisionListener([&](const Collision& c) {
        if (c.phase != ContactPhase::began) return;
        ++delivered;
        const auto& ball = c.with("ball");
        for (auto& other : balls) {
            if (other != ball) world.removeBody(other);
        }
    });
    for (int i = 0; i < 300 && delivered == 0; ++i) world.step();
    // The loop above stops at the first delivery; these extra steps would bring out the second
    // ball's event if it were still queued.
    for (int i = 0; i < 60; ++i) world.step();
    EXPECT_EQ(delivered, 1);
    EXPECT_EQ(world.bodyCount(), 2u);
}

TEST(PhysicsWorld, PivotsGoWithTheirBodiesAndStopEndsDelivery) {
    World world({0, 20});
    auto anchor = world.createBody({.kind = BodyKind::staticBody,
                                    .position = {360, 0},
                                    .shapes = {{.geometry = Box{.width = 1, .height = 1}}}});
    auto bob = world.createBody({.kind = BodyKind::dynamicBody,
                                 .position = {360, 100},
                                 .shapes = {{.geometry = Circle{20}}}});
    auto joint = world.createPivot(*anchor, *bob, {360, 0});
    ASSERT_TRUE(joint);
    bob->applyImpulse({50, 0}, bob->position());
    for (int i = 0; i < 120; ++i) world.step();
    // The bob starts 100 below the pivot point (360, 0), so its distance from that point must stay
    // 100 however far it swings.
    const engine::Vec2 p = bob->position();
    EXPECT_NEAR(std::hypot(p.x - 360, p.y), 100, 2) << "the pivot holds the bob on its circle";
    EXPECT_GT(std::abs(p.x - 360), 5) << "the impulse swung it";

    world.removeBody(bob);
    EXPECT_TRUE(joint->isRemoved());
    EXPECT_EQ(world.jointCount(), 0u);
    world.removeJoint(joint);  // already gone: nothing happens

    world.stop();
    EXPECT_EQ(world.advance(1000), 0);
}

TEST(FixedStep, CarriesTheRemainderAndCapsAStall) {
    engine::physics::FixedStep step(1000.0 / 120, 8);
    int total = 0;
    // Each 16.67 ms frame holds two steps of 8.33 ms, so 60 frames must give exactly 120 despite
    // rounding.
    for (int frame = 0; frame < 60; ++frame) total += step.take(1000.0 / 60);
    EXPECT_EQ(total, 120);
    EXPECT_EQ(step.take(1000.0 / 30), 4);
    EXPECT_EQ(step.take(5000), 8) << "a stall does not run 600 steps";
    // The time beyond the 8 steps is dropped, not carried, or later frames would keep catching up.
    EXPECT_EQ(step.carriedMs(), 0);
    EXPECT_EQ(step.take(-3), 0);
}

}  // namespace

namespace {

TEST(PhysicsWorld, AListenerMayDestroyTheWorld) {
    // A scene torn down from a collision handler takes its world with it; the step in progress
    // must not touch the freed world (the sanitizer build watches this).
    auto world = std::make_unique<World>(engine::Vec2{0, 20}, engine::physics::WorldSettings{});
    world->createBody({.kind = BodyKind::staticBody,
                       .position = {360, 500},
                       .shapes = {{.geometry = Box{.width = 720, .height = 10}}}});
    for (float x : {200.0f, 500.0f}) {
        world->createBody({.kind = BodyKind::dynamicBody,
                           .position = {x, 450},
                           .shapes = {{.geometry = Circle{20}}}});
    }
    int delivered = 0;
    // The connection outlives the world here, so its own destructor runs after the world is gone.
    auto connection = world->addCollisionListener([&](const Collision&) {
        ++delivered;
        world.reset();
    });
    // Both balls start at the same height, so a second landing may be waiting when the world goes;
    // delivered must still be 1. Testing world ends the loop before a null pointer is used.
    for (int i = 0; i < 120 && world; ++i) world->advance(1000.0 / 60);
    EXPECT_FALSE(world);
    EXPECT_EQ(delivered, 1);
}

}  // namespace
