// The HUD's faded lettering: the fade runs from the top colour to the bottom one, and the text
// is drawn from the shared text atlas, in one batch with the plain texts and shapes around it.
#include <gtest/gtest.h>

#include "engine/app/app.h"
#include "engine/display/display.h"
#include "engine/render/pixels.h"
#include "engine/testing/test_app.h"
#include "game/core/machine/text_fields.h"

namespace game::core {
namespace {

TEST(GradientText, FadesTopToBottomInTheBatchOfItsNeighbours) {
    engine::TestApp t(engine::TestApp::Options{.drawEveryFrame = true});
    auto& d = t->display();
    d.newText(nullptr, {.text = "Level", .fontSize = 30, .x = 360, .y = 100});
    d.newRect(nullptr, 360, 1000, 80, 80)->setFillColor({0, 1, 0, 1});
    auto faded = newGradientText(d, nullptr, {.text = "IIII", .fontSize = 160, .x = 360, .y = 600});
    faded->setGradient({1, 0, 0, 1}, {0, 0, 1, 1});
    faded->embossed = true;
    t.frames(1);
    EXPECT_EQ(t->lastFrame().batches, 1);

    // The lit rows of the letters: red above, blue below, a mix between.
    const engine::Pixels p = t.capture();
    const engine::RectF box = faded->contentBounds();
    int top = -1, bottom = -1;
    const int column = static_cast<int>(box.x + box.w / 2);
    int lit = column;
    for (int x = static_cast<int>(box.x); x < box.x + box.w && top < 0; ++x)
        for (int y = static_cast<int>(box.y); y < box.y + box.h; ++y) {
            const engine::Color c = p.at(x, y);
            if (c.r + c.b > 0.9f) {
                top = y;
                lit = x;
                break;
            }
        }
    ASSERT_GE(top, 0) << "the text is drawn";
    for (int y = top; y < box.y + box.h; ++y)
        if (const engine::Color c = p.at(lit + 3, y); c.r + c.b > 0.9f) bottom = y;
    ASSERT_GT(bottom - top, 60);
    const engine::Color high = p.at(lit + 3, top + 6), low = p.at(lit + 3, bottom - 6);
    EXPECT_GT(high.r, high.b + 0.3f);
    EXPECT_GT(low.b, low.r + 0.3f);

    // Without a fade it is a plain text in its fill colour.
    faded->clearGradient();
    faded->setFillColor({0, 1, 0, 1});
    t.frames(1);
    const engine::Pixels plain = t.capture();
    EXPECT_GT(plain.at(lit + 3, top + 6).g, 0.8f);
    EXPECT_GT(plain.at(lit + 3, bottom - 6).g, 0.8f);
}

}  // namespace
}  // namespace game::core
