#include "engine/app/app.h"

#include <SDL.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <chrono>

#include "engine/core/ascii.h"
#include "engine/app/window.h"
#include "engine/audio/audio.h"
#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/display/display.h"
#include "engine/events/event_bus.h"
#include "engine/files/paths.h"
#include "engine/input/input.h"
#include "engine/render/frame_fence.h"
#include "engine/render/renderer.h"
#include "engine/render/texture_cache.h"
#include "engine/scenes/scene_manager.h"
#include "engine/text/fonts.h"
#include "engine/time/timers.h"
#include "engine/time/tweens.h"

namespace engine {

namespace {

// Resting decorations wait for a look like the one on screen; one that never comes to rest (a
// particle stream) stops this much later all the same.
constexpr double kDecorationRestGraceMs = 5000;

std::string keyName(SDL_Keycode key) {
    return asciiLower(SDL_GetKeyName(key));
}

bool isBackKey(SDL_Keycode key) {
    return key == SDLK_ESCAPE || key == SDLK_BACKSPACE || key == SDLK_AC_BACK;
}

// Large blocks (pictures, their textures in a software GL driver, decoded sounds) come and go with
// scenes. glibc would raise its mmap threshold after the first large free and serve later large
// blocks from the heap, where a freed one stays resident between smaller ones. A fixed threshold
// keeps every large block in its own mapping, given back to the system when freed.
void keepLargeBlocksMapped() {
#if defined(__GLIBC__)
    // The static initialiser runs once per process, however many App objects are built.
    static const bool once = [] {
        mallopt(M_MMAP_THRESHOLD, 256 * 1024);
        return true;
    }();
    (void)once;
#endif
}

}  // namespace

App::App(AppConfig config) : config_(std::move(config)), random_(config_.seed) {
    keepLargeBlocksMapped();
    if (config_.clock) {
        clock_ = config_.clock;
    } else if (config_.headless) {
        clock_ = std::make_shared<ManualClock>();
    } else {
        clock_ = std::make_shared<RealClock>();
    }
    manualClock_ = dynamic_cast<ManualClock*>(clock_.get());
    wallClock_ = config_.wallClock ? config_.wallClock : std::make_shared<SystemWallClock>();

    window_ = std::make_unique<Window>(Window::Options{config_.title, config_.headless,
                                                       config_.softwareRenderer,
                                                       config_.windowWidth, config_.windowHeight});
    textures_ = std::make_unique<TextureCache>(window_->sdlRenderer(), config_.resourceDir);
    renderer_ = std::make_unique<Renderer>(window_->sdlRenderer(), *textures_);
    renderer_->setKeepsPicture(window_->keepsPicture());
    fence_ = std::make_unique<FrameFence>(window_->sdlRenderer());
    fonts_ = std::make_shared<FontLibrary>(config_.resourceDir);
    timers_ = std::make_unique<Timers>(*clock_);
    tweens_ = std::make_unique<Tweens>(*clock_);
    display_ = std::make_unique<Display>(*textures_, fonts_);
    input_ = std::make_unique<Input>(display_->stage());
    events_ = std::make_unique<EventBus>();
    audio_ = Audio::open(config_.headless || config_.silentAudio, config_.audioChannels);
    files_ = std::make_unique<Files>(config_.resourceDir, config_.documentsDir.empty()
                                                              ? defaultDocumentsDir()
                                                              : config_.documentsDir);
    // Scenes live in their own layer at the bottom of the stage; objects the game puts on the
    // stage directly (notices, alerts) stay above every scene.
    auto layer = display_->newGroup(nullptr);
    layer->name = "scenes";
    scenes_ = std::make_unique<SceneManager>(*this, *layer);
    frameTime_ = clock_->nowMs();
    headlessBaseMs_ = frameTime_;
    livelyMs_ = frameTime_;
}

// Scenes shut down first, while every service still exists. Pending timers and tweens are dropped
// before the stage is emptied, so none is left to act on removed objects. Everything built on the
// SDL renderer is released before window_, which supplies it. Keep this order when adding a
// service.
App::~App() {
    scenes_->shutdown();
    timers_->cancelAll();
    tweens_->cancelAll();
    display_->stage().removeAll();
    audio_.reset();
    display_.reset();
    fence_->finish();
    fence_.reset();
    renderer_.reset();
    textures_.reset();
    fonts_.reset();
    window_.reset();
}

const char* App::rendererName() const {
    return window_->rendererName().c_str();
}

// Listeners run after timers, tweens and scenes but before drawing, so what they change on the
// stage can show in the same turn.
Connection App::addFrameListener(std::function<void(const FrameEvent&)> listener) {
    return frameListeners_.add(std::move(listener));
}

// Only sets the flag: the current turn still runs to its end, drawing included, before run()
// stops.
void App::quit() {
    quitting_ = true;
}

void App::toggleFullscreen() {
    if (!config_.headless) window_->toggleFullscreen();
    redrawNeeded_ = true;
}

// Empties the SDL queue in one go. Touches get the frame's time and not the event's own, in step
// with the timers that run later in the turn.
void App::pollEvents() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT:
                input_->system({SystemEventType::exit, {}});
                quit();
                break;
            case SDL_WINDOWEVENT:
                redrawNeeded_ = true;  // exposed, resized, shown: the picture may be gone
                // The release of a held button may go to another window, so open touches are
                // cancelled instead of staying pressed.
                if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST ||
                    e.window.event == SDL_WINDOWEVENT_MINIMIZED)
                    input_->cancelTouches(frameTime_);
                if (e.window.event == SDL_WINDOWEVENT_MINIMIZED)
                    input_->system({SystemEventType::suspend, {}});
                else if (e.window.event == SDL_WINDOWEVENT_RESTORED)
                    input_->system({SystemEventType::resume, {}});
                break;
            case SDL_APP_WILLENTERBACKGROUND:
                input_->system({SystemEventType::suspend, {}});
                break;
            case SDL_APP_DIDENTERFOREGROUND:
                input_->system({SystemEventType::resume, {}});
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                if (e.button.button == SDL_BUTTON_LEFT) {
                    const Vec2 p = window_->windowToContent(static_cast<float>(e.button.x),
                                                            static_cast<float>(e.button.y));
                    input_->touch(
                        e.type == SDL_MOUSEBUTTONDOWN ? TouchPhase::began : TouchPhase::ended, p.x,
                        p.y, 0, frameTime_);
                }
                break;
            case SDL_MOUSEMOTION:
                // A drag counts only if its press arrived as a touch and is still active. After
                // cancelTouches, moving with the button held does nothing until the next press.
                if ((e.motion.state & SDL_BUTTON_LMASK) && input_->touchActive(0)) {
                    const Vec2 p = window_->windowToContent(static_cast<float>(e.motion.x),
                                                            static_cast<float>(e.motion.y));
                    input_->touch(TouchPhase::moved, p.x, p.y, 0, frameTime_);
                }
                break;
            case SDL_TEXTINPUT:
                input_->text({e.text.text});
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP: {
                // A text field takes held keys (Backspace, arrows) as repeats.
                const bool editing = input_->textEntryActive();
                // Outside text entry, holding a key gives one down event and one up event.
                if (e.key.repeat && !editing) break;
                const SDL_Keycode key = e.key.keysym.sym;
                if (key == SDLK_F11) {
                    if (e.type == SDL_KEYDOWN) toggleFullscreen();
                    break;
                }
                KeyEvent k;
                // While text is edited, Backspace stays an ordinary key for deleting, but Escape
                // still means back. Outside text entry Backspace is reported under the name
                // "back".
                k.isBack = isBackKey(key) && !(editing && key == SDLK_BACKSPACE);
                k.keyName = k.isBack ? "back" : keyName(key);
                k.phase = e.type == SDL_KEYDOWN ? KeyPhase::down : KeyPhase::up;
                const Uint16 mod = e.key.keysym.mod;
                k.shift = mod & KMOD_SHIFT;
                k.ctrl = mod & KMOD_CTRL;
                k.alt = mod & KMOD_ALT;
                const bool handled = input_->key(k);
                // The phone's default for an unhandled back key: leave the app.
                if (!handled && k.isBack && k.phase == KeyPhase::up && config_.backKeyQuits) {
                    input_->system({SystemEventType::exit, {}});
                    quit();
                }
                break;
            }
            default:
                break;
        }
    }
}

