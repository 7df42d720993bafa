/*
 * Opens an SDL window with its renderer and falls back step by step when a driver is missing.
 * Headless, it tries OpenGL on the offscreen driver and then software drawing on the dummy one; on
 * screen, it tries the requested renderer and then the software one. Hints are set before the
 * video subsystem starts, and the driver names are recorded once a renderer exists. If the last
 * fallback fails too, the constructor throws.
 */
#include "engine/app/window.h"

#include <SDL.h>
#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <stdexcept>

#include "engine/core/log.h"

namespace engine {

namespace {

// Whole-number form of the content size for SDL calls. It must agree with kContentWidth and
// kContentHeight, which the letterbox scales by.
constexpr int kContentW = 720;
constexpr int kContentH = 1280;

// The default window: the content's shape, as tall as most of the usable screen allows.
void fitToScreen(int& w, int& h) {
    // One scale serves both sides, so the aspect holds, and the cap of 1.0 keeps the window from
    // exceeding the content size. A usable area of 1920 x 1040 gives min(1, 0.7475, 2.453) =
    // 0.7475, so the window is 538 x 956.
    SDL_Rect usable{0, 0, kContentW, kContentH};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) usable = {0, 0, 1280, 1024};
    const double scale = std::min({1.0, usable.h * 0.92 / kContentH, usable.w * 0.92 / kContentW});
    h = std::max(320, static_cast<int>(kContentH * scale));
    w = std::max(180, static_cast<int>(kContentW * scale));
}

// Keeps every shared library loaded so far (the GL driver above all) mapped until the process
// ends. Otherwise each window's teardown unloads Mesa and the next one loads it again, which is
// slow in tests that open many headless windows, and leaves the driver's own leaks pointing at
// unmapped code that no leak-checker suppression can name.
void pinLoadedLibraries() {
    static bool pinned = false;
    if (pinned) return;
    pinned = true;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) {
            // Only names with an absolute path are reopened, which skips the main program's empty
            // name. RTLD_NOLOAD loads nothing new; it just lets RTLD_NODELETE be added to a
            // library already mapped, so the returned handle is not needed.
            if (info->dlpi_name && info->dlpi_name[0] == '/')
                dlopen(info->dlpi_name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
            // Zero tells dl_iterate_phdr to go on to the next library.
            return 0;
        },
        nullptr);
}

std::string rendererNameOf(SDL_Renderer* renderer) {
    SDL_RendererInfo info;
    if (renderer && SDL_GetRendererInfo(renderer, &info) == 0 && info.name) return info.name;
    return "unknown";
}

}  // namespace

Window::Window(const Options& options) {
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
    // Mouse and touch are one: real touches arrive as mouse events, not twice.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "1");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");

    if (options.headless) {
        if (!options.softwareRenderer) {
            SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
            if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
                window_ = SDL_CreateWindow(options.title.c_str(), 0, 0, kContentW, kContentH,
                                           SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
                if (window_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
                if (!renderer_) {
                    logLine(std::string("headless: no OpenGL through EGL (") + SDL_GetError() +
                            "), falling back to the software renderer");
                    // The error text is logged before this cleanup, since later SDL calls may
                    // replace it. The subsystem must be quit as well: it is reference counted, so
                    // the next init would otherwise keep the offscreen driver and ignore the dummy
                    // hint.
                    if (window_) SDL_DestroyWindow(window_);
                    window_ = nullptr;
                    SDL_QuitSubSystem(SDL_INIT_VIDEO);
                }
            } else {
                logLine(std::string("headless: offscreen video driver unavailable (") +
                        SDL_GetError() + "), falling back to the software renderer");
            }
        }
        // Reached when software drawing was asked for, when the offscreen driver did not start, or
        // when it gave no renderer.
        if (!renderer_) {
            SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
            if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
                throw std::runtime_error(std::string("SDL video: ") + SDL_GetError());
            window_ = SDL_CreateWindow(options.title.c_str(), 0, 0, kContentW, kContentH,
                                       SDL_WINDOW_HIDDEN);
            if (window_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
            if (!renderer_)
                throw std::runtime_error(std::string("SDL renderer: ") + SDL_GetError());
        }
    } else {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
            throw std::runtime_error(std::string("SDL video: ") + SDL_GetError());
        int w = options.width, h = options.height;
        // One missing side discards both: 400 x 0 is fitted to the screen just like 0 x 0.
        if (w <= 0 || h <= 0) fitToScreen(w, h);
        window_ =
            SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             w, h, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
        if (!window_) throw std::runtime_error(std::string("SDL window: ") + SDL_GetError());
        // The same floor as in fitToScreen, so the user cannot shrink the window below the
        // smallest default.
        SDL_SetWindowMinimumSize(window_, 180, 320);
        const Uint32 flags =
            options.softwareRenderer ? SDL_RENDERER_SOFTWARE : SDL_RENDERER_ACCELERATED;
        renderer_ = SDL_CreateRenderer(window_, -1, flags | SDL_RENDERER_TARGETTEXTURE);
        if (!renderer_) {
            logLine(std::string("no accelerated renderer (") + SDL_GetError() +
                    "), using the software renderer");
            renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
        }
        if (!renderer_) throw std::runtime_error(std::string("SDL renderer: ") + SDL_GetError());
    }
    // Done after the renderer is created, because only then is its graphics driver among the
    // loaded libraries.
    pinLoadedLibraries();
    rendererName_ = rendererNameOf(renderer_);
    // SDL returns null when no video driver is running, and a std::string must not be assigned
    // null.
    if (const char* driver = SDL_GetCurrentVideoDriver()) videoDriver_ = driver;
}

// The renderer goes before the window it draws to. Quitting the subsystem gives back this window's
// single reference, so video stays up for other windows still open.
Window::~Window() {
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void Window::toggleFullscreen() {
    fullscreen_ = !fullscreen_;
    // Desktop fullscreen keeps the display's current mode, and 0 returns to a normal window. The
    // letterbox needs no update here, since it asks for the output size at each call.
    SDL_SetWindowFullscreen(window_, fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

}  // namespace engine
