/*
 * Builds the panel, button and text that platform dialogs are made of, as display objects added to
 * a parent group the caller supplies. Shapes are stacked back to front in the order they are made,
 * so that order is part of the look. button() sets its caption through text() and handles only the
 * pressed look; what a tap does is left to the caller.
 */
#include "engine/platform/drawing.h"

#include "engine/display/display.h"

namespace engine::platform_drawing {

void panel(Display& display, Group& parent, float w, float h, const PlatformStyle& style) {
    // Offset by (6, 10) and 8 larger than the panel, the shadow shows 10 past the right edge and
    // 14 past the bottom, and stays hidden at the left and top.
    auto shadow = display.newRoundedRect(&parent, 6, 10, w + 8, h + 8, 36);
    shadow->setFillColor(Color::rgb(0, 0, 0, 0.45f));
    auto rim = display.newRoundedRect(&parent, 0, 0, w, h, 34);
    rim->fill = LinearGradient{Color::hex(0xFFF3B0), style.rim, 90};
    rim->setStrokeColor(Color::hex(0x4A2500));
    rim->strokeWidth = 3;
    // Being 14 smaller each way, the body leaves 7 of the rim visible on every side.
    auto body = display.newRoundedRect(&parent, 0, 0, w - 14, h - 14, 28);
    body->fill = LinearGradient{style.panelTop, style.panelBottom, 90};
    auto shine = display.newRoundedRect(&parent, 0, -h / 2 + 40, w - 40, 50, 22);
    shine->setFillColor(Color::rgb(1, 1, 1, 0.07f));
}

std::shared_ptr<Group> button(Display& display, Group& parent, const std::string& label, float x,
                              float y, float w, float h, const PlatformStyle& style) {
    auto group = display.newGroup(&parent);
    group->setPosition(x, y);
    auto shade = display.newRoundedRect(group.get(), 0, 4, w, h, h / 2);
    shade->setFillColor(Color::hex(0x4A2500));
    auto face = display.newRoundedRect(group.get(), 0, 0, w, h, h / 2);
    face->fill = LinearGradient{style.buttonTop, style.buttonBottom, 90};
    face->setStrokeColor(Color::hex(0xFFF3B0));
    face->strokeWidth = 2;
    auto caption =
        text(display, *group, label, style.titleFont, h * 0.42f, style.buttonText, 0, 0, 0);
    // Long captions shrink to fit the button, keeping clear of its rounded ends.
    const float room = w - h * 0.8f;
    // On a 248 x 84 button room is 180.8, so a caption 226 wide is scaled to 0.8. Shorter captions
    // keep their size.
    if (caption->width > room && caption->width > 0) caption->setScale(room / caption->width);
    // The handler belongs to the face itself, so a shared pointer here would make a cycle and keep
    // the face alive for good.
    std::weak_ptr<RoundedRectangle> weakFace = face;
    face->onTouch([weakFace](const TouchEvent& event) {
        if (auto f = weakFace.lock()) {
            const bool down = event.phase == TouchPhase::began || event.phase == TouchPhase::moved;
            f->alpha = down ? 0.75f : 1.0f;
        }
        return false;
    });
    return group;
}

std::shared_ptr<Text> text(Display& display, Group& parent, const std::string& content,
                           const std::string& font, float size, Color color, float x, float y,
                           float wrapWidth) {
    TextOptions options;
    options.text = content;
    options.font = font;
    options.fontSize = size;
    options.wrapWidth = wrapWidth;
    options.align = TextAlign::center;
    options.x = x;
    options.y = y;
    auto label = display.newText(&parent, options);
    label->setFillColor(color);
    return label;
}

}  // namespace engine::platform_drawing
