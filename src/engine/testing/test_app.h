#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "engine/app/app.h"
#include "engine/core/clock.h"
#include "engine/core/wall_clock.h"
#include "engine/input/events.h"

namespace engine {

class DisplayObject;

// A headless app on a manual clock for tests: time moves only through advance(), input is fed
// straight into the dispatch, sound goes to the silent backend. The documents directory is a
// fresh temporary folder (removed with the TestApp) unless one is given.
class TestApp {
  public:
    struct Options {
        std::filesystem::path resourceDir{};   // empty: $ORVANTI_RESOURCES, else "."
        std::filesystem::path documentsDir{};  // empty: a temporary folder
        uint64_t seed = 1;
        int64_t wallClockSeconds = 1'700'000'000;
        // Tests need no drawing between captures; a frame benchmark does.
        bool drawEveryFrame = false;
        // With drawEveryFrame: leave out frames that look unchanged, as a window does.
        bool skipUnchangedFrames = false;
    };
    TestApp();
    explicit TestApp(Options options);
    ~TestApp();

    App& app() { return *app_; }
    App* operator->() { return app_.get(); }
    ManualClock& clock() { return *clock_; }
    ManualWallClock& wallClock() { return *wallClock_; }
    double now() const { return clock_->nowMs(); }

    // Runs frames of 1000/60 ms until ms have passed (advance(2500) runs 150 frames). A rest
    // shorter than a frame is carried over to the next call.
    void advance(double ms);
    void frames(int count);

    // Touch 0 down and up at a content point (began then ended, no time passes).
    bool tapAt(float x, float y);
    // The same at the centre of the object's box on screen; false if it is not on the stage.
    bool tap(const DisplayObject& object);
    bool touch(TouchPhase phase, float x, float y, int id = 0);
    // Down and up of a key ("back", "a", "space", ...).
    bool pressKey(const std::string& keyName);
    bool keyDown(const std::string& keyName);
    bool keyUp(const std::string& keyName);

    bool screenshot(const std::filesystem::path& path) { return app_->screenshot(path); }
    Pixels capture() { return app_->capture(); }

  private:
    std::shared_ptr<ManualClock> clock_;
    std::shared_ptr<ManualWallClock> wallClock_;
    std::unique_ptr<App> app_;
    std::filesystem::path tempDocuments_;
    double carryMs_ = 0;
    int64_t framesRun_ = 0;
    double startMs_ = 0;
};

}  // namespace engine
