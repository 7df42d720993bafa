#include "game/minigames/vertical_wheel/vertical_wheel.h"

#include <algorithm>

#include "engine/app/app.h"
#include "engine/core/clock.h"
#include "engine/core/random.h"
#include "engine/app/window.h"
#include "engine/display/display.h"
#include "engine/display/image.h"
#include "engine/render/renderer.h"
#include "engine/time/tweens.h"
#include "game/app/globals.h"
#include "game/minigames/launch.h"
#include "game/utilities/number_format.h"

namespace game::minigames::vertical_wheel {

namespace {

constexpr float kFrameX = 50, kFrameY = 63, kFrameW = 640, kFrameH = 657;
// Centres the window across the frame: a window 600 wide would start at 50 + (640 - 600) / 2 = 70.
constexpr float kWindowX = kFrameX + (kFrameW - static_cast<float>(kWindowWidth)) / 2;
constexpr double kStartDelayMs = 500;
constexpr double kEndDelayMs = 2000;
constexpr float kPrizeY = 890;

// Fonts are numbered from 1 here. Zero or a number past the list gives an empty name; without the
// first test, 0 - 1 would wrap round to a huge index.
std::string font(size_t oneBased) {
    const auto& fonts = globals().fonts;
    return oneBased >= 1 && oneBased <= fonts.size() ? fonts[oneBased - 1] : std::string();
}

// The target is a grey of level `towards`, so 1 pulls the colour to white and 0 pulls it to black.
engine::Color shade(const engine::Color& c, float towards, float t) {
    return engine::Color::mix(c, engine::Color::rgb(towards, towards, towards), t);
}

}  // namespace

VerticalWheelScene::VerticalWheelScene(const MinigameMachine& machine)
    : MinigameScene(machine, {.name = kName, .sounds = {}, .traceTag = {}, .backKeyLogLine = {}}) {}

void VerticalWheelScene::build() {
    strip_ = std::make_unique<WheelStrip>(levelFactor(level()));
    strip_->randomStart(random());
    engine::Display& d = app().display();
    const float w = engine::kContentWidth, h = engine::kContentHeight;

    // The wheel stands on a night sky of its own: the machine and its HUD are not seen through
    // it (and are not drawn while it is up). The sky, the frame's rim and the drum, which is
    // opaque, paint the whole screen between them, so the sky is not drawn under the drum.
    auto backdrop = d.newGroup(&view());
    backdrop->paintsItsBox = true;
    const float windowRight = kWindowX + static_cast<float>(kWindowWidth);
    const float windowBottom = kFrameY + kFrameH;
    bandedImage(backdrop.get(), assetPath("images/bg.png"), 0, 0,
                {{0, 0, w, kFrameY},
                 {0, windowBottom, w, h - windowBottom},
                 {0, kFrameY, kWindowX, kFrameH},
                 {windowRight, kFrameY, w - windowRight, kFrameH}});

    // The frame's picture is clear inside, where the drum shows: only its rim is drawn.
    bandedImage(backdrop.get(), assetPath("images/frame.png"), kFrameX - 16, kFrameY - 16,
                {{0, 0, 672, 16}, {0, 673, 672, 16}, {0, 16, 36, 657}, {636, 16, 36, 657}});

    window_ = d.newContainer(backdrop.get(), static_cast<float>(kWindowWidth), kFrameH);
    window_->setPosition(kWindowX, kFrameY);
    buildWedges();
    placeWedges();

    // The drum's curve, darker towards its top and bottom edges; its middle is clear but for
    // the pointer's two lines and the shaded sides.
    bandedImage(window_.get(), assetPath("images/glass.png"), 0, 0,
                {{0, 0, 600, 262},
                 {0, 395, 600, 262},
                 {0, 262, 36, 133},
                 {564, 262, 36, 133},
                 {36, 316, 528, 4},
                 {36, 337, 528, 4}});

    const float pointerY = kFrameY + static_cast<float>(strip_->pointerCentre());
    auto left = d.newImage(&view(), "images/arrow.png", kFrameX, pointerY);
    auto right = d.newImage(&view(), "images/arrow.png", kFrameX + kFrameW, pointerY);
    right->xScale = -1;
    auto line =
        d.newRect(window_.get(), static_cast<float>(kWindowWidth) / 2,
                  static_cast<float>(strip_->pointerCentre()), static_cast<float>(kWindowWidth), 1);
    line->isVisible = false;
    (void)left;

    prizeGroup_ = d.newGroup(&view());
    prizeGroup_->setPosition(w / 2, kPrizeY);
    d.newImage(prizeGroup_.get(), assetPath("images/panel.png"));
    prizeTitle_ = d.newEmbossedText(prizeGroup_.get(), {.text = "BONUS WHEEL",
                                                        .font = font(2),
                                                        .fontSize = 44,
                                                        .align = engine::TextAlign::center,
                                                        .y = -44});
    prizeTitle_->setFillColor(engine::Color::hex(0xFFE27A));
    prizeTitle_->setEmbossColor(engine::Color::hex(0xFFF3B0, 0.6f), engine::Color::hex(0x4A2500));
    prizeText_ = d.newEmbossedText(prizeGroup_.get(), {.text = "?",
                                                       .font = font(2),
                                                       .fontSize = 78,
                                                       .align = engine::TextAlign::center,
                                                       .y = 26});
    prizeText_->setFillColor(engine::Color::hex(0xFFFFFF));
    prizeText_->setEmbossColor(engine::Color::hex(0xFFE27A, 0.8f), engine::Color::hex(0x4A2500));

    previousFrameMs_ = app().clock().nowMs();
    frames_ = app().addFrameListener([this](const engine::FrameEvent& e) { onFrame(e); });
    schedule(kStartDelayMs, [this] {
        timerDone_ = true;
        maybeStart();
    });
}

void VerticalWheelScene::buildWedges() {
    engine::Display& d = app().display();
    const auto width = static_cast<float>(kWindowWidth);
    // The strip in table order, once round the loop, on the colour the wedges' round corners
    // show.
    auto strip = std::make_shared<engine::Group>();
    auto backing = d.newRect(strip.get(), width / 2, static_cast<float>(kStripLength) / 2, width,
                             static_cast<float>(kStripLength));
    backing->fill = engine::Color::hex(0x1F2166);
    std::vector<std::shared_ptr<engine::Group>> groups;
    float top = 0;
    for (size_t i = 0; i < kWedges.size(); ++i) {
        const auto wedgeH = static_cast<float>(kWedges[i].height);
        auto group = d.newGroup(strip.get());
        group->setPosition(width / 2, top + wedgeH / 2);
        top += wedgeH;
        const engine::Color colour =
            engine::Color::rgb(static_cast<float>(random().randomFraction()),
                               static_cast<float>(random().randomFraction()),
                               static_cast<float>(random().randomFraction()));
        auto wedge = d.newRoundedRect(group.get(), 0, 0, width, wedgeH, 10);
        wedge->fill = engine::LinearGradient{shade(colour, 1, 0.25f), shade(colour, 0, 0.3f), 90};
        wedge->strokeColor = engine::Color::hex(0x1A0B40, 0.9f);
        wedge->strokeWidth = 3;
        auto gloss = d.newRoundedRect(group.get(), 0, -wedgeH / 4, width - 16, wedgeH / 2 - 6, 8);
        gloss->fill = engine::LinearGradient{engine::Color::rgb(1, 1, 1, 0.35f),
                                             engine::Color::rgb(1, 1, 1, 0.02f), 90};
        const double value = static_cast<double>(kWedges[i].value) * strip_->levelFactor();
        auto label = d.newEmbossedText(group.get(), {.text = utility::number_format(value, 0),
                                                     .font = font(1),
                                                     .fontSize = wedgeH / 1.5f,
                                                     .align = engine::TextAlign::center});
        label->setFillColor(engine::Color::hex(0xFFFFFF));
        label->setEmbossColor(engine::Color::rgb(1, 1, 1, 0.5f), engine::Color::hex(0x05021A));
        groups.push_back(group);
    }

    // The strip runs at every frame for seconds: drawn shape by shape (rounded fills, gloss,
    // three passes of each label) it costs several layers of fill over the whole window, drawn
    // once as a picture it costs one. Whole texels a unit keep each wedge's rows its own.
    const float outputScale = app().window().contentToOutput().a;
    const float texels = outputScale > 1.0f ? 2.0f : 1.0f;
    const engine::ImageFrame baked = app().renderer().bake(
        *strip, static_cast<int>(kWindowWidth), static_cast<int>(kStripLength), texels);
    if (baked.missing()) {
        // No texture to draw into here: the wedges themselves, as they are.
        window_->insert(backing);
        for (auto& group : groups) {
            window_->insert(group);
            wedges_.push_back(group);
        }
        return;
    }
    int rowsAbove = 0;
    for (size_t i = 0; i < kWedges.size(); ++i) {
        engine::ImageFrame part = baked;
        part.srcY = static_cast<int>(static_cast<float>(rowsAbove) * texels);
        part.srcH = static_cast<int>(static_cast<float>(kWedges[i].height) * texels);
        part.sourceH = part.trimH = static_cast<float>(kWedges[i].height);
        rowsAbove += kWedges[i].height;
        auto picture = std::make_shared<engine::Image>(part);
        window_->insert(picture);
        wedges_.push_back(picture);
    }
}

void VerticalWheelScene::began() {
    strip_->randomSetUp(random());
    setUp_ = true;
    maybeStart();
}

// Does nothing until both flags are set. A strip that has already stopped is not started again,
// and neither is a scene that is on its way out.
void VerticalWheelScene::maybeStart() {
    if (timerDone_ && setUp_ && !strip_->stopped() && !isHiding()) spinning_ = true;
}

void VerticalWheelScene::onFrame(const engine::FrameEvent& event) {
    // Measured from load on, so the first moving frame already brings a normal frame's time.
    const double elapsedMs = event.timeMs - previousFrameMs_;
    // Updated even while the wheel waits. Otherwise the first moving frame would hand the strip
    // the whole wait, 500 ms or more, as one step.
    previousFrameMs_ = event.timeMs;
    if (!spinning_ || isHiding()) return;
    const bool stoppedNow = strip_->advance(elapsedMs);
    placeWedges();
    if (!stoppedNow) return;
    // Reached once, on the frame that stops the strip. The listener is dropped first, then the win
    // is recorded and shown before finish() starts the closing delay of 2000 ms.
    spinning_ = false;
    frames_.disconnect();
    setAmountWon(strip_->prize());
    showPrize();
    finish(kEndDelayMs);
}

void VerticalWheelScene::placeWedges() {
    const std::vector<double> tops = strip_->drawnTops();
    for (size_t i = 0; i < wedges_.size(); ++i) {
        // The strip gives top edges but groups are placed by their centres, so half the height is
        // added: top 100 and height 60 give y = 130. The strip must supply a top for each picture,
        // as the index is not checked.
        wedges_[i]->setPosition(static_cast<float>(kWindowWidth) / 2,
                                static_cast<float>(tops[i] + kWedges[i].height / 2));
    }
}

// Call this after the strip has stopped, since both the prize and the winning wedge come from its
// final state.
void VerticalWheelScene::showPrize() {
    prizeTitle_->setText("YOU WIN");
    prizeText_->setText(utility::number_format(strip_->prize(), 0));
    app().tweens().to(prizeGroup_, engine::TweenProps{}.scale(1.25f),
                      {.timeMs = 600, .easing = engine::Easing::continuousLoop});
    // A gold rim around the winning wedge, breathing until the overlay goes.
    const int winner = strip_->stoppedWedge();
    const auto wedgeH = static_cast<float>(kWedges[static_cast<size_t>(winner)].height);
    // The rim is a separate shape in the window, placed from the strip's tops and not attached to
    // the wedge's group. It would not follow further movement. It is 6 narrower and 2 lower than
    // the wedge, which keeps its outline near the edge.
    auto rim = app().display().newRoundedRect(
        window_.get(), static_cast<float>(kWindowWidth) / 2,
        static_cast<float>(strip_->tops()[static_cast<size_t>(winner)]) + wedgeH / 2,
        static_cast<float>(kWindowWidth) - 6, wedgeH - 2, 10);
    rim->fill = engine::Paint::none();
    rim->strokeColor = engine::Color::hex(0xFFE27A);
    rim->strokeWidth = 6;
    app().tweens().to(rim, engine::TweenProps{.alpha = 0.25f},
                      {.timeMs = 500, .easing = engine::Easing::continuousLoop, .iterations = 0});
}

// Ends the motion without recording a win. Clearing the flag alone would leave the listener
// running each frame.
void VerticalWheelScene::stopPlay() {
    spinning_ = false;
    frames_.disconnect();
}

}  // namespace game::minigames::vertical_wheel
