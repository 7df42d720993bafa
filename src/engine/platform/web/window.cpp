// The page's canvas as the window. The page's style sizes the canvas to the whole viewport;
// SDL follows that size and draws at the device's pixel ratio, so the letterboxed content is as
// sharp as the screen allows. The page's script asks for a canvas that keeps its picture between
// frames (orvanti_pre.js), so a frame redraws only what changed: with software WebGL most of
// a frame's cost is its pixels.
#include <SDL.h>
#include <emscripten.h>

#include <stdexcept>

#include "engine/app/window.h"

namespace engine {

namespace {

constexpr int kContentW = 720;
constexpr int kContentH = 1280;

std::string rendererNameOf(SDL_Renderer* renderer) {
    SDL_RendererInfo info;
    if (renderer && SDL_GetRendererInfo(renderer, &info) == 0 && info.name) return info.name;
    return "unknown";
}

}  // namespace

Window::Window(const Options& options) {
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
    // Mouse and touch are one: a finger arrives as the mouse, not twice.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "1");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    // SDL's renderer uses no depth buffer: none is made, cleared or composited.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        throw std::runtime_error(std::string("SDL video: ") + SDL_GetError());
    // A size unlike the canvas's own tells SDL that the page's style decides it.
    window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_UNDEFINED,
                               SDL_WINDOWPOS_UNDEFINED, kContentW / 4, kContentH / 4,
                               SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window_) throw std::runtime_error(std::string("SDL window: ") + SDL_GetError());
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
    if (!renderer_) throw std::runtime_error(std::string("no WebGL: ") + SDL_GetError());
    rendererName_ = rendererNameOf(renderer_);
    keepsPicture_ = EM_ASM_INT({
        return typeof GLctx != 'undefined' && GLctx &&
               GLctx.getContextAttributes().preserveDrawingBuffer ? 1 : 0;
    }) != 0;
    if (const char* driver = SDL_GetCurrentVideoDriver()) videoDriver_ = driver;
}

Window::~Window() {
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void Window::toggleFullscreen() {
    fullscreen_ = !fullscreen_;
    SDL_SetWindowFullscreen(window_, fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

}  // namespace engine
