/*
 * Turns each shape's box into a polygon and hands it to the render context. Shape::draw asks the
 * subclass for its outline, fills it, then strokes it, so the stroke covers the edge of the fill.
 * Outlines are rebuilt from localBounds() at every draw, so a changed size, anchor or corner
 * radius needs no invalidation. Polyline goes round this path and strokes its own points.
 */
#include "engine/display/shapes.h"

#include <algorithm>
#include <cmath>

#include "engine/render/render_context.h"

namespace engine {

namespace {

constexpr float kPi = 3.14159265358979f;

// Enough segments for a smooth edge at content scale, not more.
int arcSegments(float radius, float sweep) {
    // Aims at chords about 6 units long: radius 20 over a quarter turn gives 31.4 / 6, so 6
    // segments. The floor of 3 keeps tiny corners round.
    return std::clamp(static_cast<int>(std::ceil(radius * sweep / 6.0f)), 3, 64);
}

}  // namespace

void Shape::draw(RenderContext& context) const {
    const auto poly = outline();
    const RectF box = localBounds();
    // The box goes along with the polygon because gradients are laid out in fractions of the box.
    if (!fill.isNone()) context.fillPolygon(poly, fill, box, blendMode);
    if (strokeWidth > 0 && strokeColor.a > 0)
        context.strokePolyline(poly, true, strokeWidth, strokeColor, blendMode);
}

std::vector<Vec2> Rectangle::outline() const {
    const RectF b = localBounds();
    return {{b.x, b.y}, {b.right(), b.y}, {b.right(), b.bottom()}, {b.x, b.bottom()}};
}

bool Rectangle::drawsOpaqueBox() const {
    // A gradient counts when both of its ends are opaque.
    switch (fill.kind()) {
        case Paint::Kind::solid:
            return fill.color().a >= 1.0f;
        case Paint::Kind::linear:
            return fill.linear().from.a >= 1.0f && fill.linear().to.a >= 1.0f;
        // Radial fills land here even when both colours are opaque; answering false only means
        // that what lies beneath is still drawn.
        default:
            return false;
    }
}

std::vector<Vec2> RoundedRectangle::outline() const {
    const RectF b = localBounds();
    // At most half the shorter side, so that neighbouring corners cannot overlap: a 100 x 40 box
    // with radius 30 gets 20.
    const float r = std::clamp(cornerRadius, 0.0f, std::min(b.w, b.h) / 2);
    if (r <= 0) return {{b.x, b.y}, {b.right(), b.y}, {b.right(), b.bottom()}, {b.x, b.bottom()}};
    std::vector<Vec2> pts;
    const int n = arcSegments(r, kPi / 2);
    const Vec2 centres[4] = {{b.right() - r, b.y + r},
                             {b.right() - r, b.bottom() - r},
                             {b.x + r, b.bottom() - r},
                             {b.x + r, b.y + r}};
    // Clockwise from the top-right corner's top.
    for (int corner = 0; corner < 4; ++corner) {
        // With y pointing down, -90 degrees is up and growing angles run clockwise, in the order
        // of centres.
        const float a0 = -kPi / 2 + corner * kPi / 2;
        for (int i = 0; i <= n; ++i) {
            const float a = a0 + (kPi / 2) * i / n;
            const Vec2 p{centres[corner].x + r * std::cos(a), centres[corner].y + r * std::sin(a)};
            // A pill's round ends meet its straight sides in one point: taken twice, the
            // outline's stroke would mitre a zero-length side into a spike.
            if (!pts.empty() && std::abs(p.x - pts.back().x) < 1e-3f &&
                std::abs(p.y - pts.back().y) < 1e-3f)
                continue;
            pts.push_back(p);
        }
    }
    // The outline closes itself, so its last point must not repeat the first; they meet when the
    // box is exactly 2r wide.
    if (pts.size() > 1 && std::abs(pts.front().x - pts.back().x) < 1e-3f &&
        std::abs(pts.front().y - pts.back().y) < 1e-3f)
        pts.pop_back();
    return pts;
}

std::vector<Vec2> Circle::outline() const {
    const RectF b = localBounds();
    const float rx = b.w / 2, ry = b.h / 2;
    const float cx = b.x + rx, cy = b.y + ry;
    const int n = std::clamp(arcSegments(std::max(rx, ry), 2 * kPi), 12, 128);
    std::vector<Vec2> pts;
    pts.reserve(n);
    for (int i = 0; i < n; ++i) {
        // Stops one step short of the full turn, which would repeat the first point.
        const float a = 2 * kPi * i / n;
        pts.push_back({cx + rx * std::cos(a), cy + ry * std::sin(a)});
    }
    return pts;
}

bool Circle::hitTestLocal(Vec2 p) const {
    const RectF b = localBounds();
    const float rx = b.w / 2, ry = b.h / 2;
    if (rx <= 0 || ry <= 0) return false;
    // Scales the ellipse to a unit circle: in a centred 100 x 50 box, (45, 20) gives 0.81 + 0.64
    // and misses, though it is inside the box.
    const float dx = (p.x - (b.x + rx)) / rx, dy = (p.y - (b.y + ry)) / ry;
    return dx * dx + dy * dy <= 1.0f;
}

RectF Polyline::localBounds() const {
    if (points.empty()) return {};
    float l = points[0].x, r = l, t = points[0].y, b = t;
    for (const Vec2& p : points) {
        l = std::min(l, p.x);
        r = std::max(r, p.x);
        t = std::min(t, p.y);
        b = std::max(b, p.y);
    }
    // Half the stroke lies outside the points, so a flat line from 0/0 to 100/0 with stroke 4
    // still has a box 104 x 4.
    const float half = strokeWidth / 2;
    return {l - half, t - half, r - l + strokeWidth, b - t + strokeWidth};
}

void Polyline::draw(RenderContext& context) const {
    if (points.size() < 2 || strokeWidth <= 0) return;
    context.strokePolyline(points, closed, strokeWidth, strokeColor, blendMode);
}

}  // namespace engine
