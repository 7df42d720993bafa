/*
 * Small value types for 2D layout: points, boxes, colours and affine maps, with no shared state.
 * An object's placement becomes a map into its parent's coordinates through Affine::place;
 * operator* chains such maps, the right-hand one applied first, and inverse takes points back the
 * other way.
 */
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace engine {

// The content area every screen is laid out in; the window scales it with letterboxing.
inline constexpr float kContentWidth = 720.0f;
inline constexpr float kContentHeight = 1280.0f;

struct Vec2 {
    float x = 0;
    float y = 0;
};

struct RectF {
    float x = 0, y = 0, w = 0, h = 0;
    // All four edges count as inside, so a point on the common edge of two touching boxes lies in
    // both.
    bool contains(Vec2 p) const { return p.x >= x && p.x <= x + w && p.y >= y && p.y <= y + h; }
    bool empty() const { return w <= 0 || h <= 0; }
    float right() const { return x + w; }
    float bottom() const { return y + h; }
    RectF united(const RectF& o) const {
        // An empty box adds nothing, so a default RectF can start a union. Without this its corner
        // at 0/0 would stretch the result: {} united with {10, 10, 5, 5} gives {10, 10, 5, 5}, not
        // {0, 0, 15, 15}.
        if (empty()) return o;
        if (o.empty()) return *this;
        const float l = std::min(x, o.x), t = std::min(y, o.y);
        return {l, t, std::max(right(), o.right()) - l, std::max(bottom(), o.bottom()) - t};
    }
};

// Colours are fractions 0..1 per channel.
struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    static constexpr Color rgb(float r, float g, float b, float a = 1) { return {r, g, b, a}; }
    // 0xRRGGBB
    static constexpr Color hex(uint32_t rgb, float a = 1) {
        // Bits above the lowest 24 are ignored; 0xFF8000 gives 1, 128/255 (about 0.5) and 0.
        return {((rgb >> 16) & 0xff) / 255.0f, ((rgb >> 8) & 0xff) / 255.0f, (rgb & 0xff) / 255.0f,
                a};
    }
    static constexpr Color bytes(int r, int g, int b, int a = 255) {
        return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
    }
    Color withAlpha(float alpha) const { return {r, g, b, alpha}; }
    static Color mix(const Color& p, const Color& q, float t) {
        return {p.r + (q.r - p.r) * t, p.g + (q.g - p.g) * t, p.b + (q.b - p.b) * t,
                p.a + (q.a - p.a) * t};
    }
    bool operator==(const Color&) const = default;
};

// A 2D affine map: x' = a x + c y + tx, y' = b x + d y + ty.
struct Affine {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    Vec2 apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    Affine operator*(const Affine& o) const {  // this after o
        return {a * o.a + c * o.b, b * o.a + d * o.b,        a * o.c + c * o.d,
                b * o.c + d * o.d, a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
    }
    Affine inverse() const {
        const float det = a * d - b * c;
        // A zero scale on either axis cannot be undone. The all-zero map sends every point to 0/0
        // instead of dividing by zero.
        if (det == 0) return {0, 0, 0, 0, 0, 0};
        const float ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
        // The new translation is the old one passed through the inverted linear part and negated.
        // With scale 2 and tx 10, x = 3 maps to 16; the inverse has ia 0.5 and tx -5, and takes 16
        // back to 3.
        return {ia, ib, ic, id, -(ia * tx + ic * ty), -(ib * tx + id * ty)};
    }
    // translate(x, y) * rotate(degrees) * scale(sx, sy)
    static Affine place(float x, float y, float degrees, float sx, float sy) {
        const float rad = degrees * 3.14159265358979f / 180.0f;
        const float cs = std::cos(rad), sn = std::sin(rad);
        return {cs * sx, sn * sx, -sn * sy, cs * sy, x, y};
    }
    static Affine translate(float x, float y) { return {1, 0, 0, 1, x, y}; }
    static Affine scale(float sx, float sy) { return {sx, 0, 0, sy, 0, 0}; }
};

}  // namespace engine
