/*
 * Reads single pixels from a frame held in memory and writes the whole frame out as a PNG.
 */
#include "engine/render/pixels.h"

#include <SDL.h>
#include <SDL_image.h>

namespace engine {

Color Pixels::at(int px, int py) const {
    if (px < 0 || py < 0 || px >= width || py >= height) return {0, 0, 0, 0};
    // Four bytes a pixel: with width 4, the pixel (1, 2) starts at byte (2 * 4 + 1) * 4 = 36.
    const uint8_t* p = rgba.data() + (static_cast<size_t>(py) * width + px) * 4;
    return Color::bytes(p[0], p[1], p[2], p[3]);
}

bool Pixels::savePng(const std::filesystem::path& path) const {
    if (empty()) return false;
    // The surface borrows the pixel bytes without copying them, so rgba must stay unchanged until
    // it is freed.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<uint8_t*>(rgba.data()), width, height, 32, width * 4, SDL_PIXELFORMAT_RGBA32);
    if (!surface) return false;
    std::error_code ec;
    // An error here is not reported by itself; it shows as a failed save below.
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
    const bool ok = IMG_SavePNG(surface, path.c_str()) == 0;
    SDL_FreeSurface(surface);
    return ok;
}

}  // namespace engine
