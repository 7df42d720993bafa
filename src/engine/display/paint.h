#pragma once

#include "engine/display/geometry.h"

namespace engine {

// A fill from colour1 to colour2 along a direction: 90 degrees runs top to bottom ("down"),
// 0 left to right, 180 right to left, 270 bottom to top.
struct LinearGradient {
    Color from{};
    Color to{};
    float angleDegrees = 90;
};

// A fill from an inner colour at the centre to an outer colour at the radius and beyond. Centre
// and radius are fractions of the filled box (centre 0.5/0.5 is the middle; radius 0.5 reaches
// the box's shorter half-side).
struct RadialGradient {
    Color inner{};
    Color outer{};
    float centerX = 0.5f, centerY = 0.5f;
    float radius = 0.5f;
};

// What a shape is filled with: nothing, one colour or a gradient.
class Paint {
  public:
    enum class Kind { none, solid, linear, radial };

    Paint() : kind_(Kind::solid) {}
    Paint(Color c) : kind_(Kind::solid), color_(c) {}  // NOLINT: a colour is a paint
    Paint(const LinearGradient& g) : kind_(Kind::linear), linear_(g) {}  // NOLINT
    Paint(const RadialGradient& g) : kind_(Kind::radial), radial_(g) {}  // NOLINT
    static Paint none() {
        Paint p;
        p.kind_ = Kind::none;
        return p;
    }

    Kind kind() const { return kind_; }
    bool isNone() const { return kind_ == Kind::none; }
    const Color& color() const { return color_; }
    const LinearGradient& linear() const { return linear_; }
    const RadialGradient& radial() const { return radial_; }

    // The colour at a point given as fractions (u, v) of the filled box of size w x h.
    Color colorAt(float u, float v, float w, float h) const;

  private:
    Kind kind_;
    Color color_;
    LinearGradient linear_;
    RadialGradient radial_;
};

}  // namespace engine
