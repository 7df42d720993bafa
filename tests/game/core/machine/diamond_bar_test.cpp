/*
 * Follows diamonds from an award to a new level. runDiamondPayout puts flying images into
 * topBarGroup, and the stored total grows when they land. A bar update then trades full bars for
 * levels, rewrites the texts and reports to the round, which levelsReached_ counts. Values that
 * the first drawing depends on are set before build(), and virtual time has to pass before a
 * payout shows in the total.
 */
#include <gtest/gtest.h>

#include "support/hud_fixture.h"

namespace game::core::testing {
namespace {

using DiamondBar = HudFixture;

// Looks only at the layer's present children, so a landed image is no longer found. The returned
// pointers keep the images alive, which lets a test ask isRemoved() after the landing.
std::vector<std::shared_ptr<engine::DisplayObject>> flying(const engine::Group& layer) {
    std::vector<std::shared_ptr<engine::DisplayObject>> found;
    for (const auto& child : layer.children())
        if (child->name == "flyingDiamond") found.push_back(child);
    return found;
}

// Matches at the start of the text only: "7/" finds "7/7000" but would not find "17/2400". Gives
// null when no text fits.
std::shared_ptr<engine::Text> findText(const engine::Group& layer, const std::string& prefix) {
    for (const auto& child : layer.children())
        if (auto text = std::dynamic_pointer_cast<engine::Text>(child))
            if (text->text().rfind(prefix, 0) == 0) return text;
    return nullptr;
}

TEST_F(DiamondBar, ThirtyDiamondsFlyAsTwoAndLandWithTheSecond) {
    build();
    hud_->runDiamondPayout(530, 1020, 30);
    auto images = flying(*state_.groups.topBarGroup);
    ASSERT_EQ(images.size(), 2u);
    double addedAt = -1, secondLandedAt = -1;
    // 70 frames are about 1170 ms, a little more than the longest flight allowed below. If nothing
    // lands, both times stay -1 and the check for at least 500 fails.
    for (int frame = 0; frame < 70 && (addedAt < 0 || secondLandedAt < 0); ++frame) {
        app_.frames(1);
        if (addedAt < 0 && collected() == 30) addedAt = app_.now();
        if (secondLandedAt < 0 && images[1]->isRemoved()) secondLandedAt = app_.now();
        if (collected() != 0) {
            EXPECT_EQ(collected(), 30);  // all at once, never in parts
        }
    }
    EXPECT_EQ(addedAt, secondLandedAt);
    EXPECT_GE(addedAt, 500);
    EXPECT_LE(addedAt, 1000 + 1000.0 / 60);
}

TEST_F(DiamondBar, FlightsEndAtTheTopCentreAndAnAwardOfZeroFliesNothing) {
    build();
    hud_->runDiamondPayout(100, 900, 1000);
    auto images = flying(*state_.groups.topBarGroup);
    EXPECT_EQ(images.size(), 15u);
    // 400 and 700 make 1100 ms, past the longest flight of about a second.
    app_.advance(400);
    for (const auto& image : images) EXPECT_FALSE(image->isRemoved());  // at least 500 ms
    app_.advance(700);
    for (const auto& image : images) EXPECT_TRUE(image->isRemoved());
    EXPECT_EQ(collected(), 1000);
    hud_->runDiamondPayout(100, 900, 0);
    EXPECT_TRUE(flying(*state_.groups.topBarGroup).empty());
}

TEST_F(DiamondBar, AFullBarRaisesTheLevelAndCarriesTheSurplus) {
    store().diamonds.totalDiamonds = 1500;
    build();
    // 1500 + 200 = 1700; level 1 takes 1600, so 100 are left towards the 2400 of level 2.
    hud_->runDiamondPayout(100, 900, 200);
    app_.advance(1100);
    EXPECT_EQ(level(), 2);
    EXPECT_EQ(collected(), 100);
    EXPECT_EQ(levelsReached_, 1);  // handed to the round, which shows the level-up overlay
    EXPECT_EQ(savedStore()["level"], 2);
    ASSERT_TRUE(findText(*state_.groups.topBarGroup, "100/"));
    EXPECT_EQ(findText(*state_.groups.topBarGroup, "100/")->text(), "100/2400");
    EXPECT_EQ(findText(*state_.groups.topBarGroup, "LEVEL")->text(), "LEVEL 2");
}

TEST_F(DiamondBar, ThreeLevelsInOneUpdateAreAnnouncedOnce) {
    build();
    // The sum is 7207. One update takes off 1600, 2400 and 3200 in turn and leaves 7 in the bar of
    // level 4, which holds 7000.
    store().diamonds.totalDiamonds = 1600 + 2400 + 3200 + 7;  // levels 1, 2 and 3
    hud_->updateDiamondBar();
    EXPECT_EQ(level(), 4);
    EXPECT_EQ(collected(), 7);
    EXPECT_EQ(levelsReached_, 1);
    EXPECT_EQ(findText(*state_.groups.topBarGroup, "7/")->text(), "7/7000");
}

TEST_F(DiamondBar, ALevelReachedDuringASpinIsHandedToTheRound) {
    build();
    state_.boolean.areReelsSpinning = true;
    // Exactly 1600 is enough for level 2; no surplus is needed.
    store().diamonds.totalDiamonds = 1600;
    hud_->updateDiamondBar();
    EXPECT_EQ(level(), 2);
    EXPECT_EQ(levelsReached_, 1);
    EXPECT_EQ(payoutCalls_, 0) << "the round announces it at its own payout step";
}

TEST_F(DiamondBar, AStartedBarIsAtLeastFifteenWide) {
    definition_->machineData.diamonds.diamondBarMaxWidth = 400;
    store().diamonds.totalDiamonds = 7;
    build();
    const auto& layer = *state_.groups.topBarGroup;
    std::shared_ptr<engine::Rectangle> bar;
    // There is no break, so the last rectangle in the layer is the one taken as the bar.
    for (const auto& child : layer.children())
        if (auto rect = std::dynamic_pointer_cast<engine::Rectangle>(child)) bar = rect;
    ASSERT_TRUE(bar);
    EXPECT_FLOAT_EQ(bar->width, 15);  // 400 / 1600 x 7 = 1.75
    store().diamonds.totalDiamonds = 800;
    hud_->updateDiamondBar();
    // Above the minimum the width is in proportion: 400 / 1600 x 800 = 200.
    EXPECT_FLOAT_EQ(bar->width, 200);
}

TEST_F(DiamondBar, StartUpCorrection) {
    const struct {
        // More than a full bar at start is dropped to 0 and so is a negative total, while exactly
        // 1600 is kept and becomes level 2 when the bar is set up.
        double stored, afterCorrection, levelAfterFirstUpdate;
    } cases[] = {{1700, 0, 1}, {1600, 1600, 2}, {-20, 0, 1}, {900, 900, 1}};
    for (const auto& c : cases) {
        store().level = 1;
        store().diamonds.totalDiamonds = c.stored;
        hud_ = makeHud();
        // The correction has to come before the setup, which would otherwise turn the stored 1700
        // into a level.
        hud_->correctStartupDiamonds();
        EXPECT_EQ(collected(), c.afterCorrection) << c.stored;
        hud_->setupDiamondBar();
        EXPECT_EQ(level(), c.levelAfterFirstUpdate) << c.stored;
        // Empties the layer so that the next case's HUD does not draw over this one's bar.
        state_.groups.topBarGroup->removeAll();
    }
}

TEST_F(DiamondBar, WithTheTopBarOffDiamondsCollectButTheLevelStays) {
    definition_->machineData.topBarEnabled = false;
    build();
    EXPECT_FALSE(hud_->topBar());
    // 2000 would fill the 1600 of level 1 if the bar were on.
    hud_->runDiamondPayout(100, 900, 2000);
    app_.advance(1100);
    EXPECT_EQ(collected(), 2000);
    EXPECT_EQ(level(), 1);
    hud_->updateThumbnail();  // nothing to refresh
}

TEST_F(DiamondBar, BoostsRunUntilTheirEndSecond) {
    build();
    const int64_t now = app_.wallClock().nowSeconds();
    // The end second itself no longer counts: a boost ending now is over, one ending at now + 1
    // runs until the clock gets there.
    store().diamonds.doubleTime = now;
    device().doubleCredits = now + 1;
    EXPECT_FALSE(hud_->isDoubleDiamonds());
    EXPECT_TRUE(hud_->isDoubleCredits());
    app_.wallClock().advance(1);
    EXPECT_FALSE(hud_->isDoubleCredits());
}

}  // namespace
}  // namespace game::core::testing
