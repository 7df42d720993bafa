#include "engine/input/input.h"

#include "engine/display/group.h"

namespace engine {

namespace {

bool hittable(const DisplayObject& o) {
    return o.isHitTestable || (o.isVisible && o.alpha > 0);
}

// Appends the objects under the content point p below object (given its parent's transform),
// topmost first and each group after its children. Returns whether anything was hit.
bool collect(const std::shared_ptr<DisplayObject>& object, const Affine& parentTransform, Vec2 p,
             std::vector<std::shared_ptr<DisplayObject>>& out) {
    const DisplayObject& o = *object;
    // An invisible group hides its children from touches unless it is marked hit-testable; a
    // visible modal group swallows touches even while it is still faded out.
    const bool modalGroup = o.isGroup() && static_cast<const Group&>(o).modal && o.isVisible;
    if (!hittable(o) && !modalGroup) return false;
    const Affine m = parentTransform * o.localTransform();
    const Vec2 local = m.inverse().apply(p);
    if (!o.isGroup()) {
        if (!o.hitTestLocal(local)) return false;
        out.push_back(object);
        return true;
    }
    const auto& group = static_cast<const Group&>(o);
    const RectF clip = group.clipRect();
    if (!clip.empty() && !clip.contains(local))
        return group.modal ? (out.push_back(object), true) : false;
    bool any = false;
    // Copy: a handler may change the tree later, but the list is built before any handler runs.
    const auto children = group.children();
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        any = collect(*it, m, p, out) || any;
    if (any || group.modal) {
        out.push_back(object);
        return true;
    }
    return false;
}

}  // namespace

Connection Input::addTouchListener(TouchListener listener) {
    return touchListeners_.add(std::move(listener));
}

Connection Input::addKeyListener(KeyListener listener) {
    return keyListeners_.add(std::move(listener));
}

Connection Input::addSystemListener(SystemListener listener) {
    return systemListeners_.add(std::move(listener));
}

Connection Input::addTextListener(TextListener listener) {
    return textListeners_.add(std::move(listener));
}

void Input::text(const TextEvent& event) {
    ++inputsTaken_;
    textListeners_.walkNewestFirst([&](const TextListener& listener) {
        listener(event);
        return true;
    });
}

void Input::setFocus(const std::shared_ptr<DisplayObject>& object, int touchId) {
    auto& t = touches_[touchId];
    t.focus = object;
    t.hasFocus = static_cast<bool>(object);
}

std::shared_ptr<DisplayObject> Input::focus(int touchId) const {
    auto it = touches_.find(touchId);
    if (it == touches_.end() || !it->second.hasFocus) return {};
    auto o = it->second.focus.lock();
    return o && !o->isRemoved() ? o : nullptr;
}

std::vector<std::shared_ptr<DisplayObject>> Input::hitTest(float px, float py) const {
    std::vector<std::shared_ptr<DisplayObject>> out;
    const auto root = stage_.weak_from_this().lock();
    if (!root) return out;
    // The stage's own placement counts (tests may move it); its parent is nothing.
    collect(root, Affine{}, {px, py}, out);
    return out;
}

bool Input::touch(TouchPhase phase, float px, float py, int id, double timeMs) {
    ++inputsTaken_;
    if (phase == TouchPhase::began) {
        auto& t = touches_[id];
        // Focus asked for before the touch began (by a previous touch) does not carry over.
        t = ActiveTouch{px, py, px, py, {}, false};
    } else if (!touches_.count(id)) {
        return false;  // moves without a press (mouse hovering)
    }
    touches_[id].x = px;
    touches_[id].y = py;
    const ActiveTouch state = touches_[id];
    TouchEvent event{phase, px, py, state.xStart, state.yStart, id, timeMs, nullptr};
    const bool withTap = phase == TouchPhase::ended;
    const bool taken = dispatchTouch(event, withTap);
    if (phase == TouchPhase::ended || phase == TouchPhase::cancelled) touches_.erase(id);
    return taken;
}

bool Input::dispatchTouch(const TouchEvent& event, bool withTap) {
    if (auto f = focus(event.id)) {
        TouchEvent e = event;
        e.target = f.get();
        if (f->touchHandler()) {
            auto handler = f->touchHandler();  // the handler may replace itself
            handler(e);
        }
        return true;
    }
    const auto hits = hitTest(event.x, event.y);
    for (const auto& object : hits) {
        if (object->isRemoved()) continue;  // taken out by an earlier handler of this touch
        bool consumed = false;
        if (object->touchHandler()) {
            TouchEvent e = event;
            e.target = object.get();
            auto handler = object->touchHandler();
            consumed = handler(e);
        }
        if (!consumed && withTap && object->tapHandler() && !object->isRemoved()) {
            TapEvent tap{event.x, event.y, event.id, event.timeMs, object.get()};
            auto handler = object->tapHandler();
            consumed = handler(tap);
        }
        if (consumed) return true;
        // Focus taken by this handler: the rest of the touch belongs to it.
        if (focus(event.id)) return true;
        if (object->isGroup() && static_cast<const Group&>(*object).modal) return true;
    }
    return touchListeners_.walk([&](const TouchListener& listener) { return listener(event); });
}

void Input::cancelTouches(double timeMs) {
    std::vector<std::pair<int, ActiveTouch>> active(touches_.begin(), touches_.end());
    for (const auto& [id, state] : active)
        touch(TouchPhase::cancelled, state.x, state.y, id, timeMs);
}

bool Input::key(const KeyEvent& event) {
    ++inputsTaken_;
    return keyListeners_.walkNewestFirst(
        [&](const KeyListener& listener) { return listener(event); });
}

void Input::system(const SystemEvent& event) {
    systemListeners_.walk([&](const SystemListener& listener) {
        listener(event);
        return false;
    });
}

}  // namespace engine
