#include <cstdlib>
#include <filesystem>

#include "support/machine_scene.h"

namespace game::core::testing {
namespace {

constexpr int kWild = 6, kScatter = 8, kBonus = 9;

// Whether a clipping container holds the picture.
bool clipped(const engine::DisplayObject& picture) {
    for (const engine::Group* g = picture.parent(); g; g = g->parent()) {
        if (!g->clipRect().empty()) return true;
    }
    return false;
}

class SpecialsLook : public MachineTest {
  protected:
    void save(const engine::Pixels& pixels, const std::string& name) {
        if (const char* dir = std::getenv("ORVANTI_SCREENSHOT_DIR"))
            pixels.savePng(std::filesystem::path(dir) / (name + ".png"));
    }
    bool inWindow(const engine::DisplayObject& picture) {
        for (const engine::Group* g = picture.parent(); g; g = g->parent()) {
            if (g == reels().window().get()) return true;
        }
        return false;
    }
    bool badgesDrawn() {
        auto group = state().groups.bonusesGroup;
        return group && group->numChildren() > 0;
    }
};

// Scatters on the top and the bottom row grow out of the reel window's clip and come back to
// their reel slots when the grow is over; the frames show the badges at rest and at full grow.
TEST_F(SpecialsLook, ScattersGrowOutsideTheWindowAndReturn) {
    start();
    // Rows from the bottom visible row up.
    landGrid({{1, 2, 3, 4, kScatter}, {4, kBonus, 1, 2, 3}, {kScatter, 3, kWild, 5, 1}});
    ASSERT_TRUE(tapSpin());
    ASSERT_TRUE(runUntil([&] { return badgesDrawn(); }));
    auto top = reels().pictureAt(1, 2);
    auto bottom = reels().pictureAt(5, 4);
    ASSERT_TRUE(top && bottom);
    const engine::RectF rest = top->contentBounds();

    app().advance(1000);  // the grow's peak
    save(app().capture(), "machine-scatter-grow");
    EXPECT_FALSE(clipped(*top));
    EXPECT_FALSE(clipped(*bottom));
    EXPECT_GT(top->yScale, 1.2f);
    // Its top edge lies above the window's now.
    EXPECT_LT(top->contentBounds().y, rest.y);

    app().advance(900);  // the grow is over, every badge at rest
    save(app().capture(), "machine-specials");
    EXPECT_TRUE(inWindow(*top));
    EXPECT_TRUE(inWindow(*bottom));
    EXPECT_FLOAT_EQ(top->contentBounds().y, rest.y);
    EXPECT_FLOAT_EQ(top->contentBounds().h, rest.h);

    // A spin that starts while they grow finds every picture back in its slot.
    ASSERT_TRUE(runUntilIdle());
    ASSERT_TRUE(runUntil([&] { return !clipped(*top); }, 5000));
    ASSERT_TRUE(tapSpin());
    EXPECT_TRUE(inWindow(*top));
    EXPECT_TRUE(inWindow(*bottom));
}

// The big and awesome win pictures over the machine, at full size: three and four sevens on
// the middle payline of a pay table whose top entry is 40 bets.
TEST_F(SpecialsLook, WinTierPictures) {
    const struct {
        int sevens;
        const char* name;
    } tiers[] = {{3, "machine-bigwin"}, {4, "machine-awesome"}};
    for (const auto& tier : tiers) {
        SCOPED_TRACE(tier.name);
        MachineOptions options;
        options.winningCombos = [](Json& combos) {
            combos["winAmounts"][4] = Json::array({0, 0, 12, 24, 40});
        };
        start(options);
        std::vector<int> middle{2, 3, 4, 1, 2};
        for (int c = 0; c < tier.sevens; ++c) middle[c] = 5;
        landGrid({{1, 2, 3, 4, 1}, middle, {3, 4, 1, 2, 3}});
        ASSERT_TRUE(tapSpin());
        std::shared_ptr<engine::DisplayObject> picture;
        ASSERT_TRUE(runUntil([&] {
            auto layer = state().groups.bigWin;
            picture = layer ? layer->findByName("winTier") : nullptr;
            return picture != nullptr;
        }));
        ASSERT_TRUE(runUntil([&] { return picture->xScale >= 1.19f; }, 3000));
        save(app().capture(), tier.name);
        ASSERT_TRUE(runUntilIdle());
        TearDown();
    }
}

}  // namespace
}  // namespace game::core::testing
