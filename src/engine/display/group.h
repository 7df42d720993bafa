#pragma once

#include <memory>
#include <vector>

#include "engine/display/display_object.h"

namespace engine {

// An ordered set of children drawn back to front (the last child is on top). A group has no
// area of its own: its anchors are ignored and its children sit around its origin.
class Group : public DisplayObject {
  public:
    ~Group() override;

    // Appends child on top (or at index; 0 is the bottom), taking it from any earlier parent.
    void insert(const std::shared_ptr<DisplayObject>& child);
    void insert(size_t index, const std::shared_ptr<DisplayObject>& child);
    // Takes child out; returns the owning pointer (empty if it was not a child).
    std::shared_ptr<DisplayObject> remove(const DisplayObject& child);
    void removeAll();

    size_t numChildren() const { return children_.size(); }
    const std::shared_ptr<DisplayObject>& child(size_t index) const { return children_[index]; }
    const std::vector<std::shared_ptr<DisplayObject>>& children() const { return children_; }
    std::shared_ptr<DisplayObject> findByName(const std::string& childName) const;

    void bringToFront(const DisplayObject& child);
    void sendToBack(const DisplayObject& child);

    // A modal group swallows every touch that reaches it, whether or not a child took it.
    bool modal = false;
    // Its children together paint every point of its box opaquely (a backdrop in pieces round
    // a hole that an opaque picture fills): where it covers the screen, what lies beneath is
    // not drawn, as under one opaque picture.
    bool paintsItsBox = false;

    // Union of the children's boxes, in the group's coordinates.
    RectF localBounds() const override;
    bool hitTestLocal(Vec2) const override { return false; }
    void draw(RenderContext&) const override {}
    bool isGroup() const override { return true; }
    // Clipping rectangle for children, in own coordinates (containers); empty: no clipping.
    virtual RectF clipRect() const { return {}; }

  protected:
    void setRemoved(bool value) override;

  private:
    std::vector<std::shared_ptr<DisplayObject>> children_;
};

// A group that clips its children to its box of width x height (placed by its anchors like any
// object, so with anchors 0/0 the children are positioned from its top-left corner). Under
// rotation the clip is the box's axis-aligned bounds on screen.
class Container : public Group {
  public:
    RectF localBounds() const override { return DisplayObject::localBounds(); }
    bool hitTestLocal(Vec2) const override { return false; }
    RectF clipRect() const override { return DisplayObject::localBounds(); }
};

}  // namespace engine
