// The letterbox of every window, desktop or page: the 720 x 1280 content scaled to fit the
// output with its aspect kept, centred, and window points mapped back into content units.
#include <SDL.h>

#include <algorithm>

#include "engine/app/window.h"

namespace engine {

Affine Window::contentToOutput() const {
    int ow = static_cast<int>(kContentWidth), oh = static_cast<int>(kContentHeight);
    SDL_GetRendererOutputSize(renderer_, &ow, &oh);
    const float s = std::min(static_cast<float>(ow) / kContentWidth,
                             static_cast<float>(oh) / kContentHeight);
    return {s, 0, 0, s, (ow - kContentWidth * s) / 2, (oh - kContentHeight * s) / 2};
}

// Window points are not output pixels on a high-density screen (or a page at a device pixel
// ratio above 1): scale by the output's size over the window's first.
Vec2 Window::windowToContent(float wx, float wy) const {
    int ww = 0, wh = 0, ow = 0, oh = 0;
    SDL_GetWindowSize(window_, &ww, &wh);
    SDL_GetRendererOutputSize(renderer_, &ow, &oh);
    const float kx = ww > 0 ? static_cast<float>(ow) / ww : 1;
    const float ky = wh > 0 ? static_cast<float>(oh) / wh : 1;
    return contentToOutput().inverse().apply({wx * kx, wy * ky});
}

}  // namespace engine
