/*
 * Turns raw touches into a press, a tap or a cancelled touch for one listener, and swaps the
 * visible face to match. create wires the touch handler to handle, which updates down_ through
 * showPressed. Both down_ and alternate_ feed showFaces, the single place that decides which of up
 * to four images is visible.
 */
#include "game/core/machine/push_button.h"

#include "engine/input/input.h"

namespace game::core {

std::shared_ptr<PushButton> PushButton::create(engine::Input& input,
                                               std::shared_ptr<engine::Image> normal,
                                               std::shared_ptr<engine::Image> pressed,
                                               Listener listener) {
    auto button = std::make_shared<PushButton>(Key{});
    button->input_ = &input;
    button->normal_ = std::move(normal);
    button->pressed_ = std::move(pressed);
    button->listener_ = std::move(listener);
    // Both images must exist: they are used here and in showFaces without a null test.
    for (const auto& image : {button->normal_, button->pressed_}) {
        image->setPosition(0, 0);
        button->insert(image);
    }
    button->showPressed(false);
    // The handler is stored in the button itself, so a strong pointer here would form a cycle and
    // the button would never be freed.
    std::weak_ptr<PushButton> weak = button;
    button->onTouch([weak](const engine::TouchEvent& event) {
        auto self = weak.lock();
        return self ? self->handle(event) : false;
    });
    return button;
}

engine::RectF PushButton::localBounds() const {
    if (!normal_) return {};
    const engine::RectF box = normal_->localBounds();
    // Converts the image's box into the button's coordinates. A box from x = -50, 100 wide, at
    // scale 2 becomes x = -100, 200 wide.
    return {normal_->x + box.x * normal_->xScale, normal_->y + box.y * normal_->yScale,
            box.w * normal_->xScale, box.h * normal_->yScale};
}

bool PushButton::hitTestLocal(engine::Vec2 local) const {
    return localBounds().contains(local);
}

bool PushButton::contains(float contentX, float contentY) const {
    return hitTestLocal(contentToLocal({contentX, contentY}));
}

void PushButton::showPressed(bool down) {
    down_ = down;
    showFaces();
}

void PushButton::setAlternateFaces(std::shared_ptr<engine::Image> normal,
                                   std::shared_ptr<engine::Image> pressed) {
    // The old pair leaves the group first, or it would remain as stray children. Null images are
    // accepted and skipped.
    for (const auto& old : {alternateNormal_, alternatePressed_})
        if (old) old->removeSelf();
    alternateNormal_ = std::move(normal);
    alternatePressed_ = std::move(pressed);
    for (const auto& image : {alternateNormal_, alternatePressed_}) {
        if (!image) continue;
        image->setPosition(0, 0);
        insert(image);
    }
    showFaces();
}

void PushButton::showAlternate(bool on) {
    alternate_ = on;
    showFaces();
}

void PushButton::showFaces() {
    // Both alternate images are required; with either one missing the button keeps its own faces,
    // so it never goes blank when pressed.
    const bool alternate = showingAlternate() && alternatePressed_;
    normal_->isVisible = !alternate && !down_;
    pressed_->isVisible = !alternate && down_;
    if (alternateNormal_) alternateNormal_->isVisible = alternate && !down_;
    if (alternatePressed_) alternatePressed_->isVisible = alternate && down_;
}

bool PushButton::handle(const engine::TouchEvent& event) {
    switch (event.phase) {
        case engine::TouchPhase::began:
            // Focus ties this touch to the button, so moves and the lift still arrive when the
            // finger is outside the box.
            input_->setFocus(shared_from_this(), event.id);
            showPressed(true);
            break;
        case engine::TouchPhase::moved:
            // Dragging off and back on only changes the face; the listener is not told of moves.
            showPressed(contains(event.x, event.y));
            return true;
        case engine::TouchPhase::ended:
        case engine::TouchPhase::cancelled: {
            const bool over =
                event.phase == engine::TouchPhase::ended && contains(event.x, event.y);
            // The face and the focus are reset before the listener runs, so it sees isPressed() as
            // false and may safely change the button's state.
            showPressed(false);
            input_->setFocus(nullptr, event.id);
            if (!over) {
                // The incoming event is const, so a copy carries the changed phase. A lift outside
                // the box thus reaches the listener as cancelled, not as a tap.
                engine::TouchEvent cancelled = event;
                cancelled.phase = engine::TouchPhase::cancelled;
                cancelled.target = this;
                return listener_ ? listener_(cancelled) : true;
            }
            break;
        }
    }
    engine::TouchEvent forwarded = event;
    forwarded.target = this;
    return listener_ ? listener_(forwarded) : true;
}

}  // namespace game::core
