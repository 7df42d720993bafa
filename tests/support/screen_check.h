#pragma once
// What a look test checks in a captured frame: no picture is the engine's magenta placeholder,
// a region shows something drawn rather than one flat colour, and a region changed between two
// frames. With ORVANTI_SCREENSHOT_DIR set, keep() also writes the frame there as PNG for people.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/render/pixels.h"

namespace screen_check {

// A region in content units of the 720 x 1280 area.
struct Area {
    float x = 0, y = 0, w = 720, h = 1280;
};

inline int placeholderPixels(const engine::Pixels& pixels) {
    int n = 0;
    for (size_t i = 0; i + 3 < pixels.rgba.size(); i += 4)
        if (pixels.rgba[i] > 240 && pixels.rgba[i + 1] < 16 && pixels.rgba[i + 2] > 240) ++n;
    return n;
}

// Calls fn(r, g, b, index) for every pixel of the area.
template <typename Fn>
void eachPixel(const engine::Pixels& pixels, Area area, Fn&& fn) {
    const double sx = pixels.width / 720.0, sy = pixels.height / 1280.0;
    const int x0 = std::clamp(static_cast<int>(area.x * sx), 0, pixels.width);
    const int x1 = std::clamp(static_cast<int>((area.x + area.w) * sx), 0, pixels.width);
    const int y0 = std::clamp(static_cast<int>(area.y * sy), 0, pixels.height);
    const int y1 = std::clamp(static_cast<int>((area.y + area.h) * sy), 0, pixels.height);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const size_t i = (static_cast<size_t>(y) * pixels.width + x) * 4;
            fn(pixels.rgba[i], pixels.rgba[i + 1], pixels.rgba[i + 2], i);
        }
}

// The share of the area's pixels that lie well away from its mean colour: about 0 for a flat
// fill, clearly more where text, pictures or gradients are drawn.
inline double detail(const engine::Pixels& pixels, Area area = {}) {
    double sum[3] = {0, 0, 0};
    long count = 0;
    eachPixel(pixels, area, [&](int r, int g, int b, size_t) {
        sum[0] += r, sum[1] += g, sum[2] += b;
        ++count;
    });
    if (!count) return 0;
    for (double& s : sum) s /= count;
    long away = 0;
    eachPixel(pixels, area, [&](int r, int g, int b, size_t) {
        if (std::abs(r - sum[0]) + std::abs(g - sum[1]) + std::abs(b - sum[2]) > 48) ++away;
    });
    return static_cast<double>(away) / count;
}

// The share of the area's pixels that differ clearly between two frames of the same size.
inline double changed(const engine::Pixels& a, const engine::Pixels& b, Area area = {}) {
    if (a.width != b.width || a.height != b.height) return 1;
    long count = 0, differ = 0;
    eachPixel(a, area, [&](int r, int g, int bl, size_t i) {
        ++count;
        if (std::abs(r - b.rgba[i]) + std::abs(g - b.rgba[i + 1]) + std::abs(bl - b.rgba[i + 2]) > 48)
            ++differ;
    });
    return count ? static_cast<double>(differ) / count : 0;
}

// Checks that the frame holds no placeholder and writes it for people when asked to.
inline void keep(const engine::Pixels& pixels, const std::string& name) {
    ASSERT_FALSE(pixels.empty()) << name;
    EXPECT_EQ(placeholderPixels(pixels), 0) << name << " shows a missing picture";
    if (const char* dir = std::getenv("ORVANTI_SCREENSHOT_DIR")) {
        std::filesystem::create_directories(dir);
        EXPECT_TRUE(pixels.savePng(std::filesystem::path(dir) / (name + ".png"))) << name;
    }
}

}  // namespace screen_check
