/*
 * Scrolls a content group by changing its x and y, which run from 0 at the top or left down to
 * minus the maximum scroll. Touches on the backdrop drive onTouch(), which moves the content
 * directly and records a speed; after the release onFrame() carries that speed on and eases any
 * overshoot back. The two share vx_, vy_ and the flags: while dragging_ is set the frame step
 * stays out, and settling_ keeps it running until both axes are at rest.
 */
#include "engine/widgets/scroll_view.h"

#include <algorithm>
#include <cmath>

#include "engine/app/app.h"
#include "engine/core/clock.h"
#include "engine/display/display.h"
#include "engine/input/input.h"

namespace engine {

namespace {

// Below this speed (units per ms) momentum stops.
constexpr float kRestSpeed = 0.01f;
// A pull past an end moves the content by this fraction of the finger's travel.
constexpr float kPullResistance = 0.4f;
// Fraction of the overshoot taken back per 60 fps frame while settling.
constexpr float kSettleRate = 0.25f;

float clampTo(float v, float lo, float hi) {
    return std::min(std::max(v, lo), hi);
}

}  // namespace

ScrollView::ScrollView(App& app, Options options) : app_(app), options_(options) {}

ScrollView::~ScrollView() = default;

std::shared_ptr<ScrollView> ScrollView::create(App& app, Group* parent, Options options) {
    auto made = std::make_shared<ScrollView>(app, options);
    // build() calls shared_from_this(), so it cannot run in the constructor; the object must
    // already be owned by a shared_ptr.
    app.display().adopt(parent, made);
    made->build();
    return made;
}

void ScrollView::build() {
    setAnchor(0, 0);
    setPosition(options_.x, options_.y);
    width = options_.width;
    height = options_.height;
    Display& display = app_.display();
    backdrop_ = display.newRect(this, 0, 0, options_.width, options_.height);
    backdrop_->setAnchor(0, 0);
    backdrop_->fill = options_.background;
    backdrop_->isHitTestable = true;
    content_ = display.newGroup(this);

    // Both callbacks hold the view weakly. A strong pointer in the backdrop's handler would form a
    // cycle, view to backdrop to handler to view, and the view would never be destroyed.
    std::weak_ptr<ScrollView> weak = std::static_pointer_cast<ScrollView>(shared_from_this());
    backdrop_->onTouch([weak](const TouchEvent& event) {
        auto self = weak.lock();
        return self && !self->isRemoved() ? self->onTouch(event) : false;
    });
    frame_ = app_.addFrameListener([weak](const FrameEvent& event) {
        if (auto self = weak.lock(); self && !self->isRemoved()) self->onFrame(event.deltaMs);
    });
}

void ScrollView::setContentSize(float w, float h) {
    contentW_ = w;
    contentH_ = h;
}

float ScrollView::contentWidth() const {
    // A negative size, the initial value, means the children are measured on each call;
    // setContentSize() with a negative number returns to that. The measured size runs from the
    // content's origin, so a box starting at 20 and 100 wide counts as 120.
    if (contentW_ >= 0) return contentW_;
    const RectF box = content_->localBounds();
    return box.empty() ? 0 : box.x + box.w;
}

float ScrollView::contentHeight() const {
    if (contentH_ >= 0) return contentH_;
    const RectF box = content_->localBounds();
    return box.empty() ? 0 : box.y + box.h;
}

float ScrollView::maxScrollX() const {
    // Content smaller than the area gives 0 rather than a negative range, so it can be pulled but
    // settles back at the start.
    return options_.horizontal ? std::max(0.0f, contentWidth() - options_.width) : 0;
}

float ScrollView::maxScrollY() const {
    return options_.vertical ? std::max(0.0f, contentHeight() - options_.height) : 0;
}

void ScrollView::scrollTo(float sx, float sy) {
    content_->x = -clampTo(sx, 0, maxScrollX());
    content_->y = -clampTo(sy, 0, maxScrollY());
    // Clearing speed and settling keeps the next frame from carrying on an earlier fling from the
    // new position.
    vx_ = vy_ = 0;
    settling_ = false;
}

bool ScrollView::onTouch(const TouchEvent& event) {
    switch (event.phase) {
        case TouchPhase::began:
            tracking_ = true;
            dragging_ = false;
            settling_ = false;
            vx_ = vy_ = 0;  // a finger on a moving list stops it
            lastX_ = event.x;
            lastY_ = event.y;
            lastTime_ = event.timeMs;
            return false;  // the rows under the finger may still take a tap
        case TouchPhase::moved: {
            if (!tracking_) return false;
            const float dx = options_.horizontal ? event.x - lastX_ : 0;
            const float dy = options_.vertical ? event.y - lastY_ : 0;
            if (!dragging_) {
                // Travel along a disabled axis counts as zero. In a vertical list a move of (6, 8)
                // measures 8 and stays under a threshold of 10; with both axes enabled it measures
                // 10 and starts the drag.
                const float tx = options_.horizontal ? event.x - event.xStart : 0;
                const float ty = options_.vertical ? event.y - event.yStart : 0;
                // Returning before lastX_ and lastY_ are updated means the first drag step covers
                // all the travel since the touch began, so the content catches up with the finger.
                if (std::hypot(tx, ty) < options_.dragThreshold) return false;
                dragging_ = true;
                app_.input().setFocus(backdrop_, event.id);
            }
            auto pull = [](float position, float delta, float lowest) {
                // Past an end the content follows the finger with resistance.
                const bool beyond = position > 0 || position < lowest;
                // The test uses the position before the move: from 20 a delta of 10 leads to 24,
                // while from -5 it leads to the full 5.
                return position + (beyond ? delta * kPullResistance : delta);
            };
            content_->x = pull(content_->x, dx, -maxScrollX());
            content_->y = pull(content_->y, dy, -maxScrollY());
            // Two events with the same timestamp would divide by zero, so at least 1 ms is
            // assumed.
            const double dt = std::max(1.0, event.timeMs - lastTime_);
            vx_ = static_cast<float>(dx / dt);
            vy_ = static_cast<float>(dy / dt);
            lastX_ = event.x;
            lastY_ = event.y;
            lastTime_ = event.timeMs;
            return true;
        }
        case TouchPhase::ended:
        case TouchPhase::cancelled: {
            const bool wasDragging = dragging_;
            tracking_ = dragging_ = false;
            if (!wasDragging) vx_ = vy_ = 0;
            // A finger that stopped before lifting leaves no momentum.
            if (event.timeMs - lastTime_ > 100) vx_ = vy_ = 0;
            // Set even after a plain tap: a touch that halted the content beyond an end must let
            // it ease back once lifted. If nothing is out of place, the next frame clears it.
            settling_ = true;
            if (wasDragging) app_.input().setFocus(nullptr, event.id);
            return wasDragging;
        }
    }
    return false;
}

void ScrollView::onFrame(double deltaMs) {
    if (dragging_ || (!settling_ && vx_ == 0 && vy_ == 0)) return;
    const float frames = static_cast<float>(deltaMs / kFrameMs);
    const float lowX = -maxScrollX(), lowY = -maxScrollY();
    auto move = [&](float& position, float& velocity, float lowest) {
        if (velocity != 0) {
            position += velocity * static_cast<float>(deltaMs);
            // Raising friction to the number of elapsed frames makes the slowdown independent of
            // frame rate: with 0.95, a step of two frames keeps 0.9025 of the speed.
            velocity *= std::pow(options_.friction, frames);
            if (std::fabs(velocity) < kRestSpeed) velocity = 0;
            // Momentum that runs past an end stops there and eases back.
            if (position > 0 || position < lowest) velocity *= 0.5f;
        }
        const float target = clampTo(position, lowest, 0);
        if (position != target) {
            // One frame keeps 0.75 of the overshoot, so 40 units become 30. The shrinking alone
            // would never land on the target, hence the snap below half a unit.
            const float keep = std::pow(1 - kSettleRate, frames);
            position = target + (position - target) * keep;
            if (std::fabs(position - target) < 0.5f) position = target;
        }
        return position != target || velocity != 0;
    };
    const bool movingX = move(content_->x, vx_, lowX);
    const bool movingY = move(content_->y, vy_, lowY);
    settling_ = movingX || movingY;
}

}  // namespace engine
