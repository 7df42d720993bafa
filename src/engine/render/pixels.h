#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "engine/display/geometry.h"

namespace engine {

// A frame read back to memory, RGBA bytes, rows from the top.
struct Pixels {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;

    bool empty() const { return rgba.empty(); }
    Color at(int px, int py) const;
    bool savePng(const std::filesystem::path& path) const;
};

}  // namespace engine
