/*
 * Keeps the list of owned children and each child's parent pointer in step. remove only detaches a
 * child and leaves its removed mark alone, which lets insert and the reordering methods move an
 * object without its counting as removed. removeAll and the destructor detach the children and
 * also mark them, and setRemoved carries the mark down the whole subtree.
 */
#include "engine/display/group.h"

#include <algorithm>

namespace engine {

Group::~Group() {
    for (auto& c : children_) {
        // A child can outlive the group through other shared references, so its parent pointer
        // must not be left dangling.
        c->parent_ = nullptr;
        c->setRemoved(true);
    }
}

void Group::insert(const std::shared_ptr<DisplayObject>& child) {
    insert(children_.size(), child);
}

void Group::insert(size_t index, const std::shared_ptr<DisplayObject>& child) {
    if (!child || child.get() == this) return;
    // child may refer to the very list slot that remove empties, so this copy keeps the object
    // alive and reachable.
    auto keep = child;
    if (child->parent_) child->parent_->remove(*child);
    // Clamped after the detach, because taking a child from this same group shortens the list:
    // with three children, inserting one of them at 3 puts it at 2.
    index = std::min(index, children_.size());
    children_.insert(children_.begin() + static_cast<std::ptrdiff_t>(index), keep);
    keep->parent_ = this;
    if (keep->removed_) keep->setRemoved(false);
}

std::shared_ptr<DisplayObject> Group::remove(const DisplayObject& child) {
    auto it = std::find_if(children_.begin(), children_.end(),
                           [&](const auto& c) { return c.get() == &child; });
    if (it == children_.end()) return {};
    auto owned = std::move(*it);
    children_.erase(it);
    owned->parent_ = nullptr;
    return owned;
}

void Group::removeAll() {
    // The group is already empty while its former children are being marked.
    auto old = std::move(children_);
    children_.clear();
    for (auto& c : old) {
        c->parent_ = nullptr;
        c->setRemoved(true);
    }
}

std::shared_ptr<DisplayObject> Group::findByName(const std::string& childName) const {
    for (const auto& c : children_)
        if (c->name == childName) return c;
    return {};
}

void Group::bringToFront(const DisplayObject& child) {
    auto owned = remove(child);
    if (!owned) return;
    children_.push_back(owned);
    owned->parent_ = this;
}

void Group::sendToBack(const DisplayObject& child) {
    auto owned = remove(child);
    if (!owned) return;
    children_.insert(children_.begin(), owned);
    owned->parent_ = this;
}

RectF Group::localBounds() const {
    RectF all;
    for (const auto& c : children_) {
        const RectF b = c->localBounds();
        const Affine m = c->localTransform();
        const Vec2 pts[4] = {m.apply({b.x, b.y}), m.apply({b.right(), b.y}),
                             m.apply({b.right(), b.bottom()}), m.apply({b.x, b.bottom()})};
        float l = pts[0].x, r = l, t = pts[0].y, bt = t;
        for (const Vec2& p : pts) {
            l = std::min(l, p.x);
            r = std::max(r, p.x);
            t = std::min(t, p.y);
            bt = std::max(bt, p.y);
        }
        // united skips a box without width or height, so a tiny minimum keeps flat or point-like
        // children in the result.
        all = all.united({l, t, std::max(r - l, 1e-6f), std::max(bt - t, 1e-6f)});
    }
    return all;
}

void Group::setRemoved(bool value) {
    DisplayObject::setRemoved(value);
    for (auto& c : children_) c->setRemoved(value);
}

}  // namespace engine
