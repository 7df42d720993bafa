#pragma once

#include <functional>
#include <memory>

#include "engine/display/group.h"
#include "engine/display/image.h"
#include "engine/input/events.h"

namespace engine {
class Input;
}

// A push button over two sprite-sheet frames: the normal one, and the pressed one while a
// finger holds it. The listener hears the press and, when the finger is lifted over the button,
// the release (a tap); a finger dragged off and lifted elsewhere ends as cancelled.
namespace game::core {

class PushButton : public engine::Group {
  public:
    using Listener = std::function<bool(const engine::TouchEvent&)>;

    // Both images are taken in as children, centred on the button's position.
    static std::shared_ptr<PushButton> create(engine::Input& input,
                                              std::shared_ptr<engine::Image> normal,
                                              std::shared_ptr<engine::Image> pressed,
                                              Listener listener);

    bool isPressed() const { return down_; }
    const std::shared_ptr<engine::Image>& normalImage() const { return normal_; }
    const std::shared_ptr<engine::Image>& pressedImage() const { return pressed_; }

    // A second pair of faces shown instead of the button's own while showAlternate(true) holds
    // (the spin button's stop face while the reels run); touches and the box stay the same.
    void setAlternateFaces(std::shared_ptr<engine::Image> normal,
                           std::shared_ptr<engine::Image> pressed);
    void showAlternate(bool on);
    bool showingAlternate() const { return alternate_ && alternateNormal_; }

    // The button's box is the normal frame's.
    engine::RectF localBounds() const override;
    bool hitTestLocal(engine::Vec2 local) const override;

    // Made only through create(); the key keeps the constructor to it.
    struct Key {
        explicit Key() = default;
    };
    explicit PushButton(Key) {}

  private:
    bool handle(const engine::TouchEvent& event);
    void showPressed(bool down);
    void showFaces();
    bool contains(float contentX, float contentY) const;

    engine::Input* input_ = nullptr;
    std::shared_ptr<engine::Image> normal_;
    std::shared_ptr<engine::Image> pressed_;
    std::shared_ptr<engine::Image> alternateNormal_;
    std::shared_ptr<engine::Image> alternatePressed_;
    bool down_ = false;
    bool alternate_ = false;
    Listener listener_;
};

}  // namespace game::core
