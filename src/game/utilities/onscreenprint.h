#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include "engine/core/connection.h"
#include "engine/time/timers.h"

namespace engine {
class App;
class Group;
class Rectangle;
class Text;
class ScrollView;
}  // namespace engine

namespace game {

class StartupHooks;

// `utilities/onscreenprint`: in debug mode every developer-log line stays in memory and can be
// read on the device in a full-screen scrolling view above everything.
class OnScreenLog {
  public:
    // Each list (pending, shown) keeps at most this many lines; past it the oldest goes.
    static constexpr size_t kMaxLines = 2000;
    static constexpr double kRefreshMs = 500;
    static constexpr float kButtonHeight = 50;

    // Made on the main thread; lines arriving from other threads are posted to it.
    explicit OnScreenLog(engine::App& app);
    ~OnScreenLog();
    OnScreenLog(const OnScreenLog&) = delete;
    OnScreenLog& operator=(const OnScreenLog&) = delete;

    // Stores a non-empty text, time of day in front, as a pending line; returns the number of
    // pending lines. Main thread only.
    size_t newStatement(std::string_view text);
    // A finished log line from any thread: stored at once on the main thread, otherwise
    // handed to the main thread's queue.
    void receive(std::string_view line);

    const std::deque<std::string>& getPrintStatements() const { return pending_; }
    const std::deque<std::string>& shownLines() const { return shown_; }

    void showOnScreen();
    void hide();
    void clearPrints();

    bool isOpen() const { return view_ != nullptr; }
    bool autoScroll() const { return autoScroll_; }
    engine::Group* view() const { return view_.get(); }
    engine::ScrollView* list() const { return list_.get(); }
    size_t listedLines() const { return listed_; }

  private:
    void flushPending();
    void appendLine(const std::string& line);
    std::shared_ptr<engine::Group> button(const std::string& label, float x, float width);
    void paintAutoScroll();

    engine::App& app_;
    std::thread::id mainThread_;
    std::shared_ptr<bool> alive_;
    std::deque<std::string> pending_, shown_;
    bool autoScroll_ = true;

    std::shared_ptr<engine::Group> view_;
    std::shared_ptr<engine::ScrollView> list_;
    std::shared_ptr<engine::Rectangle> autoScrollBox_;
    std::shared_ptr<engine::Rectangle> touchSink_;
    engine::TimerHandle refresh_;
    float nextY_ = 5;
    size_t listed_ = 0;
};

// The line as stored: "hh:mm:ss : text", the local time of day in 12-hour form.
std::string onScreenLine(std::string_view text);

// The loaded on-screen log, or null while none is loaded.
OnScreenLog* onScreenLog();

// Puts the on-screen log module in place of start-up's stand-in: loading it makes the log
// and feeds it every developer-log line.
void installOnScreenLogHooks(StartupHooks& hooks);

}  // namespace game
