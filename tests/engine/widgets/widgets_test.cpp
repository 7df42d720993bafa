#include <gtest/gtest.h>

#include "engine/app/app.h"
#include "engine/display/display.h"
#include "engine/input/input.h"
#include "engine/testing/test_app.h"
#include "engine/widgets/scroll_view.h"
#include "engine/widgets/switch.h"
#include "engine/widgets/tab_bar.h"

namespace engine {
namespace {

TEST(SwitchWidget, TapFlipsAndReportsSetOnDoesNot) {
    TestApp app;
    std::vector<bool> reported;
    auto toggle = Switch::create(
        app.app(), nullptr, {.id = "sounds", .initialOn = true, .onPress = [&](Switch& s, bool on) {
                                 EXPECT_EQ(s.id(), "sounds");
                                 reported.push_back(on);
                             }});
    toggle->setPosition(360, 640);
    EXPECT_TRUE(toggle->isOn());
    app.tapAt(360, 640);
    app.tapAt(360, 640);
    EXPECT_EQ(reported, (std::vector<bool>{false, true}));
    toggle->setOn(false);
    EXPECT_FALSE(toggle->isOn());
    EXPECT_EQ(reported.size(), 2u);
    // Outside its track nothing happens.
    app.tapAt(360 + 100, 640);
    EXPECT_EQ(reported.size(), 2u);
}

TEST(TabBarWidget, TapSelectsAndReportsOnlyChanges) {
    TestApp app;
    std::vector<size_t> picked;
    auto bar = TabBar::create(app.app(), nullptr,
                              {.x = 360,
                               .y = 200,
                               .width = 600,
                               .height = 70,
                               .labels = {"Daily", "Weekly", "Monthly"},
                               .onSelect = [&](size_t i) { picked.push_back(i); }});
    EXPECT_EQ(bar->selected(), 0u);
    app.tap(*bar->tab(2));
    app.tap(*bar->tab(2));
    app.tap(*bar->tab(1));
    EXPECT_EQ(picked, (std::vector<size_t>{2, 1}));
    EXPECT_EQ(bar->selected(), 1u);
    bar->select(0);
    EXPECT_EQ(picked.size(), 2u);
}

// A list of 20 rows of 100 in a 400-high box at y 100: 1600 units can scroll.
struct ListFixture {
    TestApp app;
    std::shared_ptr<ScrollView> list;
    std::vector<int> tapped;

    ListFixture() {
        list = ScrollView::create(app.app(), nullptr,
                                  {.x = 100, .y = 100, .width = 400, .height = 400});
        for (int i = 0; i < 20; ++i) {
            auto row = app->display().newRect(&list->content(), 200, 50 + 100.0f * i, 400, 98);
            row->onTap([this, i](const TapEvent&) {
                tapped.push_back(i);
                return true;
            });
        }
        list->setContentSize(400, 2000);
    }
    // A drag of dy units in steps frames apart; the finger rests holdMs before it lifts.
    void drag(float x, float y, float dy, int steps, double holdMs = 0) {
        app.touch(TouchPhase::began, x, y);
        for (int s = 1; s <= steps; ++s) {
            app.frames(1);
            app.touch(TouchPhase::moved, x, y + dy * static_cast<float>(s) / steps);
        }
        app.advance(holdMs);
        app.touch(TouchPhase::ended, x, y + dy);
    }
};

TEST(ScrollViewWidget, DragScrollsWithoutTappingAndATouchThatStaysPutTaps) {
    ListFixture f;
    EXPECT_EQ(f.list->maxScrollY(), 1600);
    f.app.tapAt(300, 150);  // row 0
    EXPECT_EQ(f.tapped, (std::vector<int>{0}));

    // A small wobble (under the threshold) is still a tap.
    f.drag(300, 250, 6, 2);  // row 1
    EXPECT_EQ(f.tapped, (std::vector<int>{0, 1}));
    EXPECT_EQ(f.list->scrollY(), 0);

    // A drag up by 200 that stops before the finger lifts scrolls by just that much and taps
    // nothing.
    f.drag(300, 450, -200, 20, 200);
    f.app.advance(500);
    EXPECT_EQ(f.tapped.size(), 2u);
    EXPECT_EQ(f.list->scrollY(), 200);
    // Rows scrolled under the finger are the ones tapped now.
    f.app.tapAt(300, 150);
    EXPECT_EQ(f.tapped.back(), 2);  // 50 + 200 lies in row 2
}

TEST(ScrollViewWidget, FlingCarriesOnStopsAndStaysInsideTheEnds) {
    ListFixture f;
    // A fast flick of 150 units in 3 frames carries the list much further, then it rests.
    f.drag(300, 450, -150, 3);
    const float atRelease = f.list->scrollY();
    f.app.advance(100);
    EXPECT_GT(f.list->scrollY(), atRelease + 50);
    f.app.advance(3000);
    EXPECT_FALSE(f.list->isMoving());
    const float rest = f.list->scrollY();
    EXPECT_GE(rest, 0);
    EXPECT_LE(rest, f.list->maxScrollY());

    // Pulled down past the top, it eases back to the top.
    f.list->scrollTo(0, 0);
    f.drag(300, 150, 300, 10);
    EXPECT_LT(f.list->content().y - 0, 300);  // the pull is resisted
    EXPECT_GT(f.list->content().y, 0);
    f.app.advance(1000);
    EXPECT_EQ(f.list->scrollY(), 0);

    // Flung far past the bottom, it ends exactly at the bottom.
    for (int i = 0; i < 6; ++i) f.drag(300, 480, -370, 2);
    f.app.advance(3000);
    EXPECT_EQ(f.list->scrollY(), f.list->maxScrollY());
}

TEST(ScrollViewWidget, ClipsRowsOutsideItsBox) {
    ListFixture f;
    // Row 5 lies below the box (y 600..700 on screen): neither drawn over nor tapped.
    f.app.tapAt(300, 650);
    EXPECT_TRUE(f.tapped.empty());
    f.app.frames(1);
    const Pixels shot = f.app.capture();
    EXPECT_GT(shot.at(300, 320).r, 0.9f);  // inside: a white row
    EXPECT_LT(shot.at(300, 650).r, 0.1f);  // outside: the black stage
}

}  // namespace
}  // namespace engine
