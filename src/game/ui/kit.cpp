/*
 * Builds the overlays' shared widgets out of the engine's display objects. The builders put their
 * shapes under the parent they are given and return the outermost object. Buttons get their press
 * feedback and tap action from pressable, text takes its typeface from font, and fitText shrinks a
 * finished text into its space. No state is kept here; the font list is read from the globals at
 * each call, so it must be filled before text is built.
 */
#include "game/ui/kit.h"

#include <algorithm>

#include "engine/app/app.h"
#include "engine/display/display.h"
#include "engine/display/group.h"
#include "engine/display/image.h"
#include "engine/display/shapes.h"
#include "engine/display/text.h"
#include "engine/input/input.h"
#include "game/app/globals.h"

namespace game::kit {

namespace {

// A touch on target sinks shown a little while the finger is down, so the finger sees it took
// the touch; the release on target acts.
void pressable(engine::DisplayObject& target, const std::shared_ptr<engine::DisplayObject>& shown,
               float pressedScale, std::function<void()> onTap) {
    // The handler is stored on target, and shown is either target itself or the group that holds
    // it. A shared pointer here would make the object keep itself alive; with the weak one the
    // handler leaves the scale alone once shown is gone.
    std::weak_ptr<engine::DisplayObject> weak = shown;
    target.onTouch([weak, pressedScale](const engine::TouchEvent& event) {
        if (auto s = weak.lock()) {
            const bool down = event.phase == engine::TouchPhase::began ||
                              event.phase == engine::TouchPhase::moved;
            s->setScale(down ? pressedScale : 1.0f);
        }
        return false;
    });
    target.onTap([onTap = std::move(onTap)](const engine::TapEvent&) {
        if (onTap) onTap();
        return true;
    });
}

}  // namespace

std::string font(size_t oneBased) {
    const auto& fonts = globals().fonts;
    // The lower bound guards the subtraction: 0 - 1 in size_t would wrap to a huge index. With two
    // fonts loaded, 2 reads index 1 and 3 gives the empty string.
    return oneBased >= 1 && oneBased <= fonts.size() ? fonts[oneBased - 1] : std::string();
}

std::shared_ptr<engine::Image> panel(engine::Display& display, engine::Group* parent,
                                     const std::string& levelPath, float cx, float cy, float w,
                                     float h) {
    auto frame =
        display.newImageRect(parent, "machines/" + levelPath + "/images/modalBG.png", w, h);
    frame->setPosition(cx, cy);
    frame->name = "panel";
    return frame;
}

std::shared_ptr<engine::DisplayObject> closeButton(engine::Display& display,
                                                   engine::Group* parent, float x, float y,
                                                   std::function<void()> onTap) {
    auto button = display.newImage(parent, "images/close-button.png", x, y);
    button->name = "closeButton";
    pressable(*button, button, 0.92f, std::move(onTap));
    return button;
}

engine::Connection backKey(engine::App& app, std::function<void()> onRelease) {
    return app.input().addKeyListener([onRelease](const engine::KeyEvent& event) {
        // Other keys are passed on. The back key is claimed on the way down too, though only its
        // release acts, so one press is not split between this and another listener.
        if (!event.isBack) return false;
        if (event.phase == engine::KeyPhase::up && onRelease) onRelease();
        return true;
    });
}

std::shared_ptr<engine::DisplayObject> dimmer(engine::Display& display, engine::Group* parent) {
    const float w = engine::kContentWidth, h = engine::kContentHeight;
    auto dark = display.newRect(parent, w / 2, h / 2, w, h);
    dark->setFillColor(engine::Color::rgb(0, 0, 0, 1));
    dark->alpha = kDim;
    dark->onTouch([](const engine::TouchEvent&) { return true; });
    return dark;
}

engine::Vec2 closeSpot(float cx, float cy, float w, float h) {
    // The 14 units push the button outwards over the gold frame. A 600 x 800 panel at (320, 480)
    // gives x = 320 + 300 - 22 - 46 + 14 = 566 and y = 480 - 400 + 22 + 46 - 14 = 134; the
    // button's right edge is then at 612, 8 units inside the panel's 620.
    return {cx + w / 2 - kFrame - kCloseRadius + 14, cy - h / 2 + kFrame + kCloseRadius - 14};
}

std::shared_ptr<engine::Group> goldButton(engine::Display& display, engine::Group* parent,
                                          const std::string& label, float x, float y, float w,
                                          float h, std::function<void()> onTap) {
    auto group = display.newGroup(parent);
    group->setPosition(x, y);
    group->name = "button:" + label;
    auto shadow = display.newRoundedRect(group.get(), 3, 5, w, h, h / 2);
    shadow->setFillColor(engine::Color::rgb(0.02f, 0.01f, 0.08f, 0.55f));
    auto rim = display.newRoundedRect(group.get(), 0, 0, w, h, h / 2);
    rim->fill = engine::LinearGradient{kGoldLight, kGoldShade, 90};
    rim->setStrokeColor(kOutline);
    rim->strokeWidth = 3;
    auto face = display.newRoundedRect(group.get(), 0, 1, w - 10, h - 10, (h - 10) / 2);
    face->fill = engine::LinearGradient{engine::Color::hex(0xFFE07A), engine::Color::hex(0xE08A0C),
                                        90};
    auto shine = display.newRoundedRect(group.get(), 0, -h * 0.2f, w - 30, h * 0.3f, h * 0.15f);
    shine->setFillColor(engine::Color::rgb(1, 1, 1, 0.3f));
    shine->isDecoration = true;
    auto caption = display.newText(group.get(), {.text = label,
                                                 .font = font(2),
                                                 .fontSize = h * 0.56f,
                                                 .align = engine::TextAlign::center,
                                                 .x = 0,
                                                 .y = 2});
    caption->setFillColor(engine::Color::hex(0x3A1A00));
    caption->embossed = true;
    caption->setEmbossColor(engine::Color::hex(0xFFF3B0, 0.7f), engine::Color::hex(0x7A3C00, 0.0f));
    // Runs after the caption has its text and font size, as it works from the measured size. A 300
    // x 90 button leaves 240 x 72.
    fitText(*caption, w - 2 * (h / 3), h * 0.8f);
    // The rim takes the touches because it has the button's full w x h, while the group is what
    // shrinks, so all the layers move together.
    pressable(*rim, group, 0.95f, std::move(onTap));
    return group;
}

std::shared_ptr<engine::Group> rowBand(engine::Display& display, engine::Group* parent, float cx,
                                       float cy, float w, float h, bool alternate) {
    // The group gets no position of its own; cx and cy go to the shapes, so content added to the
    // row is placed in the same coordinates as the band, unlike in goldButton.
    auto group = display.newGroup(parent);
    auto glass = display.newRoundedRect(group.get(), cx, cy, w, h, 18);
    glass->fill = alternate ? engine::LinearGradient{engine::Color::hex(0x3B2A8F, 0.55f),
                                                     engine::Color::hex(0x241463, 0.55f), 90}
                            : engine::LinearGradient{engine::Color::hex(0x2A1C6E, 0.55f),
                                                     engine::Color::hex(0x170B45, 0.55f), 90};
    glass->setStrokeColor(engine::Color{0.79f, 0.72f, 1.0f, 0.22f});
    glass->strokeWidth = 1.5f;
    glass->name = "band";
    // 36 is twice the corner radius of 18, so the rule stops where the rounding begins.
    auto rule = display.newRect(group.get(), cx, cy - h / 2 + 2, w - 36, 2);
    rule->setFillColor(engine::Color{1.0f, 0.95f, 0.69f, 0.25f});
    rule->isDecoration = true;
    return group;
}

std::shared_ptr<engine::Text> heading(engine::Display& display, engine::Group* parent,
                                      const std::string& text, float x, float y, float fontSize) {
    auto title = display.newText(parent, {.text = text,
                                          .font = font(2),
                                          .fontSize = fontSize,
                                          .align = engine::TextAlign::center,
                                          .x = x,
                                          .y = y});
    title->setFillColor(engine::Color::hex(0xFFD86A));
    title->embossed = true;
    title->setEmbossColor(kGoldLight, kOutline);
    return title;
}

std::shared_ptr<engine::Group> stateCard(engine::Display& display, engine::Group* parent,
                                         float cx, float cy, float w, const std::string& glyph,
                                         const std::string& message, const std::string& hint,
                                         engine::Color accent) {
    auto card = display.newGroup(parent);
    // The card's origin is the top middle of the message, not the middle of the whole card: the
    // medallion is centred 70 units above it and the text runs down from it.
    card->setPosition(cx, cy);
    card->name = "stateCard";
    auto halo = display.newCircle(card.get(), 0, -70, 74);
    halo->fill = engine::RadialGradient{engine::Color{accent.r, accent.g, accent.b, 0.45f},
                                        engine::Color{accent.r, accent.g, accent.b, 0}};
    halo->isDecoration = true;
    auto rim = display.newCircle(card.get(), 0, -70, 50);
    rim->fill = engine::LinearGradient{kGoldLight, kGoldShade, 90};
    rim->setStrokeColor(kOutline);
    rim->strokeWidth = 3;
    auto disc = display.newCircle(card.get(), 0, -70, 42);
    // A lighter accent in the middle, capped at 1, and a darker one at the edge: a red of 0.8 goes
    // from 1.0 (0.8 + 0.35, capped) to 0.36.
    disc->fill = engine::RadialGradient{
        engine::Color{std::min(1.0f, accent.r + 0.35f), std::min(1.0f, accent.g + 0.35f),
                      std::min(1.0f, accent.b + 0.35f), 1},
        engine::Color{accent.r * 0.45f, accent.g * 0.45f, accent.b * 0.45f, 1}, 0.38f, 0.32f,
        0.7f};
    auto mark = display.newText(card.get(), {.text = glyph,
                                             .font = font(2),
                                             .fontSize = 58,
                                             .align = engine::TextAlign::center,
                                             .x = 0,
                                             .y = -66});
    mark->setFillColor(engine::Color{1, 1, 1, 1});
    fitText(*mark, 70, 70);
    auto line = display.newText(card.get(), {.text = message,
                                             .font = font(1),
                                             .fontSize = 32,
                                             .wrapWidth = w,
                                             .align = engine::TextAlign::center,
                                             .x = 0,
                                             .y = 0});
    // Anchored at its top edge, so a message that wraps to more lines grows downwards and not into
    // the medallion.
    line->setAnchor(0.5f, 0);
    line->setFillColor(kCream);
    line->name = "stateMessage";
    if (!hint.empty()) {
        // Placed from the message's wrapped height, so the message has to be built first: a height
        // of 80 puts the hint's top at 96.
        auto more = display.newText(card.get(), {.text = hint,
                                                 .font = font(1),
                                                 .fontSize = 24,
                                                 .wrapWidth = w,
                                                 .align = engine::TextAlign::center,
                                                 .x = 0,
                                                 .y = line->height + 16});
        more->setAnchor(0.5f, 0);
        more->setFillColor(kLavender);
    }
    return card;
}

void fitText(engine::Text& text, float w, float h) {
    // An empty text can measure 0, which would divide by zero below.
    if (text.width <= 0 || text.height <= 0) return;
    // One factor for both directions keeps the letters' proportions, and the 1 prevents enlarging:
    // 400 x 50 into 240 x 72 gives min(1, 0.6, 1.44) = 0.6.
    const float scale = std::min({1.0f, w / text.width, h / text.height});
    text.setScale(scale);
}

}  // namespace game::kit
