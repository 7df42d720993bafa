/*
 * Checks the countdown badge: the clock text it shows, the moment it removes itself, its
 * completion callback and the colouring of its labels. The badge asks a function for its end time
 * at each periodic check, so an end that moves is picked up. Two clocks are involved: the wall
 * clock sets the time left, while advancing the app runs the checks.
 */
#include "game/utilities/countdown_badge.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/display/group.h"
#include "engine/display/text.h"
#include "engine/testing/test_app.h"
#include "game/app/globals.h"

namespace game::utility {
namespace {

class CountdownBadge : public ::testing::Test {
  protected:
    void SetUp() override {
        resetGlobals();
        globals().app = &app.app();
    }
    void TearDown() override { resetGlobals(); }
    // The clock is the last text of the badge.
    std::string clockText(const engine::Group& badge) {
        // Counts down from the end; testing before the decrement lets the unsigned index stop at
        // zero without wrapping.
        for (size_t i = badge.numChildren(); i-- > 0;)
            if (auto* text = dynamic_cast<engine::Text*>(badge.child(i).get())) return text->text();
        return {};
    }
    engine::TestApp app;
};

TEST_F(CountdownBadge, AnEndInThePastGoesAtTheFirstCheck) {
    const int64_t now = app.wallClock().nowSeconds();
    int completed = 0;
    auto badge = showCountdownTimer(
        app.app(), nullptr, "X2", "CREDITS", [now] { return now - 5; }, 30, [&] { ++completed; });
    EXPECT_EQ(clockText(*badge), "00:00");
    // Checks come every 500 ms, so at 480 the expired badge is still there and by 520 it has gone.
    // Time left below zero shows as 00:00 until then.
    app.advance(480);
    EXPECT_FALSE(badge->isRemoved());
    app.advance(40);
    EXPECT_TRUE(badge->isRemoved());
    EXPECT_EQ(completed, 1);
    app.advance(2000);
    EXPECT_EQ(completed, 1);
}

TEST_F(CountdownBadge, CountsDownAndShowsAnExtensionAtOnce) {
    int64_t end = app.wallClock().nowSeconds() + 65;
    // The end is captured by reference, so changing the variable later moves the badge's deadline.
    auto badge = showCountdownTimer(app.app(), nullptr, "X2", "DIAMONDS", [&] { return end; });
    EXPECT_EQ(clockText(*badge), "01:05");
    // Advancing the app does not move the wall clock, so both are advanced: 65 - 10 = 55 seconds
    // left, shown at the next check.
    app.wallClock().advance(10);
    app.advance(520);
    EXPECT_EQ(clockText(*badge), "00:55");
    // 55 + 600 = 655 seconds, which is 10:55. The 700 seconds added further down then pass the
    // end.
    end += 600;  // the boost was extended
    app.advance(500);
    EXPECT_EQ(clockText(*badge), "10:55");
    app.wallClock().advance(700);
    app.advance(500);
    EXPECT_TRUE(badge->isRemoved());
}

// The headline and the subline are gold fading from light at the top to deep at the bottom;
// the clock is one colour.
TEST_F(CountdownBadge, HeadlineAndSublineInAGoldGradient) {
    const int64_t end = app.wallClock().nowSeconds() + 65;
    auto badge = showCountdownTimer(app.app(), nullptr, "X2", "DIAMONDS", [&] { return end; });
    // The shades of each text, top to bottom, by text.
    std::map<std::string, std::vector<std::pair<float, engine::Color>>> shades;
    std::function<void(const engine::Group&, float)> walk = [&](const engine::Group& g, float y) {
        for (size_t i = 0; i < g.numChildren(); ++i) {
            const auto& child = g.child(i);
            if (auto* text = dynamic_cast<engine::Text*>(child.get())) {
                // A label is drawn as several copies of its text, one per band. The y kept is the
                // sum of the enclosing groups' positions, without the text's own.
                shades[text->text()].push_back({y, text->fillColor});  // its band's place
            } else if (child->isGroup()) {
                walk(static_cast<const engine::Group&>(*child), y + child->y);
            }
        }
    };
    walk(*badge, 0);
    for (const char* label : {"X2", "DIAMONDS"}) {
        SCOPED_TRACE(label);
        // A label that was not found yields an empty list here, which the size check below
        // catches.
        auto& bands = shades[label];
        ASSERT_GE(bands.size(), 3u);
        std::sort(bands.begin(), bands.end(),
                  [](const auto& a, const auto& b) { return a.first < b.first; });
        const engine::Color top = bands.front().second, bottom = bands.back().second;
        EXPECT_GT(top.g, bottom.g + 0.2f) << "lighter at the top";
        EXPECT_GT(top.r, 0.9f);
        EXPECT_LT(bottom.b, 0.3f) << "gold, not grey";
    }
    ASSERT_EQ(shades["01:05"].size(), 1u);
}

}  // namespace
}  // namespace game::utility
