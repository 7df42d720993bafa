#include "engine/display/paint.h"

#include <algorithm>
#include <cmath>

namespace engine {

Color Paint::colorAt(float u, float v, float w, float h) const {
    switch (kind_) {
        case Kind::none:
            return {0, 0, 0, 0};
        case Kind::solid:
            return color_;
        case Kind::linear: {
            // Project the point (in box units, centred) on the direction, over the box's extent
            // along it, so the end colours sit exactly on the box's edges.
            const float rad = linear_.angleDegrees * 3.14159265f / 180.0f;
            const float dx = std::cos(rad), dy = std::sin(rad);
            const float px = (u - 0.5f) * w, py = (v - 0.5f) * h;
            const float extent = std::abs(dx) * w / 2 + std::abs(dy) * h / 2;
            const float t = extent > 0 ? (px * dx + py * dy) / extent * 0.5f + 0.5f : 0.5f;
            return Color::mix(linear_.from, linear_.to, std::clamp(t, 0.0f, 1.0f));
        }
        case Kind::radial: {
            const float r = radial_.radius * std::min(w, h);
            const float dx = (u - radial_.centerX) * w, dy = (v - radial_.centerY) * h;
            const float t = r > 0 ? std::sqrt(dx * dx + dy * dy) / r : 1.0f;
            return Color::mix(radial_.inner, radial_.outer, std::clamp(t, 0.0f, 1.0f));
        }
    }
    return color_;
}

}  // namespace engine
