// Timers and tweens under the manual clock, driven through the real loop.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/display/display.h"
#include "engine/testing/test_app.h"
#include "engine/time/easing.h"
#include "engine/time/timers.h"
#include "engine/time/tweens.h"

namespace {

using engine::Easing;
using engine::TestApp;
using engine::TweenOptions;
using engine::TweenProps;

// GoogleTest builds a new fixture for each test, so each one begins with its own app, clock,
// timers and tweens, and nothing scheduled in one test can fire in another.
class TimeTest : public ::testing::Test {
  protected:
    TestApp t;
    engine::Timers& timers() { return t->timers(); }
    engine::Tweens& tweens() { return t->tweens(); }
    // The rectangle starts at x 0 and y 0, which lets the tests read a tween's progress straight
    // from its position.
    std::shared_ptr<engine::Rectangle> rect() {
        return t->display().newRect(nullptr, 0, 0, 10, 10);
    }
};

TEST_F(TimeTest, TweenOf250msAt60fpsLandsOnItsFifteenthFrame) {
    auto r = rect();
    // Both variables live outside the loop because the completion callback captures them by
    // reference. It runs inside t.frames(1), so it records the number of the frame in progress; -1
    // means it has not run.
    int completedOnFrame = -1;
    int frame = 0;
    tweens().to(r, TweenProps{.x = 100.0f},
                {.timeMs = 250, .onComplete = [&] { completedOnFrame = frame; }});
    for (frame = 1; frame <= 20; ++frame) {
        t.frames(1);
        // Six frames of 16.67 ms make 100 ms, so x is 100 * 100 / 250 = 40.
        if (frame == 6) {
            EXPECT_NEAR(r->x, 40.0f, 1e-3f);  // 100 ms of 250, linear
        }
        // Frame 14 ends at 233.3 ms, short of 250, so the tween must neither have arrived nor
        // reported completion.
        if (frame == 14) {
            EXPECT_LT(r->x, 100.0f);
            EXPECT_EQ(completedOnFrame, -1);
        }
    }
    // 15 frames * 16.67 ms is exactly 250 ms; rounding in the summed time must not push the
    // landing to frame 16.
    EXPECT_EQ(completedOnFrame, 15);
    EXPECT_FLOAT_EQ(r->x, 100.0f);
    EXPECT_EQ(tweens().runningCount(), 0u);
}

TEST_F(TimeTest, TimersFireInDueOrderOnTheFirstFrameAtOrAfterTheirTime) {
    std::vector<std::string> log;
    // The returned callback outlives this call, so it copies the name; a reference would dangle
    // once the temporary string is gone. The log outlives the run and is shared by reference.
    auto at = [&](const std::string& name) {
        return [&log, name, this] { log.push_back(name + "@" + std::to_string(t->frameCount())); };
    };
    timers().after(50, at("fifty"));
    // Two timers with the same due time fire in the order they were started.
    timers().after(20, at("twentyA"));
    timers().after(20, at("twentyB"));
    timers().after(100, at("hundred"));
    // A timer started by a callback waits for the next frame even with no delay.
    timers().after(20, [&] { timers().after(0, at("chained")); });
    // The chained timer is started on frame 2 and runs on frame 3, ahead of the 50 ms one, because
    // its due time is the earlier of the two.
    t.advance(120);
    // frameCount() is the number of frames already finished: frame k runs with k-1 finished.
    // 20 ms is due on frame 2 (33.3 ms), 50 on frame 3 (50.0 ms), 100 on frame 6.
    EXPECT_EQ(log, (std::vector<std::string>{"twentyA@1", "twentyB@1", "chained@2", "fifty@2",
                                             "hundred@5"}));
}

TEST_F(TimeTest, RepeatingTimerKeepsItsRhythmAndCount) {
    std::vector<std::pair<int, double>> firings;
    // The second argument limits the number of firings, and the callback receives the firing's
    // number counted from 1.
    auto h = timers().every(100, 3, [&](int n) { firings.push_back({n, t.now()}); });
    // A second has room for ten firings at this interval, so stopping at three shows the limit at
    // work.
    t.advance(1000);
    ASSERT_EQ(firings.size(), 3u);
    // 100 ms is a whole six frames, so each firing falls on its exact time instead of being
    // rounded up to a later frame.
    EXPECT_NEAR(firings[0].second, 100, 1e-6);
    EXPECT_NEAR(firings[1].second, 200, 1e-6);
    EXPECT_NEAR(firings[2].second, 300, 1e-6);
    EXPECT_EQ(firings[2].first, 3);
    EXPECT_FALSE(h.pending());

    // A count of 0 repeats without end. The seventh firing cancels all timers from inside its own
    // callback, so the running timer must not be rescheduled afterwards; 2000 ms would otherwise
    // allow about 40 firings.
    int endless = 0;
    auto forever = timers().every(50, 0, [&](int) {
        if (++endless == 7) timers().cancelAll();
    });
    t.advance(2000);
    EXPECT_EQ(endless, 7);
    EXPECT_FALSE(forever.pending());
}

TEST_F(TimeTest, CancellingByTagStopsOnlyThatSet) {
    auto a = rect(), b = rect(), c = rect();
    int completions = 0;
    auto done = [&] { ++completions; };
    tweens().to(a, TweenProps{.x = 100.0f}, {.timeMs = 500, .tag = "bonusTag", .onComplete = done});
    tweens().to(b, TweenProps{.y = 100.0f}, {.timeMs = 500, .tag = "bonusTag", .onComplete = done});
    tweens().to(c, TweenProps{.x = 100.0f}, {.timeMs = 500, .onComplete = done});
    int tagged = 0;
    // The timer carries the same tag as two of the tweens, but timers and tweens keep separate
    // sets, so each has to be cancelled by its own call.
    timers().after(400, [&] { ++tagged; }, {.tag = "bonusTag"});
    // 250 ms is halfway through the tweens, x = 50, and still before the timer's 400 ms.
    t.advance(250);
    const float aHalf = a->x;
    tweens().cancelTag("bonusTag");
    timers().cancelTag("bonusTag");
    // This brings the total to 750 ms, past every end time above, so anything that survived the
    // cancelling would show.
    t.advance(500);
    EXPECT_FLOAT_EQ(a->x, aHalf);  // stays where it was stopped
    EXPECT_NEAR(aHalf, 50.0f, 1e-3f);
    EXPECT_FLOAT_EQ(c->x, 100.0f);
    EXPECT_EQ(completions, 1);  // only the untagged one
    EXPECT_EQ(tagged, 0);
}

TEST_F(TimeTest, CancelByTargetAndAll) {
    auto a = rect(), b = rect();
    tweens().to(a, TweenProps{.x = 100.0f}, {.timeMs = 300});
    // A second tween on the same object but another property; cancelling by target must take both
    // and leave the one on b.
    tweens().to(a, TweenProps{.alpha = 0.0f}, {.timeMs = 300});
    tweens().to(b, TweenProps{.x = 100.0f}, {.timeMs = 300});
    t.advance(100);
    tweens().cancelTarget(*a);
    EXPECT_EQ(tweens().runningCount(), 1u);
    tweens().cancelAll();
    EXPECT_EQ(tweens().runningCount(), 0u);
}

TEST_F(TimeTest, RemovingTheTargetMidTweenEndsTheTweenSafely) {
    auto group = t->display().newGroup();
    // A weak pointer lets the test see the child destroyed without keeping it alive. The inner
    // scope then drops the test's only strong reference to it.
    std::weak_ptr<engine::DisplayObject> child;
    int completions = 0;
    {
        auto inside = t->display().newRect(group.get(), 0, 0, 5, 5);
        child = inside;
        tweens().to(inside, TweenProps{.x = 100.0f},
                    {.timeMs = 500, .onComplete = [&] { ++completions; }});
    }
    auto kept = rect();  // removed but still referenced by the game
    tweens().to(kept, TweenProps{.x = 100.0f},
                {.timeMs = 500, .onComplete = [&] { ++completions; }});
    int ownedFirings = 0;
    engine::TimerOptions owned;
    // The timer is tied to the group's lifetime: once the group is gone it must not fire, even
    // though nobody cancels it.
    owned.withOwner(group);
    timers().after(
        300, [&] { ++ownedFirings; }, owned);

    // At 200 ms the tweens are under way and the owned timer, due at 300, has not fired.
    t.advance(200);
    group->removeSelf();  // destroys the child: only the tween's weak reference is left
    // The test's own reference must go too, or the group would stay alive and the child with it.
    group.reset();
    kept->removeSelf();
    // This object is still alive, so its tween has to end because of the removal, not because its
    // target expired. It must stay at the x it had then.
    const float keptAt = kept->x;
    EXPECT_TRUE(child.expired());
    t.advance(600);
    EXPECT_EQ(completions, 0);
    EXPECT_EQ(ownedFirings, 0);
    EXPECT_FLOAT_EQ(kept->x, keptAt);
    EXPECT_EQ(tweens().runningCount(), 0u);
}

TEST_F(TimeTest, DelayTakesStartValuesWhenItEndsAndDeltaMovesBy) {
    auto r = rect();
    r->y = 10;
    // A second tween queued behind the first, as a bounce does: it must start from where the
    // first one left the object, not from where it stood when queued.
    tweens().to(r, TweenProps{.y = 30.0f}, {.timeMs = 100, .easing = Easing::outSine});
    tweens().to(r, TweenProps{.y = 10.0f},
                {.timeMs = 100, .delayMs = 100, .easing = Easing::inSine});
    // At 100 ms the first tween ends just as the second one's delay runs out, so y is 30 and
    // becomes the second one's start.
    t.advance(100);
    EXPECT_FLOAT_EQ(r->y, 30.0f);
    t.advance(100);
    EXPECT_FLOAT_EQ(r->y, 10.0f);

    // With delta the values are amounts to add. x is set to 20 after the tween is queued and ends
    // at 20 + 5 = 25, so the start is read when the tween begins to run.
    tweens().to(r, TweenProps{.x = 5.0f, .rotation = 90.0f}, {.timeMs = 50, .delta = true});
    r->x = 20;
    t.advance(100);
    EXPECT_FLOAT_EQ(r->x, 25.0f);
    EXPECT_FLOAT_EQ(r->rotation, 90.0f);
}

TEST_F(TimeTest, EndlessThereAndBackReturnsToStartEachPass) {
    auto r = rect();
    r->rotation = -5;
    auto h = tweens().to(r, TweenProps{.rotation = 20.0f},
                         {.timeMs = 4000, .easing = Easing::continuousLoop, .iterations = 0});
    // Half of a pass is the far point: the easing gives 1 there and falls back to 0 by the end of
    // the pass.
    t.advance(2000);
    EXPECT_NEAR(r->rotation, 20.0f, 1e-3f);
    t.advance(2000);
    EXPECT_NEAR(r->rotation, -5.0f, 1e-3f);
    // A quarter into the second pass the easing gives 0.5, so the rotation is -5 + 25 * 0.5 = 7.5.
    t.advance(1000);
    EXPECT_NEAR(r->rotation, 7.5f, 1e-3f);
    EXPECT_TRUE(h.running());
}

TEST_F(TimeTest, FrameListenersGetTheFrameTimeRatio) {
    std::vector<double> ratios;
    auto listener =
        t->addFrameListener([&](const engine::FrameEvent& e) { ratios.push_back(e.ratio); });
    t.frames(2);
    // The clock is moved by hand and a single step follows, so the loop sees one frame of triple
    // length, not three frames.
    t.clock().advance(3 * engine::kFrameMs);  // a long frame: three frames' worth of time
    t->step();
    listener.disconnect();
    // This frame runs after the disconnect; a listener still attached would add a fourth ratio.
    t.frames(1);
    ASSERT_EQ(ratios.size(), 3u);
    EXPECT_NEAR(ratios[0], 1.0, 1e-9);
    EXPECT_NEAR(ratios[1], 1.0, 1e-9);
    EXPECT_NEAR(ratios[2], 3.0, 1e-9);
}

// One point on a curve: t is the progress from 0 to 1, expected the eased value there.
struct EaseCase {
    Easing easing;
    double t;
    double expected;
};

TEST(Easing, KnownPoints) {
    const EaseCase cases[] = {
        {Easing::linear, 0.3, 0.3},
        {Easing::inSine, 0.5, 1 - std::cos(M_PI / 4)},
        {Easing::outSine, 0.5, std::sin(M_PI / 4)},
        {Easing::inOutSine, 0.5, 0.5},
        {Easing::outBounce, 1.0, 1.0},
        {Easing::outBounce, 1 / 2.75, 1.0},
        {Easing::continuousLoop, 0.5, 1.0},
        {Easing::continuousLoop, 1.0, 0.0},
        {Easing::continuousLoop, 0.25, 0.5},
        {Easing::inOutBack, 0.5, 0.5},
        {Easing::inOutBack, 1.0, 1.0},
        {Easing::inOutBack, 0.0, 0.0},
    };
    // The message casts the easing to int because a scoped enum has no stream output of its own.
    for (const auto& c : cases)
        EXPECT_NEAR(engine::ease(c.easing, c.t), c.expected, 1e-9)
            << static_cast<int>(c.easing) << " at " << c.t;
    // inOutBack overshoots on both sides.
    EXPECT_LT(engine::ease(Easing::inOutBack, 0.1), 0.0);
    EXPECT_GT(engine::ease(Easing::inOutBack, 0.9), 1.0);
    EXPECT_EQ(engine::easingFromName("outBounce"), Easing::outBounce);
    // An unknown name gives an empty result, not a default easing.
    EXPECT_FALSE(engine::easingFromName("wobble"));
}

}  // namespace
