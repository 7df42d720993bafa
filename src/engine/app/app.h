#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>

#include "engine/app/app_config.h"
#include "engine/core/connection.h"
#include "engine/core/main_thread_queue.h"
#include "engine/core/random.h"
#include "engine/core/wall_clock.h"
#include "engine/render/pixels.h"
#include "engine/render/render_context.h"

namespace engine {

class Clock;
class ManualClock;
class Timers;
class Tweens;
class Display;
class Input;
class SceneManager;
class EventBus;
class Audio;
class Files;
class Window;
class Renderer;
class TextureCache;
class FontLibrary;
class FrameFence;

// The frame event: time of this frame, time since the last one, and their ratio to a 60 fps
// frame (1 at a steady 60 frames per second).
struct FrameEvent {
    double timeMs = 0;
    double deltaMs = 0;
    double ratio = 1;
    int64_t frame = 0;
};

// What the last turn drew. Times are wall milliseconds on the main thread.
struct FrameStats {
    bool drawn = false;    // a frame was drawn and presented (not when it looked unchanged)
    int batches = 0;       // draw calls sent to the GPU for it
    double drawMs = 0;     // recording the tree, sending it and presenting (the game's own work)
    double gpuWaitMs = 0;  // waiting for the GPU to finish the frame before
};

// The application: window, services and the one-thread loop. One turn (step()):
//   1. poll window, input and system events and dispatch them;
//   2. run work posted from other threads, deliver sound completions;
//   3. fire due timers, advance tweens and scene fades;
//   4. run the frame listeners with the frame-time ratio;
//   5. draw (and present).
// Windowed, turns are paced to 60 per second on the real clock. Headless, the clock advances
// exactly 1000/60 ms per turn and turns run back to back.
class App {
  public:
    explicit App(AppConfig config);
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // Runs until quit() or the window closes, or until maxFrames turns (< 0: no limit).
    // Returns the number of turns run.
    int64_t run(int64_t maxFrames = -1);
    // One turn at the clock's present time (tests step a manual clock and call this).
    void step();
    void quit();
    bool quitting() const { return quitting_; }

    Connection addFrameListener(std::function<void(const FrameEvent&)> listener);

    // The current content as a 720 x 1280 picture.
    Pixels capture();
    bool capture(Pixels& into);  // reuses the picture's memory
    bool screenshot(const std::filesystem::path& path);

    void toggleFullscreen();

    const AppConfig& config() const { return config_; }
    bool headless() const { return config_.headless; }
    Clock& clock() { return *clock_; }
    // The manual clock, when the app runs on one (headless, tests); else null.
    ManualClock* manualClock() { return manualClock_; }
    WallClock& wallClock() { return *wallClock_; }
    Random& random() { return random_; }
    Timers& timers() { return *timers_; }
    Tweens& tweens() { return *tweens_; }
    Display& display() { return *display_; }
    Input& input() { return *input_; }
    SceneManager& scenes() { return *scenes_; }
    EventBus& events() { return *events_; }
    Audio& audio() { return *audio_; }
    Files& files() { return *files_; }
    MainThreadQueue& mainThread() { return mainThread_; }
    Renderer& renderer() { return *renderer_; }
    Window& window() { return *window_; }
    const char* rendererName() const;

    // The frame counter and the time of the frame being run.
    int64_t frameCount() const { return frame_; }
    // Frames drawn to the window so far, and what the last turn drew.
    bool decorationsResting() const { return decorationsResting_; }
    int64_t framesDrawn() const { return framesDrawn_; }
    const FrameStats& lastFrame() const { return lastFrame_; }
    double frameTimeMs() const { return frameTime_; }

  private:
    void pollEvents();
    void pace();
    void drawFrame();
    void wakeDecorations() {
        livelyMs_ = frameTime_;
        decorationsResting_ = false;
    }

    AppConfig config_;
    std::shared_ptr<Clock> clock_;
    ManualClock* manualClock_ = nullptr;
    std::shared_ptr<WallClock> wallClock_;
    Random random_;
    MainThreadQueue mainThread_;
    std::unique_ptr<Window> window_;
    std::unique_ptr<TextureCache> textures_;
    std::unique_ptr<Renderer> renderer_;
    std::unique_ptr<FrameFence> fence_;
    std::shared_ptr<FontLibrary> fonts_;
    std::unique_ptr<Timers> timers_;
    std::unique_ptr<Tweens> tweens_;
    std::unique_ptr<Display> display_;
    std::unique_ptr<Input> input_;
    std::unique_ptr<EventBus> events_;
    std::unique_ptr<Audio> audio_;
    std::unique_ptr<Files> files_;
    std::unique_ptr<SceneManager> scenes_;
    ListenerList<std::function<void(const FrameEvent&)>> frameListeners_;
    int64_t frame_ = 0;
    int64_t framesDrawn_ = 0;
    FrameStats lastFrame_;
    FrameSignature shown_;  // how the frame on screen looks
    bool redrawNeeded_ = true;
    double lastDrawnMs_ = 0;
    double livelyMs_ = 0;  // when the picture last changed other than by decorations, or input came
    bool decorationsResting_ = false;
    uint64_t inputsSeen_ = 0;
    double frameTime_ = 0;
    double lastFrameTime_ = -1;
    double nextFrameDue_ = 0;
    double headlessBaseMs_ = 0;
    bool quitting_ = false;
    bool started_ = false;
};

}  // namespace engine
