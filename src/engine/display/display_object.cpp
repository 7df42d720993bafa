/*
 * Covers what display objects share: leaving the tree, changing order among siblings, and working
 * out position, opacity and visibility on screen. The on-screen values are computed on request by
 * walking the parent pointers up to the root, so nothing has to be updated when an ancestor
 * changes.
 */
#include "engine/display/display_object.h"

#include "engine/display/group.h"

namespace engine {

DisplayObject::~DisplayObject() = default;

void DisplayObject::removeSelf() {
    // A repeated call ends here. An object that was never inserted goes on and is still marked as
    // removed.
    if (removed_ && !parent_) return;
    auto self = weak_from_this().lock();  // keeps us alive until we return
    if (parent_) parent_->remove(*this);
    setRemoved(true);
}

void DisplayObject::setRemoved(bool value) {
    removed_ = value;
    // A removed object takes no more touches; dropping its handlers also breaks the cycles of
    // handlers that hold their own object.
    if (value) {
        touchHandler_ = nullptr;
        tapHandler_ = nullptr;
    }
}

void DisplayObject::toFront() {
    if (parent_) parent_->bringToFront(*this);
}

void DisplayObject::toBack() {
    if (parent_) parent_->sendToBack(*this);
}

RectF DisplayObject::localBounds() const {
    // The anchor says which part of the box lies on the origin: a width of 100 with anchor 0.5
    // spans -50 to 50.
    return {-anchorX * width, -anchorY * height, width, height};
}

bool DisplayObject::hitTestLocal(Vec2 local) const {
    return localBounds().contains(local);
}

Affine DisplayObject::contentTransform() const {
    Affine m = localTransform();
    // Ancestors are multiplied in on the left, so a point passes through the object's own
    // transform first and the root's last.
    for (const Group* p = parent_; p; p = p->parent()) m = p->localTransform() * m;
    return m;
}

RectF DisplayObject::contentBounds() const {
    const RectF b = localBounds();
    // An object without size is reported as a point at its place in content; groups take the
    // general path.
    if (b.empty() && b.w == 0 && b.h == 0 && !isGroup()) {
        const Vec2 p = localToContent({b.x, b.y});
        return {p.x, p.y, 0, 0};
    }
    const Affine m = contentTransform();
    // Rotation can make any corner the outermost one, so the upright box is taken from the
    // extremes of the four.
    const Vec2 corners[4] = {m.apply({b.x, b.y}), m.apply({b.right(), b.y}),
                             m.apply({b.right(), b.bottom()}), m.apply({b.x, b.bottom()})};
    float l = corners[0].x, r = l, t = corners[0].y, bt = t;
    for (const Vec2& c : corners) {
        l = std::min(l, c.x);
        r = std::max(r, c.x);
        t = std::min(t, c.y);
        bt = std::max(bt, c.y);
    }
    return {l, t, r - l, bt - t};
}

float DisplayObject::effectiveAlpha() const {
    float a = alpha;
    // Opacity multiplies down the tree: 0.5 inside a group at 0.5 gives 0.25.
    for (const Group* p = parent_; p; p = p->parent()) a *= p->alpha;
    return a;
}

bool DisplayObject::effectivelyVisible() const {
    if (!isVisible) return false;
    for (const Group* p = parent_; p; p = p->parent())
        if (!p->isVisible) return false;
    return true;
}

}  // namespace engine
