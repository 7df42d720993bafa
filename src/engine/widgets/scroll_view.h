#pragma once

#include <memory>

#include "engine/core/connection.h"
#include "engine/display/group.h"
#include "engine/display/shapes.h"

namespace engine {

class App;

// A clipped, scrollable area. Children go into content(); the area scrolls by dragging
// anywhere in it, keeps moving with the drag's speed after the release (slowing down), and
// eases back when it was pulled past an end. A drag takes the touch over once the finger has
// travelled dragThreshold units, so the rows under the finger get no tap; a touch that stays
// put taps them as usual.
class ScrollView : public Container {
  public:
    struct Options {
        float x = 0, y = 0;  // top-left corner in the parent
        float width = 0, height = 0;
        bool vertical = true;
        bool horizontal = false;
        float dragThreshold = 10;
        // Fraction of the speed kept per 60 fps frame after a release.
        float friction = 0.95f;
        // Background of the area (transparent by default, still catching drags).
        Color background{0, 0, 0, 0};
    };

    static std::shared_ptr<ScrollView> create(App& app, Group* parent, Options options);
    ~ScrollView() override;

    Group& content() { return *content_; }
    const std::shared_ptr<Group>& contentPtr() const { return content_; }

    // The size of the scrolled content; by default the box around the children.
    void setContentSize(float width, float height);
    float contentWidth() const;
    float contentHeight() const;

    // Scroll position: how far the content is moved up / left (0 at the top / left).
    float scrollX() const { return -content_->x; }
    float scrollY() const { return -content_->y; }
    void scrollTo(float sx, float sy);
    float maxScrollX() const;
    float maxScrollY() const;
    bool isDragging() const { return dragging_; }
    bool isMoving() const { return dragging_ || vx_ != 0 || vy_ != 0 || settling_; }

    ScrollView(App& app, Options options);

  private:
    bool onTouch(const TouchEvent& event);
    void onFrame(double deltaMs);
    void build();

    App& app_;
    Options options_;
    std::shared_ptr<Group> content_;
    std::shared_ptr<Rectangle> backdrop_;
    Connection frame_;
    float contentW_ = -1, contentH_ = -1;

    bool tracking_ = false, dragging_ = false, settling_ = false;
    float lastX_ = 0, lastY_ = 0;
    double lastTime_ = 0;
    float vx_ = 0, vy_ = 0;  // units per ms
};

}  // namespace engine
