/*
 * Runs an App frame by frame on a clock that the test controls. The constructor shares the manual
 * clocks with the App; advance() turns milliseconds into whole frames, and frames() moves the
 * clock and then steps the App for each one. The touch and key helpers hand their events to the
 * App's input directly, without waiting for a frame.
 */
#include "engine/testing/test_app.h"

#include <cmath>
#include <cstdlib>
#include <random>

#include "engine/display/display_object.h"
#include "engine/input/input.h"

namespace engine {

namespace {

std::filesystem::path makeTempDir() {
    std::random_device rd;
    const auto base = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        auto dir = base / ("orvanti-test-" + std::to_string(rd()));
        std::error_code ec;
        // create_directory returns false for a folder that already exists, so a number already in
        // use leads to another draw.
        if (std::filesystem::create_directory(dir, ec)) return dir;
    }
    return base / "orvanti-test";
}

std::filesystem::path defaultResources() {
    if (const char* env = std::getenv("ORVANTI_RESOURCES"); env && *env) return env;
    return ".";
}

}  // namespace

TestApp::TestApp() : TestApp(Options{}) {}

TestApp::TestApp(Options options)
    : clock_(std::make_shared<ManualClock>(0)),
      wallClock_(std::make_shared<ManualWallClock>(options.wallClockSeconds)) {
    AppConfig config;
    config.headless = true;
    config.silentAudio = true;
    config.seed = options.seed;
    config.resourceDir = options.resourceDir.empty() ? defaultResources() : options.resourceDir;
    if (options.documentsDir.empty()) {
        tempDocuments_ = makeTempDir();
        config.documentsDir = tempDocuments_;
    } else {
        config.documentsDir = options.documentsDir;
    }
    config.clock = clock_;
    config.wallClock = wallClock_;
    config.backKeyQuits = false;
    config.drawEveryFrame = options.drawEveryFrame;
    config.skipUnchangedFrames = options.skipUnchangedFrames;
    app_ = std::make_unique<App>(std::move(config));
    startMs_ = clock_->nowMs();
}

TestApp::~TestApp() {
    // The App goes first, so its shutdown does not find the documents folder already gone. A
    // directory given by the test leaves tempDocuments_ empty and is not removed.
    app_.reset();
    if (!tempDocuments_.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(tempDocuments_, ec);
    }
}

void TestApp::frames(int count) {
    for (int i = 0; i < count; ++i) {
        // A test that moved the clock itself: count frames from where it put it.
        const double expected = startMs_ + static_cast<double>(framesRun_) * 1000.0 / 60.0;
        // The tolerance absorbs rounding; a larger difference means the clock was set from
        // outside, and counting restarts there.
        if (std::abs(clock_->nowMs() - expected) > 1e-6) {
            startMs_ = clock_->nowMs();
            framesRun_ = 0;
        }
        ++framesRun_;
        // Time from the frame count, so 150 frames are exactly 2500 ms.
        clock_->set(startMs_ + static_cast<double>(framesRun_) * 1000.0 / 60.0);
        app_->step();
    }
}

void TestApp::advance(double ms) {
    carryMs_ += ms;
    // With a carry of 0, advance(10) runs no frame and keeps 10; a second advance(10) makes 20,
    // runs one frame and keeps about 3.33. The 1e-9 stops rounding from losing a frame when the
    // quotient is 149.9999999999 instead of 150.
    const int n = static_cast<int>(std::floor(carryMs_ / kFrameMs + 1e-9));
    carryMs_ -= n * kFrameMs;
    if (std::abs(carryMs_) < 1e-9) carryMs_ = 0;
    frames(n);
}

bool TestApp::touch(TouchPhase phase, float x, float y, int id) {
    return app_->input().touch(phase, x, y, id, clock_->nowMs());
}

bool TestApp::tapAt(float x, float y) {
    // Both results are stored before they are combined, so the release is sent even when the press
    // returned false and no touch stays down.
    const bool began = touch(TouchPhase::began, x, y);
    const bool ended = touch(TouchPhase::ended, x, y);
    return began || ended;
}

bool TestApp::tap(const DisplayObject& object) {
    if (object.isRemoved()) return false;
    // A box at x 10 with width 40 is tapped at x 30.
    const RectF b = object.contentBounds();
    return tapAt(b.x + b.w / 2, b.y + b.h / 2);
}

bool TestApp::keyDown(const std::string& keyName) {
    KeyEvent e;
    e.keyName = keyName;
    e.isBack = keyName == "back";
    e.phase = KeyPhase::down;
    return app_->input().key(e);
}

bool TestApp::keyUp(const std::string& keyName) {
    KeyEvent e;
    e.keyName = keyName;
    e.isBack = keyName == "back";
    e.phase = KeyPhase::up;
    return app_->input().key(e);
}

bool TestApp::pressKey(const std::string& keyName) {
    const bool down = keyDown(keyName);
    const bool up = keyUp(keyName);
    return down || up;
}

}  // namespace engine
