// Touch dispatch: topmost first, consumption, taps, focus, modal swallowing; keys.
#include "engine/input/input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/display/display.h"
#include "engine/scenes/scene_manager.h"
#include "engine/testing/test_app.h"

namespace {

using engine::TestApp;
using engine::TouchEvent;
using engine::TouchPhase;

// Each test gets its own TestApp and an empty log, in which the squares note their names in the
// order they are touched.
class InputTest : public ::testing::Test {
  protected:
    TestApp t;
    std::vector<std::string> log;

    // A 100 x 100 square centred on (x, y) that logs its touches and answers `consume`.
    std::shared_ptr<engine::Rectangle> square(const std::string& name, float x, float y,
                                              bool consume, engine::Group* parent = nullptr) {
        auto r = t->display().newRect(parent, x, y, 100, 100);
        r->name = name;
        r->onTouch([this, name, consume](const TouchEvent& e) {
            // A tap is a began and an ended; logging just the first gives one entry per tap.
            if (e.phase == TouchPhase::began) log.push_back(name);
            return consume;
        });
        return r;
    }
};

TEST_F(InputTest, TopmostFirstThenBelowUntilConsumed) {
    auto group = t->display().newGroup();
    group->onTouch([this](const TouchEvent& e) {
        if (e.phase == TouchPhase::began) log.push_back("group");
        return false;
    });
    // "bottom" covers 50 to 150 on both axes and "top" 70 to 170, so (130, 130) lies on both, and
    // "elsewhere" is far off. Nobody consumes the touch, so it goes from the upper square to the
    // lower one and then to their group.
    square("bottom", 100, 100, false, group.get());
    auto top = square("top", 120, 120, false, group.get());
    square("elsewhere", 500, 500, false, group.get());
    t.tapAt(130, 130);
    EXPECT_EQ(log, (std::vector<std::string>{"top", "bottom", "group"}));

    log.clear();
    // This handler consumes the touch, so neither the lower square nor the group hears of it and
    // tapAt returns true.
    top->onTouch([this](const TouchEvent& e) {
        if (e.phase == TouchPhase::began) log.push_back("top");
        return true;
    });
    EXPECT_TRUE(t.tapAt(130, 130));
    EXPECT_EQ(log, (std::vector<std::string>{"top"}));

    // Order follows toBack/toFront.
    log.clear();
    // The same point is tapped again; only the stacking order has changed.
    top->toBack();
    t.tapAt(130, 130);
    EXPECT_EQ(log.front(), "bottom");
}

TEST_F(InputTest, InvisibleAndTransparentObjectsAreNotHitUnlessHitTestable) {
    auto ghost = square("ghost", 100, 100, true);
    // Sent to the back, so the ghost lies on top and, since it consumes, would keep both taps from
    // "under" if it were hit.
    square("under", 100, 100, false)->toBack();
    ghost->isVisible = false;
    t.tapAt(100, 100);
    ghost->isVisible = true;
    ghost->alpha = 0;
    t.tapAt(100, 100);
    EXPECT_EQ(log, (std::vector<std::string>{"under", "under"}));
    // Alpha is still 0 here: the flag alone makes the ghost take touches again.
    ghost->isHitTestable = true;
    log.clear();
    t.tapAt(100, 100);
    EXPECT_EQ(log, (std::vector<std::string>{"ghost"}));
}

TEST_F(InputTest, RotatedAndScaledObjectsAreHitByTheirShape) {
    auto r = square("diamond", 300, 300, true);
    // Turned by 45 degrees, the square's corners point along the axes and reach 50 * sqrt(2),
    // about 70.7, from the centre, so 60 to the right is inside. The point (45, 45) off the centre
    // is about 63.6 away in the direction of a side, which is only 50 away.
    r->rotation = 45;
    t.tapAt(300 + 60, 300);       // inside the turned square's corner, outside the upright one
    t.tapAt(300 + 45, 300 + 45);  // inside the upright square, outside the turned one
    EXPECT_EQ(log, (std::vector<std::string>{"diamond"}));
    auto c = t->display().newCircle(nullptr, 600, 600, 50);
    int circleHits = 0;
    c->onTouch([&](const TouchEvent&) { return ++circleHits, true; });
    t.tapAt(600 + 45, 600 + 45);  // in the box, outside the circle
    EXPECT_EQ(circleHits, 0);
    // (45, 45) is about 63.6 from the centre: outside the radius of 50, inside the doubled radius
    // of 100.
    c->setScale(2);
    t.tapAt(600 + 45, 600 + 45);
    EXPECT_EQ(circleHits, 2);  // began and ended
}

TEST_F(InputTest, TapIsTheReleaseOnTheObjectAndMayRemoveIt) {
    auto button = t->display().newRect(nullptr, 200, 200, 100, 100);
    int taps = 0;
    // The handler holds a plain pointer. A shared_ptr captured here would let the rectangle own
    // itself through its handler, and the weak pointer below could not expire.
    button->onTap([&, b = button.get()](const engine::TapEvent& e) {
        ++taps;
        EXPECT_EQ(e.target, b);
        b->removeSelf();  // the last owner goes away inside its own handler
        return true;
    });
    std::weak_ptr<engine::Rectangle> weak = button;
    // Gives up the test's own reference, so the rectangle's life now depends on the display tree.
    button.reset();
    t.touch(TouchPhase::began, 200, 200);
    EXPECT_EQ(taps, 0);
    t.touch(TouchPhase::ended, 200, 200);
    EXPECT_EQ(taps, 1);
    EXPECT_TRUE(weak.expired());
    // The second tap finds nothing at that place, so the count stays at 1.
    t.tapAt(200, 200);
    EXPECT_EQ(taps, 1);
}

TEST_F(InputTest, FocusSendsTheRestOfTheTouchToOneObject) {
    auto slider = t->display().newRect(nullptr, 100, 100, 100, 100);
    square("other", 400, 400, true);
    std::vector<TouchPhase> phases;
    slider->onTouch([&, s = slider.get()](const TouchEvent& e) {
        phases.push_back(e.phase);
        // Focus is taken on began. The moves to (400, 400) then still reach the slider, although
        // the finger is over "other", which would consume them.
        if (e.phase == TouchPhase::began) t->input().setFocus(s->shared_from_this());
        return true;
    });
    t.touch(TouchPhase::began, 100, 100);
    t.touch(TouchPhase::moved, 400, 400);
    t.touch(TouchPhase::ended, 400, 400);
    EXPECT_EQ(phases,
              (std::vector<TouchPhase>{TouchPhase::began, TouchPhase::moved, TouchPhase::ended}));
    EXPECT_TRUE(log.empty());
    t.tapAt(400, 400);  // focus ended with the touch
    EXPECT_EQ(log, (std::vector<std::string>{"other"}));

    // A touch the window loses ends as cancelled, where the finger last was.
    phases.clear();
    t.touch(TouchPhase::began, 100, 100);
    t.touch(TouchPhase::moved, 120, 100);
    // No release is sent here; cancelTouches itself must deliver the last phase and leave no touch
    // active.
    t->input().cancelTouches();
    EXPECT_EQ(phases.back(), TouchPhase::cancelled);
    EXPECT_FALSE(t->input().touchActive());
}

// A popup with one 100 x 100 button in the middle of the 720 x 1280 view, which leaves the rest of
// the screen uncovered.
class Overlay : public engine::Scene {
  public:
    void create(const engine::SceneParams&) override {
        auto r = app().display().newRect(&view(), 360, 640, 100, 100);
        r->onTap([this](const engine::TapEvent&) { return ++taps, true; });
    }
    int taps = 0;
};

// Its rectangle fills the whole view, so a touch that gets past the overlay anywhere shows up as a
// tap.
class Machine : public engine::Scene {
  public:
    void create(const engine::SceneParams&) override {
        auto r = app().display().newRect(&view(), 360, 640, 720, 1280);
        r->onTap([this](const engine::TapEvent&) { return ++taps, true; });
    }
    int taps = 0;
};

TEST_F(InputTest, ModalOverlaySwallowsWhatItsObjectsDoNotTake) {
    auto& scenes = t->scenes();
    scenes.registerScene("machine", [] { return std::make_unique<Machine>(); });
    scenes.registerScene("popup", [] { return std::make_unique<Overlay>(); });
    scenes.gotoScene("machine");
    int runtime = 0;
    // A listener that belongs to no display object. It returns false, so it counts touches without
    // taking them; the returned connection is kept because the listener ends with it.
    auto listener =
        t->input().addTouchListener([&](const TouchEvent&) { return ++runtime, false; });
    auto* machine = static_cast<Machine*>(scenes.currentScene());

    // Still fully faded out, it already swallows.
    scenes.showOverlay("popup",
                       {.effect = engine::SceneEffect::fade, .timeMs = 300, .isModal = true});
    auto* popup = static_cast<Overlay*>(scenes.overlay());
    t.tapAt(360, 640);  // on the popup's button
    t.tapAt(50, 50);    // beside it: swallowed
    EXPECT_EQ(popup->taps, 1);
    EXPECT_EQ(machine->taps, 0);
    // Zero means that the swallowed tap did not reach the listeners outside the scenes either.
    EXPECT_EQ(runtime, 0);

    scenes.showOverlay("popup", {.isModal = false});
    t.tapAt(50, 50);  // not modal: the machine below gets it
    EXPECT_EQ(machine->taps, 1);
    scenes.hideOverlay();
    // With the overlay hidden and collected, a tap where its button was goes to the machine.
    t->scenes().collectGarbage();
    t.tapAt(360, 640);
    EXPECT_EQ(machine->taps, 2);
}

TEST_F(InputTest, KeyListenersNewestFirstAndStopAtTheFirstThatHandles) {
    std::vector<std::string> keys;
    auto older = t->input().addKeyListener([&](const engine::KeyEvent& e) {
        keys.push_back("older:" + e.keyName + (e.phase == engine::KeyPhase::down ? "+" : "-"));
        return false;
    });
    {
        auto newer = t->input().addKeyListener([&](const engine::KeyEvent& e) {
            keys.push_back("newer:" + e.keyName);
            // Takes the back key and lets others through to the older listener.
            return e.isBack;
        });
        // pressKey sends a down and an up, so each listener that is reached logs twice: "back"
        // stops at the newer one, "o" goes on to the older one as "o+" and "o-".
        EXPECT_TRUE(t.pressKey("back"));
        EXPECT_FALSE(t.pressKey("o"));
    }
    t.keyDown("back");  // the newer listener's connection is gone
    EXPECT_EQ(keys, (std::vector<std::string>{"newer:back", "newer:back", "newer:o", "older:o+",
                                              "newer:o", "older:o-", "older:back+"}));
}

}  // namespace
