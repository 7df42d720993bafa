/*
 * Reacts to key releases anywhere in the app. The installed listener passes each event to
 * handleAppKey, which turns the developer log on or runs a debug action. A capture goes from the
 * app's pixels to a PNG file, and that same file is loaded again for the shrinking picture of the
 * flash.
 */
#include "game/utilities/key_handler.h"

#include <string>

#include "engine/app/app.h"
#include "engine/display/display.h"
#include "engine/events/event_bus.h"
#include "engine/input/input.h"
#include "engine/render/pixels.h"
#include "engine/scenes/scene_manager.h"
#include "engine/time/tweens.h"
#include "game/app/globals.h"
#include "game/app/scene_keys.h"
#include "game/utilities/developer_log.h"

namespace game::utility {

namespace {

constexpr float kWidth = 720, kHeight = 1280;

engine::TweenOptions timed(double ms, double delayMs = 0, std::function<void()> done = {}) {
    engine::TweenOptions options;
    options.timeMs = ms;
    options.delayMs = delayMs;
    options.onComplete = std::move(done);
    return options;
}

// A white veil fading out, and the captured picture shrinking away into the top-left corner.
void flash(engine::App& app, const std::filesystem::path& picture) {
    auto& display = app.display();
    auto veil = display.newRect(nullptr, kWidth / 2, kHeight / 2, kWidth, kHeight);
    veil->setFillColor(engine::Color::rgb(1, 1, 1));
    // The completion callback holds the veil weakly, so it does not keep the veil alive and does
    // nothing if the veil is already gone.
    std::weak_ptr<engine::Rectangle> weakVeil = veil;
    engine::TweenProps fade;
    fade.alpha = 0;
    app.tweens().to(veil, fade, timed(300, 0, [weakVeil] {
                        if (auto v = weakVeil.lock()) v->removeSelf();
                    }));

    auto shot = display.newImageRect(nullptr, picture.string(), kWidth, kHeight);
    shot->setPosition(kWidth / 2, kHeight / 2);
    std::weak_ptr<engine::Image> weakShot = shot;
    app.tweens().to(shot, engine::TweenProps{}.scale(0.6f), timed(300));
    engine::TweenProps away = engine::TweenProps{}.scale(0.2f);
    away.x = kWidth * 0.1f;
    away.y = kHeight * 0.1f;
    away.alpha = 0;
    // This tween starts at 550 ms: the first shrink ends at 300 and the picture then rests for
    // 250. It is removed at 1050 ms.
    app.tweens().to(shot, away, timed(500, 300 + 250, [weakShot] {
                        if (auto s = weakShot.lock()) s->removeSelf();
                    }));
}

void captureScreen(engine::App& app) {
    // The pixels are taken before flash adds its veil, so the veil is not in the picture.
    const engine::Pixels pixels = app.capture();
    const auto folder = globals().documentsDirectory / "pictures";
    // A folder error is not checked here; it shows up as a failed save below.
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    // The frame count keeps two captures within the same second from sharing a name.
    const auto file = folder / ("screen-" + std::to_string(globals().wallClock().nowSeconds()) +
                                "-" + std::to_string(app.frameCount()) + ".png");
    if (pixels.empty() || !pixels.savePng(file)) {
        print("screen capture failed");
        return;
    }
    print("screen captured", file.string());
    flash(app, file);
}

bool reelsSpinning(engine::App& app) {
    return globals().hooks.machine().reelsSpinning();
    return app.scenes().variables().get<bool>(scene_keys::kAreReelsSpinning, false);
}

}  // namespace

bool handleAppKey(engine::App& app, const engine::KeyEvent& event) {
    // Acting on the release alone keeps the press of the same key from triggering the action as
    // well.
    if (event.phase != engine::KeyPhase::up) return false;
    Globals& g = globals();
    // Comes before the debug check so that Tab works in any mode; the flag is only ever set here,
    // not toggled.
    if (event.keyName == "tab") g.debugTester = true;
    if (!g.isDebug) return false;
    if (event.keyName == "s") {
        captureScreen(app);
    } else if (event.keyName == "p") {
        print(scene_keys::kAreReelsSpinning, reelsSpinning(app));
    } else if (event.keyName == "o") {
        app.events().dispatch("coreListener", "odds");
    }
    return false;
}

engine::Connection installKeyHandler(engine::App& app) {
    // The listener refers to app directly, so it must be disconnected before the app is destroyed.
    return app.input().addKeyListener(
        [&app](const engine::KeyEvent& event) { return handleAppKey(app, event); });
}

}  // namespace game::utility