void App::step() {
    frameTime_ = clock_->nowMs();
    const double delta = lastFrameTime_ < 0 ? kFrameMs : frameTime_ - lastFrameTime_;
    lastFrameTime_ = frameTime_;
    if (!started_) {
        started_ = true;
        input_->system({SystemEventType::start, {}});
    }
    // What the last turn decoded on this thread is counted per turn (a slow one is logged).
    display().textures().frameStarted();
    // 1. window, input and system events
    pollEvents();
    // 2. work handed over from other threads, sound completions
    mainThread_.drain();
    audio_->update(frameTime_);
    // 3. timers, tweens, scene fades
    timers_->update(frameTime_);
    tweens_->update(frameTime_);
    scenes_->update(frameTime_);
    // 4. frame listeners
    const FrameEvent event{frameTime_, delta, delta / kFrameMs, frame_};
    frameListeners_.walk([&](const auto& listener) {
        listener(event);
        return false;
    });
    // 5. draw
    lastFrame_ = {};
    if (config_.drawEveryFrame) drawFrame();
    scenes_->collectGarbage();
    ++frame_;
}

void App::drawFrame() {
    const auto start = std::chrono::steady_clock::now();
    auto msSinceStart = [&start] {
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
            .count();
    };
    SDL_SetRenderTarget(window_->sdlRenderer(), nullptr);
    const FrameSignature look = renderer_->record(display_->stage(), window_->contentToOutput());
    // Someone is there (a touch, a key, a window event): the ornaments may move again.
    if (input_->inputsTaken() != inputsSeen_ || redrawNeeded_) {
        inputsSeen_ = input_->inputsTaken();
        wakeDecorations();
    }
    const bool forced = redrawNeeded_ || renderer_->partlySent();
    const bool unchanged = look.whole == shown_.whole;
    // Something came or went (a spin, an overlay): the ornaments may move again.
    if (look.objects != shown_.objects) wakeDecorations();
    // Resting, an ornament whose tween starts or ends moves between the hashes with the same
    // objects on screen: the content's change is taken for that ornament's. (One that happens
    // on that very turn waits for the ornament's next change; awake, every change is drawn.)
    const bool ornamentsOnly =
        look.content == shown_.content ||
        (decorationsResting_ && look.decorations != shown_.decorations &&
         look.objects == shown_.objects);
    if (config_.skipUnchangedFrames && !forced && (unchanged || ornamentsOnly)) {
        if (!decorationsResting_ && config_.decorationRestMs > 0) {
            const double still = frameTime_ - livelyMs_;
            decorationsResting_ = still >= config_.decorationRestMs + kDecorationRestGraceMs ||
                                  (unchanged && still >= config_.decorationRestMs);
        }
        const bool decorationsDue =
            config_.decorationFps > 0 &&
            frameTime_ - lastDrawnMs_ >= 1000.0 / config_.decorationFps - kFrameMs / 2;
        if (unchanged || !decorationsDue || decorationsResting_) {
            // The same picture: what is on screen is as this frame would draw it.
            if (unchanged) shown_ = look;
            renderer_->discard();
            lastFrame_.drawMs = msSinceStart();
            return;
        }
    }
    if (forced) wakeDecorations();
    lastFrame_.batches = renderer_->sendToScreen(forced);
    SDL_RenderPresent(window_->sdlRenderer());
    shown_ = look;
    redrawNeeded_ = false;
    lastDrawnMs_ = frameTime_;
    lastFrame_.drawn = true;
    lastFrame_.gpuWaitMs = fence_->afterPresent();
    lastFrame_.drawMs = msSinceStart() - lastFrame_.gpuWaitMs;
    ++framesDrawn_;
}

Pixels App::capture() {
    Pixels p;
    capture(p);
    return p;
}

// Draws the stage afresh at a fixed size, whatever the window's size, so it can show changes that
// are not on screen yet. The target returns to the window even on failure.
bool App::capture(Pixels& into) {
    const bool ok = renderer_->renderToPixels(display_->stage(), into, 720, 1280);
    SDL_SetRenderTarget(window_->sdlRenderer(), nullptr);
    return ok;
}

bool App::screenshot(const std::filesystem::path& path) {
    const Pixels p = capture();
    // capture() without arguments drops the success flag, so an empty picture is what signals
    // failure here.
    if (p.empty() || !p.savePng(path)) {
        logLine("screenshot failed: " + path.string());
        return false;
    }
    return true;
}

}  // namespace engine
