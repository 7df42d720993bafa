#pragma once

#include <vector>

#include "engine/display/display_object.h"
#include "engine/display/paint.h"

namespace engine {

// Shapes with a fill and an optional stroke (drawn centred on the outline).
class Shape : public DisplayObject {
  public:
    Paint fill = Color{1, 1, 1, 1};
    Color strokeColor{1, 1, 1, 1};
    float strokeWidth = 0;

    void setFillColor(Color c) { fill = c; }
    void setStrokeColor(Color c) { strokeColor = c; }

    void draw(RenderContext& context) const override;

    // The outline in own coordinates (a closed convex polygon).
    virtual std::vector<Vec2> outline() const = 0;
};

class Rectangle : public Shape {
  public:
    std::vector<Vec2> outline() const override;
    bool drawsOpaqueBox() const override;
};

class RoundedRectangle : public Shape {
  public:
    float cornerRadius = 0;
    std::vector<Vec2> outline() const override;
};

// A circle of diameter width (an ellipse when width and height differ).
class Circle : public Shape {
  public:
    void setRadius(float r) { width = height = 2 * r; }
    float radius() const { return width / 2; }
    std::vector<Vec2> outline() const override;
    bool hitTestLocal(Vec2 local) const override;
};

// A line through points given relative to the object's position (the first point is usually
// 0/0). Anchors and width/height do not apply; drawn with strokeWidth and strokeColor.
class Polyline : public DisplayObject {
  public:
    std::vector<Vec2> points;
    Color strokeColor{1, 1, 1, 1};
    float strokeWidth = 1;
    bool closed = false;

    void append(float px, float py) { points.push_back({px, py}); }
    void setStrokeColor(Color c) { strokeColor = c; }

    RectF localBounds() const override;
    void draw(RenderContext& context) const override;
};

}  // namespace engine
