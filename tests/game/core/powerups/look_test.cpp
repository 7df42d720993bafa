// The boosts' screens over the real machine, as people see them: every picture they name is
// there (a missing one draws the engine's magenta placeholder). With ORVANTI_SCREENSHOT_DIR
// set, the frames are written there (docs/screenshots/).
#include <gtest/gtest.h>

#include <cstdlib>

#include "support/boosts_fixture.h"
#include "engine/render/pixels.h"
#include "game/scenes/giftpopup.h"

namespace game::core::testing {
namespace {

// Opens one screen after another over a running machine and captures each as a frame. look() still
// writes the picture when placeholder pixels were found, so the bad frame can be seen. The ASSERTs
// in look() and open() leave only the helper: the test body carries on after them.
class BoostsLook : public BoostsTest {
  protected:
    static int placeholderPixels(const engine::Pixels& pixels) {
        int n = 0;
        // Four bytes a pixel, alpha ignored. The limits leave a small margin round pure magenta
        // (255, 0, 255), and i + 3 keeps the last read inside the buffer.
        for (size_t i = 0; i + 3 < pixels.rgba.size(); i += 4)
            if (pixels.rgba[i] > 240 && pixels.rgba[i + 1] < 16 && pixels.rgba[i + 2] > 240) ++n;
        return n;
    }
    void look(const std::string& name) {
        const engine::Pixels pixels = app().capture();
        ASSERT_FALSE(pixels.empty());
        EXPECT_EQ(placeholderPixels(pixels), 0) << name;
        // With the variable unset, getenv returns null and the test only checks.
        if (const char* dir = std::getenv("ORVANTI_SCREENSHOT_DIR")) {
            std::filesystem::create_directories(dir);
            EXPECT_TRUE(pixels.savePng(std::filesystem::path(dir) / (name + ".png")));
        }
    }
    void open(const std::string& name, engine::SceneParams params = {}) {
        engine::SceneOptions options;
        options.isModal = true;
        options.params = std::move(params);
        ASSERT_TRUE(app().app().scenes().showOverlay(name, std::move(options)));
    }
    void close() {
        app().app().scenes().hideOverlay();
        app().advance(100);
    }
};

TEST_F(BoostsLook, OverlaysBadgesAlertAndAds) {
    start({.records = [](Json& store, Json&) { store["timesplayed"] = 1; }});
    app().advance(3000);  // the banner has come up

    open("scenes/levelup", engine::SceneParams().set("getLevel", 5));
    app().advance(700);
    look("levelup");
    close();

    open("scenes/giftpopup");
    app().advance(300);
    look("giftpopup-closed");
    // The cast gives null if another scene, or none, is on top, so the ASSERT has to come before
    // closedGift() is used.
    auto* popup = dynamic_cast<scenes::giftpopup::GiftPopupScene*>(app().app().scenes().overlay());
    ASSERT_NE(popup, nullptr);
    app().tap(*popup->closedGift());
    app().advance(100);
    look("giftpopup");
    close();

    open("scenes/powerups");
    app().advance(300);
    look("powerups");
    close();

    open("scenes/welcome");
    app().advance(300);
    look("welcome");
    close();

    // A badge of each boost on the machine, settled with its sparkle.
    auto& powerUps = scene()->features().powerUps();
    // The values are seconds, all far longer than the 1.2 s advanced, so the three badges are up
    // together in one frame.
    powerUps.runPowerupItem("doubleDiamonds", Json(150));
    powerUps.runPowerupItem("doubleCredits", Json(3600));
    powerUps.runPowerupItem("minigameOdds", Json(900));
    app().advance(1200);
    look("badges");

    // Both fields are set before the prompt is asked for, and showing() is asserted so that the
    // frame cannot be of the bare machine.
    store().timesplayed = 4;
    store().ratedUs.reset();
    scene()->features().gifts().showRateUsPrompt();
    app().advance(300);
    ASSERT_TRUE(alerts().showing());
    look("alert");
    app().pressKey("back");

    // The cast is unchecked: it relies on the test platform using the desktop's ad provider.
    auto& ads = static_cast<engine::DesktopAdProvider&>(*globals().platform->ads);
    ASSERT_TRUE(ads.banner());
    look("ads-banner");
    app().app().events().dispatch(adRequest("inter", "show", "levelup"));
    app().advance(3200);
    look("ads-interstitial");
    app().pressKey("back");
    // Time for the interstitial to go before the video is asked for.
    app().advance(600);
    app().app().events().dispatch(adRequest("video", "show", "powerUp"));
    // Short of the video's 3 s, so the frame shows it playing.
    app().advance(1200);
    look("ads-video");
}

}  // namespace
}  // namespace game::core::testing
