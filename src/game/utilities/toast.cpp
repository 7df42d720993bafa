/*
 * Builds and animates short notices: a text on a framed plate that slides in from above or from a
 * side and leaves by a timed slide-out or a tap. show sizes the plate from its label, places the
 * group out of sight, starts the tween to its resting place and, for a positive duration, a timer
 * that leads to slideOut. The callbacks hold the notice weakly, so they do nothing once it is
 * gone. All notices share one container, which layer makes on first use and again if it was
 * removed.
 */
#include "game/utilities/toast.h"

#include "engine/app/app.h"
#include "engine/display/display.h"
#include "engine/display/group.h"
#include "engine/scenes/scene_manager.h"
#include "engine/time/timers.h"
#include "engine/time/tweens.h"
#include "game/app/globals.h"
#include "game/app/scene_keys.h"
#include "game/utilities/developer_log.h"

namespace game {

namespace {

constexpr float kContentWidth = 720, kContentHeight = 1280;

engine::TweenOptions slide(std::function<void()> onComplete = {}) {
    engine::TweenOptions options;
    options.timeMs = Toasts::kSlideMs;
    options.onComplete = std::move(onComplete);
    return options;
}

// Sets only the axis the notice moves along; the other coordinate stays as setPosition left it.
engine::TweenProps along(ToastDirection direction, float value) {
    engine::TweenProps props;
    if (direction == ToastDirection::down)
        props.y = value;
    else
        props.x = value;
    return props;
}

}  // namespace

ToastDirection toastDirection(std::string_view direction) {
    if (direction == "left") return ToastDirection::left;
    if (direction == "right") return ToastDirection::right;
    return ToastDirection::down;
}

Toasts::Toasts(engine::App& app) : app_(app) {}

Toasts::~Toasts() {
    if (layer_) layer_->removeSelf();
}

engine::Group& Toasts::layer() {
    if (!layer_ || layer_->isRemoved()) {
        // The container is 1280 - 100 = 1180 units tall and starts at kTopLine, so y = 0 inside it
        // is y = 100 in the content.
        layer_ = app_.display().newContainer(nullptr, kContentWidth, kContentHeight - kTopLine);
        layer_->setPosition(0, kTopLine);
    }
    layer_->toFront();  // above whatever the scenes added since
    return *layer_;
}

std::shared_ptr<engine::Group> Toasts::show(const std::string& text, double durationMs,
                                            std::string_view directionName, bool isRankPopup) {
    auto& display = app_.display();
    auto notice = display.newGroup(&layer());
    engine::TextOptions options;
    options.text = text;
    // The game's rounded face, as on every other panel; the default font when it has none.
    if (!globals().fonts.empty()) options.font = globals().fonts.front();
    options.fontSize = kFontSize;
    options.wrapWidth = kTextWidth;
    options.align = engine::TextAlign::center;
    auto label = display.newText(notice.get(), options);
    if (!label) {
        // The group is already in the layer, so it has to be taken out again or an empty one would
        // stay there.
        notice->removeSelf();
        return nullptr;
    }
    // A night-indigo plate in a gold rim with a soft shadow, like the game's panels; the rank
    // popup is sapphire with gold lettering so it reads as good news.
    const float bw = label->width + kPadWidth, bh = label->height + kPadHeight;
    // Drawn from back to front: shadow, rim, box. The rim is 6 units larger than the box both
    // ways, so 3 show on each side, and its radius is 13 + 3 = 16 to keep the band even round the
    // corners.
    auto shadow = display.newRoundedRect(notice.get(), 3, 5, bw + 6, bh + 6, 16);
    shadow->setFillColor(engine::Color::rgb(0.02f, 0.01f, 0.08f, 0.55f));
    shadow->isDecoration = true;
    auto rim = display.newRoundedRect(notice.get(), 0, 0, bw + 6, bh + 6, 16);
    rim->fill = engine::LinearGradient{engine::Color::hex(0xFFF3B0), engine::Color::hex(0xB86E00), 90};
    rim->setStrokeColor(engine::Color::hex(0x4A2500));
    rim->strokeWidth = 2;
    rim->isDecoration = true;
    auto box = display.newRoundedRect(notice.get(), 0, 0, bw, bh, 13);
    box->fill = isRankPopup ? engine::LinearGradient{engine::Color::hex(0x2F6BFF),
                                                     engine::Color::hex(0x1E0F5C), 90}
                            : engine::LinearGradient{engine::Color::hex(0x2A1668),
                                                     engine::Color::hex(0x0B0630), 90};
    label->setFillColor(isRankPopup ? engine::Color::hex(0xFFE27A) : engine::Color::hex(0xFFF3D6));
    // The label had to come first to be measured, so the plate covers it until now.
    label->toFront();
    ++made_;
    if (isRankPopup) utility::printDebug("leaderboardRankPopUp");

    const float w = box->width, h = box->height;
    // Kept on the notice because slideOut gets only the group and needs the box size to work out
    // where it is out of sight.
    notice->data["boxWidth"] = w;
    notice->data["boxHeight"] = h;
    const ToastDirection direction = toastDirection(directionName);
    float target = 0;
    // Positions are centres. A box 300 wide and 50 tall comes down from y = -25 (lower edge on the
    // line) to 4 + 25 = 29. From the left direction's side it starts at x = 720 + 150 = 870 and
    // rests at 720 - 150 - 10 = 560, its right edge at 710.
    switch (direction) {
        case ToastDirection::down:
            // From behind the top bar: the layer's clip hides it until it passes the bar's edge.
            notice->setPosition(kContentWidth / 2, -h / 2);
            target = kGap + h / 2;
            break;
        case ToastDirection::left:
            notice->setPosition(kContentWidth + w / 2, kGap + h / 2);
            target = kContentWidth - w / 2 - kSideInset;
            break;
        case ToastDirection::right:
            notice->setPosition(-w / 2, kRightGap + h / 2);
            target = w / 2 + kSideInset;
            break;
    }
    app_.tweens().to(notice, along(direction, target), slide());

    // The notice takes every touch on it; lifting the finger acts.
    std::weak_ptr<engine::Group> weak = notice;
    // The handler belongs to the box inside the notice; a strong pointer here would make the
    // notice keep itself alive.
    box->onTouch([this, weak, isRankPopup](const engine::TouchEvent& event) {
        if (event.phase == engine::TouchPhase::ended)
            if (auto n = weak.lock()) tapped(n, isRankPopup);
        return true;
    });

    if (durationMs > 0) {
        engine::TimerOptions timer;
        timer.withOwner(notice);
        // The wait includes the slide-in: a duration of 2000 fires 2250 ms after show.
        app_.timers().after(
            durationMs + kSlideMs,
            [this, weak, direction] {
                // Someone who keeps the pointer show returned can hold a notice that was already
                // removed, so lock alone is not enough.
                if (auto n = weak.lock(); n && !n->isRemoved()) slideOut(n, direction);
            },
            timer);
    }
    return notice;
}

void Toasts::slideOut(const std::shared_ptr<engine::Group>& notice, ToastDirection direction) {
    const float w = notice->data.value("boxWidth", 0.0f);
    const float h = notice->data.value("boxHeight", 0.0f);
    float target = 0;
    switch (direction) {
        case ToastDirection::down:
            // Goes half a height beyond the starting point, so the rim and shadow around the box
            // are hidden as well: a 50-tall box ends with its lower edge at -25.
            target = -h;
            break;
        case ToastDirection::left:
            target = kContentWidth + w / 2;
            break;
        case ToastDirection::right:
            target = -w / 2;
            break;
    }
    std::weak_ptr<engine::Group> weak = notice;
    app_.tweens().to(notice, along(direction, target), slide([weak] {
                         if (auto n = weak.lock()) n->removeSelf();
                     }));
}

// The notice goes away on a tap whatever else happens; the leaderboards open only when the reels
// stand still and no overlay is shown.
void Toasts::tapped(const std::shared_ptr<engine::Group>& notice, bool isRankPopup) {
    if (isRankPopup) {
        auto& scenes = app_.scenes();
        const bool spinning = scenes.variables().get<bool>(scene_keys::kAreReelsSpinning, false);
        if (!spinning && !scenes.overlayShown()) {
            if (openLeaderboards)
                openLeaderboards();
            else
                utility::print("rank popup tapped: no leaderboards to open");
        }
    }
    // A tap can come during a slide, so the running tween is dropped before its target is removed.
    app_.tweens().cancelTarget(*notice);
    notice->removeSelf();
}

}  // namespace game
