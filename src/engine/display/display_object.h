#pragma once

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/display/geometry.h"
#include "engine/input/events.h"

namespace engine {

class Group;
class RenderContext;

enum class BlendMode { normal, add, multiply, screen };

// A picture filter. The vertical blur draws a cached blurred copy (blurSize pixels, sigma); the
// brightness filter lightens by intensity (0 none, 1 white) and is what tweens move through
// TweenProps::filterIntensity. Images honour filters; other objects ignore them.
enum class FilterKind { none, blurVertical, brightness };
struct Filter {
    FilterKind kind = FilterKind::none;
    float intensity = 0;
    float blurSize = 8;
    float sigma = 128;

    static Filter none() { return {}; }
    static Filter blurVertical(float blurSize, float sigma) {
        return {FilterKind::blurVertical, 0, blurSize, sigma};
    }
    static Filter brightness(float intensity) { return {FilterKind::brightness, intensity}; }
};

// Base of every object in the display tree. Parents own their children (shared_ptr); the rest
// of the program holds weak or shared references and checks isRemoved(). Placement members are
// plain data: set them directly (obj->x = 10).
//
// Geometry: an object occupies the box (-anchorX*width, -anchorY*height, width, height) around
// its position, is scaled, then rotated (degrees, clockwise) about its position, then placed at
// (x, y) in its parent. Anchors default to the centre.
class DisplayObject : public std::enable_shared_from_this<DisplayObject> {
  public:
    DisplayObject() = default;
    DisplayObject(const DisplayObject&) = delete;
    DisplayObject& operator=(const DisplayObject&) = delete;
    virtual ~DisplayObject();

    float x = 0, y = 0;
    float xScale = 1, yScale = 1;
    float rotation = 0;
    float alpha = 1;
    float anchorX = 0.5f, anchorY = 0.5f;
    float width = 0, height = 0;
    bool isVisible = true;
    // Receives touches even while invisible or fully transparent.
    bool isHitTestable = false;
    // An idle ornament (a twinkle, a shimmer) and everything in it. When nothing else on screen
    // changes, a window redraws for decorations at a lower rate (AppConfig::decorationFps).
    bool isDecoration = false;
    // Marked so, or moved by a running tween that animates it as one (TweenOptions::decoration).
    bool drawsAsDecoration() const { return isDecoration || decorationTweens_ > 0; }
    BlendMode blendMode = BlendMode::normal;
    Filter filter;
    std::string name;     // free label, for lookups and logs
    nlohmann::json data;  // free per-object values the game attaches

    void setPosition(float px, float py) {
        x = px;
        y = py;
    }
    void setScale(float s) { xScale = yScale = s; }
    void setScale(float sx, float sy) {
        xScale = sx;
        yScale = sy;
    }
    void setAnchor(float ax, float ay) {
        anchorX = ax;
        anchorY = ay;
    }

    Group* parent() const { return parent_; }
    // Takes the object out of the tree. The object and its subtree count as removed from now on:
    // tweens on them end, focus and handlers drop them. Safe to call twice or from a handler.
    void removeSelf();
    bool isRemoved() const { return removed_; }
    void toFront();
    void toBack();

    // Touch handlers. A handler that returns true consumes the touch; otherwise it goes on to
    // the next object below. A tap is the release of a touch on the object.
    using TouchHandler = std::function<bool(const TouchEvent&)>;
    using TapHandler = std::function<bool(const TapEvent&)>;
    void onTouch(TouchHandler handler) { touchHandler_ = std::move(handler); }
    void onTap(TapHandler handler) { tapHandler_ = std::move(handler); }
    const TouchHandler& touchHandler() const { return touchHandler_; }
    const TapHandler& tapHandler() const { return tapHandler_; }

    // The box the object occupies in its own coordinates.
    virtual RectF localBounds() const;
    // Whether a point in its own coordinates hits the object (groups: never by themselves).
    virtual bool hitTestLocal(Vec2 local) const;

    Affine localTransform() const { return Affine::place(x, y, rotation, xScale, yScale); }
    // Own coordinates to content coordinates, through every parent.
    Affine contentTransform() const;
    Vec2 localToContent(Vec2 p) const { return contentTransform().apply(p); }
    Vec2 contentToLocal(Vec2 p) const { return contentTransform().inverse().apply(p); }
    // The axis-aligned box that the object covers in content coordinates.
    RectF contentBounds() const;
    // Product of the alphas up to the root, and whether it and all parents are visible.
    float effectiveAlpha() const;
    bool effectivelyVisible() const;

    // Draws the object itself (not its children) in the context's current transform.
    virtual void draw(RenderContext& context) const = 0;
    // Whether draw() fills every point of localBounds() fully opaquely (before the object's
    // alpha): what lies under such an object where it covers the screen need not be drawn.
    virtual bool drawsOpaqueBox() const { return false; }
    virtual bool isGroup() const { return false; }

  protected:
    friend class Group;
    virtual void setRemoved(bool value);

    Group* parent_ = nullptr;
    bool removed_ = false;

  private:
    friend class Tweens;
    TouchHandler touchHandler_;
    TapHandler tapHandler_;
    int decorationTweens_ = 0;  // running tweens with TweenOptions::decoration
};

}  // namespace engine
