/*
 * Keeps two complete faces, one per state, and shows one at a time. Both come either from the
 * sheet or from drawnFace(), and a tap on either ends in press(), which flips the state through
 * setOn() and then calls onPress. What is visible follows on_ through refresh().
 */
#include "engine/widgets/switch.h"

#include "engine/app/app.h"
#include "engine/display/display.h"

namespace engine {

namespace {

// The drawn form: a rounded track with a round knob at the right (on) or the left (off).
std::shared_ptr<Group> drawnFace(Display& display, float w, float h, bool on) {
    auto face = display.newGroup();
    auto track = display.newRoundedRect(face.get(), 0, 0, w, h, h / 2);
    track->fill = on ? Paint(LinearGradient{Color::hex(0x6CF0A8), Color::hex(0x14964E), 90})
                     : Paint(LinearGradient{Color::hex(0x6B6485), Color::hex(0x2E2848), 90});
    track->setStrokeColor(Color::hex(0x1A0E3A));
    track->strokeWidth = 3;
    // The knob sits 6 units inside the track. For 121 by 64 the radius is 26 and the centre lies
    // 28.5 right of the middle, so its edge reaches 54.5 of 60.5.
    const float r = h / 2 - 6;
    auto knob = display.newCircle(face.get(), on ? w / 2 - r - 6 : -w / 2 + r + 6, 0, r);
    knob->fill = RadialGradient{Color::hex(0xFFFFFF), Color::hex(0xC9B8FF), 0.35f, 0.3f, 0.7f};
    knob->setStrokeColor(Color::hex(0x4A2500));
    knob->strokeWidth = 2;
    return face;
}

}  // namespace

std::shared_ptr<Switch> Switch::create(App& app, Group* parent, Options options) {
    auto made = std::make_shared<Switch>(std::move(options));
    app.display().adopt(parent, made);
    made->build(app);
    return made;
}

void Switch::build(App& app) {
    Display& display = app.display();
    const auto& sheet = options_.sheet;
    if (sheet && sheet->frameCount() >= 2) {
        onFace_ = display.newImage(this, sheet, 1);
        offFace_ = display.newImage(this, sheet, 2);
    } else {
        auto on = drawnFace(display, options_.width, options_.height, true);
        auto off = drawnFace(display, options_.width, options_.height, false);
        // drawnFace() creates its group without a parent, so it has to be inserted here; the sheet
        // images get theirs on creation.
        insert(on);
        insert(off);
        onFace_ = on;
        offFace_ = off;
    }
    // The faces take the tap, so the switch answers only where it is drawn.
    for (const auto& face : {onFace_, offFace_}) {
        face->onTap([this](const TapEvent&) {
            press();
            return true;
        });
        // A drawn face is a group, so its track and knob get the handler too.
        if (face->isGroup())
            for (const auto& part : static_cast<Group&>(*face).children())
                part->onTap([this](const TapEvent&) {
                    press();
                    return true;
                });
    }
    refresh();
}

void Switch::setOn(bool on) {
    on_ = on;
    refresh();
}

void Switch::press() {
    setOn(!on_);
    // The state and the faces have already changed, so the callback sees the new value in isOn()
    // and may call setOn() to take it back.
    if (options_.onPress) options_.onPress(*this, on_);
}

void Switch::refresh() {
    if (onFace_) onFace_->isVisible = on_;
    if (offFace_) offFace_->isVisible = !on_;
}

}  // namespace engine
