/*
 * Builds a still scene in create, hangs endless-looking motion and one tap handler on it, and lets
 * show start a timer that swaps the hint text. The taps_ count links the two callbacks: the
 * handler raises it and the timer goes quiet once it is above zero. Both write to counter_, so
 * create has to run before either can fire.
 */
#include "game/app/demo_scene.h"

#include <filesystem>
#include <string>

#include "engine/app/app.h"
#include "engine/audio/audio.h"
#include "engine/display/display.h"
#include "engine/files/paths.h"
#include "engine/time/tweens.h"

namespace game {

using engine::Color;
using engine::Easing;
using engine::TweenOptions;
using engine::TweenProps;

void DemoScene::create(const engine::SceneParams&) {
    auto& d = app().display();
    engine::Group* root = &view();

    // The rectangle is placed by its centre: 360, 640 is the middle of the 720 by 1280 content
    // area, so it covers the whole screen.
    auto sky = d.newRect(root, 360, 640, 720, 1280);
    sky->fill = engine::LinearGradient{Color::hex(0x1b1036), Color::hex(0x5a1846)};

    auto glow = d.newCircle(root, 360, 560, 300);
    glow->fill = engine::RadialGradient{Color::hex(0xffd36b, 0.55f), Color::hex(0xffd36b, 0)};

    auto title = d.newEmbossedText(root, {.text = "ORVANTI", .font = "Bebas Neue", .fontSize = 150,
                                          .align = engine::TextAlign::center, .x = 360, .y = 200});
    title->setFillColor(Color::hex(0xffd700));
    title->setEmbossColor(Color::hex(0xfff4c0), Color::hex(0x4a2600));

    // A jewel made of shapes, turning and breathing.
    auto jewel = d.newGroup(root);
    jewel->setPosition(360, 560);
    auto gem = d.newRoundedRect(jewel.get(), 0, 0, 220, 220, 36);
    gem->fill = engine::LinearGradient{Color::hex(0x46e0ff), Color::hex(0x1a3cff), 45};
    gem->strokeWidth = 8;
    gem->setStrokeColor(Color::hex(0xe8fbff));
    // This turn belongs to the square alone and makes it a diamond; the spin below turns the
    // group, so the two angles add up.
    gem->rotation = 45;
    auto shine = d.newCircle(jewel.get(), -30, -40, 26);
    shine->setFillColor(Color::hex(0xffffff, 0.7f));
    // A full turn ends looking just as it began, so a repeat shows no jump.
    app().tweens().to(jewel, TweenProps{.rotation = 360.0f},
                      {.timeMs = 6000, .iterations = 0});
    app().tweens().to(jewel, TweenProps{}.scale(1.12f),
                      {.timeMs = 1600, .easing = Easing::continuousLoop, .iterations = 0});

    auto wild = d.newImage(root, "images/wild.png", 360, 900);
    app().tweens().to(wild, TweenProps{.y = 880.0f},
                      {.timeMs = 1200, .easing = Easing::continuousLoop, .iterations = 0});

    auto line = d.newLine(root, {{80, 1040}, {240, 1000}, {480, 1080}, {640, 1040}});
    line->strokeWidth = 6;
    line->setStrokeColor(Color::hex(0xff7ad9));

    counter_ = d.newText(root, {.text = "Tap the jewel", .font = "Bebas Neue", .fontSize = 64,
                                .wrapWidth = 640, .align = engine::TextAlign::center,
                                .x = 360, .y = 1160});

    // With no path or no file on disk, tapSound_ stays null and the tap handler skips playing, so
    // the scene works without the sound.
    if (auto path = app().files().resourcePath("sounds/reelstop.ogg");
        path && std::filesystem::exists(*path))
        tapSound_ = app().audio().loadSound(*path);

    jewel->onTap([this, jewel](const engine::TapEvent&) {
        ++taps_;
        counter_->setText("Taps: " + std::to_string(taps_));
        if (tapSound_) app().audio().play(tapSound_);
        app().tweens().to(jewel, TweenProps{.y = 520.0f},
                          {.timeMs = 300, .easing = Easing::continuousLoop, .tag = "hop"});
        return true;
    });
}

void DemoScene::show(engine::ScenePhase phase) {
    // Anything before the did phase is ignored, so the timer is not started a second time for the
    // same appearance.
    if (phase != engine::ScenePhase::did) return;
    every(1000, 0, [this](int n) {
        // Odd n shows the tap hint and even n the key hint. Without the taps_ test the next tick
        // would overwrite "Taps: 1".
        if (taps_ == 0) counter_->setText(n % 2 ? "Tap the jewel" : "F11: full screen");
    });
}

}  // namespace game
