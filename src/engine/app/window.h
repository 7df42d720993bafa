#pragma once

#include <string>

#include "engine/display/geometry.h"

struct SDL_Window;
struct SDL_Renderer;

namespace engine {

// The SDL window and renderer, and the letterbox that maps the 720 x 1280 content into it.
class Window {
  public:
    struct Options {
        std::string title;
        bool headless = false;
        bool softwareRenderer = false;
        int width = 0, height = 0;  // 0: fit the screen
    };
    explicit Window(const Options& options);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    SDL_Window* sdlWindow() const { return window_; }
    SDL_Renderer* sdlRenderer() const { return renderer_; }
    const std::string& rendererName() const { return rendererName_; }
    const std::string& videoDriver() const { return videoDriver_; }
    // The screen keeps its picture from one frame to the next, so a frame may redraw only
    // what changed (the page's canvas; a desktop window's back buffer is undefined after a swap).
    bool keepsPicture() const { return keepsPicture_; }

    // Content units to renderer output pixels, centred with black bars.
    Affine contentToOutput() const;
    // Window coordinates (mouse events) to content units.
    Vec2 windowToContent(float wx, float wy) const;

    void toggleFullscreen();
    bool fullscreen() const { return fullscreen_; }

  private:
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    std::string rendererName_;
    std::string videoDriver_;
    bool fullscreen_ = false;
    bool keepsPicture_ = false;
};

}  // namespace engine
