#include <gtest/gtest.h>

#include "support/hud_fixture.h"

namespace game::core::testing {
namespace {

using TopBar = HudFixture;

std::shared_ptr<engine::Image> thumbnailOf(const engine::Group& bar) {
    for (const auto& child : bar.children())
        if (auto image = std::dynamic_pointer_cast<engine::Image>(child); image && image->sheet())
            return image;
    return nullptr;
}

std::shared_ptr<engine::Text> nameOf(const engine::Group& bar) {
    for (const auto& child : bar.children())
        if (auto text = std::dynamic_pointer_cast<engine::Text>(child)) return text;
    return nullptr;
}

TEST_F(TopBar, ThumbnailNeverEnlargedAndTheNameBesideIt) {
    struct Case {
        Json avatar;
        float shownWidth;  // the default picture is 80 wide, the others 100 scaled to 85
    };
    const Case cases[] = {{"0", 80}, {0, 80}, {"7", 85}, {12, 85}};
    build();
    for (const auto& c : cases) {
        store().avatar = c.avatar;
        hud_->updateThumbnail();
        const auto thumbnail = thumbnailOf(*hud_->topBar());
        const auto name = nameOf(*hud_->topBar());
        ASSERT_TRUE(thumbnail && name);
        const engine::RectF box = thumbnail->contentBounds();
        EXPECT_NEAR(box.w, c.shownWidth, 0.5) << c.avatar.dump();
        EXPECT_EQ(name->text(), "Player123456");
        // Beside it, clear of the bar's gold ring round it, at one place for every avatar.
        EXPECT_NEAR(name->contentBounds().x, 112, 0.5) << c.avatar.dump();
        EXPECT_LT(name->contentBounds().bottom(), 50) << "along the top edge";
    }
    // The longest name shown is narrowed to its room, short of the menu button.
    store().username = std::string(24, 'W');
    hud_->updateThumbnail();
    const auto name = nameOf(*hud_->topBar());
    ASSERT_TRUE(name);
    EXPECT_LE(name->contentBounds().right(), 112 + 300 + 0.5);
    EXPECT_GT(name->contentBounds().w, 250) << "narrowed no more than it must";
    // Only one thumbnail and one name at a time.
    int texts = 0;
    for (const auto& child : hud_->topBar()->children())
        texts += std::dynamic_pointer_cast<engine::Text>(child) != nullptr;
    EXPECT_EQ(texts, 1);
}

TEST_F(TopBar, MenuAndProfileOpenOnlyWhileTheReelsRest) {
    build();
    const auto thumbnail = thumbnailOf(*hud_->topBar());
    ASSERT_TRUE(thumbnail);
    state_.boolean.areReelsSpinning = true;
    app_.tapAt(680, 46);
    app_.tap(*thumbnail);
    EXPECT_TRUE(overlays_.empty());
    state_.boolean.areReelsSpinning = false;
    app_.tapAt(680, 46);
    app_.tap(*thumbnail);
    EXPECT_EQ(overlays_, (std::vector<std::string>{"scenes/menu", "scenes/myprofile"}));
    ASSERT_TRUE(tapButton("powerupsButton"));
    ASSERT_TRUE(tapButton("paylineButton"));
    EXPECT_EQ(overlays_.back(), "scenes/payinfo");
    EXPECT_EQ(overlays_[2], "scenes/powerups (fade)");
}

}  // namespace
}  // namespace game::core::testing
