#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace engine {

class Clock;
class WallClock;

struct AppConfig {
    std::string title = "Orvanti";
    // No display server, no audio device: SDL's offscreen driver (GL on llvmpipe), or the dummy
    // driver with the software renderer; the clock advances exactly one frame per turn.
    bool headless = false;
    std::filesystem::path resourceDir = ".";
    std::filesystem::path documentsDir{};  // empty: defaultDocumentsDir()
    uint64_t seed = 1;
    bool silentAudio = false;  // the silent backend even with a device (headless implies it)
    int audioChannels = 32;
    // Unhandled release of the back key ends the app (the phone's default).
    bool backKeyQuits = true;
    // Injected clocks; null picks the real one (windowed) or a stepped manual one (headless).
    std::shared_ptr<Clock> clock{};
    std::shared_ptr<WallClock> wallClock{};
    // Windowed: initial window size; 0 fits the content to the screen.
    int windowWidth = 0, windowHeight = 0;
    // Forces the software renderer (for the benchmark's comparison figure).
    bool softwareRenderer = false;
    // Draws every frame to the window. Tests turn it off: nobody sees their frames, and
    // capture() and screenshot() still render the tree as it stands.
    bool drawEveryFrame = true;
    // A turn whose frame would look like the one on screen draws nothing, so a window at rest
    // costs next to nothing; window events (exposed, resized) always redraw. Off, every turn
    // draws (headless --render-every-frame, frame benchmarks).
    bool skipUnchangedFrames = true;
    // When only idle decorations (DisplayObject::isDecoration) changed, redraw at most this
    // often per second.
    double decorationFps = 15;
    // A machine left alone should cost nothing: once no touch, key or window event came and
    // nothing appeared or went for this long, the decorations rest: they stop redrawing at the
    // first turn they look as on screen (a throb between two beats), or regardless a few
    // seconds later, and wake with the next input or object that comes or goes. Other changes
    // are drawn as ever. 0 keeps them going.
    double decorationRestMs = 10000;
};

}  // namespace engine
