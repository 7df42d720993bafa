/*
 * Collects developer-log lines in memory and draws them in a full-screen scrolling view. Lines
 * enter through receive, which the constructor registers as the log listener, and wait in
 * pending_. flushPending moves them to shown_ as the view opens and then every 500 ms until it is
 * hidden. shown_ outlives the view, so each opening rebuilds the rows from it. The lists and the
 * view belong to the main thread; a line from another thread is posted there first.
 */
#include "game/utilities/onscreenprint.h"

#include <algorithm>
#include <ctime>

#include "engine/app/app.h"
#include "engine/display/display.h"
#include "engine/events/event_bus.h"
#include "engine/input/input.h"
#include "engine/widgets/scroll_view.h"
#include "game/app/globals.h"
#include "game/app/hooks.h"
#include "game/utilities/developer_log.h"

namespace game {

namespace {

constexpr float kWidth = 720, kHeight = 1280;
constexpr float kFontSize = 16;
const engine::Color kButtonGrey = engine::Color::rgb(0.5f, 0.5f, 0.5f);
const engine::Color kAutoScrollOn = engine::Color::rgb(0.1f, 0.6f, 0.1f);
const engine::Color kLineGreen = engine::Color::rgb(0.2f, 1, 0.2f);

// Trims from the front, so the newest lines stay: a list of 2000 is left whole, and a 2001st line
// pushes out the first.
void keepBounded(std::deque<std::string>& lines) {
    while (lines.size() > OnScreenLog::kMaxLines) lines.pop_front();
}

// The module start-up loads in debug mode; the log lives until the app ends. It is the log's
// one owner, reached through the hooks.
class OnScreenLogModule : public StartupModule {
  public:
    // A repeated load keeps the existing log, and with it the lines collected so far.
    void load(engine::App& app) override {
        if (!log_) log_ = std::make_unique<OnScreenLog>(app);
    }
    OnScreenLog* log() const { return log_.get(); }

  private:
    std::unique_ptr<OnScreenLog> log_;
};

}  // namespace

std::string onScreenLine(std::string_view text) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // localtime_r fills the caller's own struct, whereas localtime returns a buffer that threads
    // share.
    localtime_r(&now, &local);
    char clock[16];
    std::strftime(clock, sizeof clock, "%I:%M:%S", &local);
    std::string line(clock);
    line.append(" : ").append(text);
    return line;
}

OnScreenLog* onScreenLog() {
    // The slot may hold a module of another type; the cast then gives null. A module that has not
    // been loaded gives null as well.
    const auto* module =
        dynamic_cast<const OnScreenLogModule*>(&globals().hooks.module(ModuleName::onScreenLog));
    return module ? module->log() : nullptr;
}

OnScreenLog::OnScreenLog(engine::App& app)
    : app_(app), mainThread_(std::this_thread::get_id()), alive_(std::make_shared<bool>(true)) {
    // The listener holds a bare this, so the destructor has to unregister it.
    utility::setLogListener([this](std::string_view line) { receive(line); });
}

// The listener goes first so that no new line arrives during teardown. The touch sink is removed
// separately because it lies outside the view, and its handler also holds this.
OnScreenLog::~OnScreenLog() {
    utility::setLogListener({});
    hide();
    if (touchSink_) touchSink_->removeSelf();
}

size_t OnScreenLog::newStatement(std::string_view text) {
    if (!text.empty()) {
        // E-mail addresses are masked before the line is stored, so neither list holds the
        // unmasked text.
        pending_.push_back(onScreenLine(utility::maskEmails(text)));
        keepBounded(pending_);
    }
    return pending_.size();
}

void OnScreenLog::receive(std::string_view line) {
    if (std::this_thread::get_id() == mainThread_) {
        newStatement(line);
        return;
    }
    // The task may run after the log is gone; the weak pointer then turns it into nothing. The
    // text is copied because the caller's view need not outlast this call.
    std::weak_ptr<bool> alive = alive_;
    app_.mainThread().post([this, alive, text = std::string(line)] {
        if (alive.lock()) newStatement(text);
    });
}

std::shared_ptr<engine::Group> OnScreenLog::button(const std::string& label, float x, float width) {
    auto& display = app_.display();
    auto group = display.newGroup(view_.get());
    // Rectangles are placed by their centre, so x is the left edge: AUTO SCROLL starts at 252, is
    // 216 wide and is centred on 360. The box must stay the first child, as showOnScreen fetches
    // it by index 0.
    auto box = display.newRect(group.get(), x + width / 2, kButtonHeight / 2, width, kButtonHeight);
    box->setFillColor(kButtonGrey);
    engine::TextOptions options;
    options.text = label;
    options.fontSize = 20;
    options.x = x + width / 2;
    options.y = kButtonHeight / 2;
    display.newText(group.get(), options);
    group->data["box"] = true;
    return group;
}

void OnScreenLog::showOnScreen() {
    if (isOpen()) hide();
    // The matching "show" is sent by the CLOSE button, not by hide().
    app_.events().dispatch("adListener", "hide", {{"adType", "banner"}});
    auto& display = app_.display();
    view_ = display.newGroup(nullptr);
    view_->toFront();
    // The view takes every touch that reaches it, so nothing of the machine below reacts.
    view_->modal = true;
    auto cover = display.newRect(view_.get(), kWidth / 2, kHeight / 2, kWidth, kHeight);
    cover->setFillColor(engine::Color::rgb(0, 0, 0));
    cover->onTouch([](const engine::TouchEvent&) { return true; });

    auto clear = button("CLEAR", 0, kWidth * 0.25f);
    clear->onTouch([this](const engine::TouchEvent& event) {
        if (event.phase == engine::TouchPhase::ended) {
            clearPrints();
            // This blank row exists in the view only; it is not put in shown_, so reopening does
            // not bring it back.
            appendLine("");
        }
        return true;
    });
    auto autoScroll = button("AUTO SCROLL", kWidth * 0.35f, kWidth * 0.3f);
    autoScrollBox_ = std::static_pointer_cast<engine::Rectangle>(autoScroll->child(0));
    paintAutoScroll();
    autoScroll->onTouch([this](const engine::TouchEvent& event) {
        if (event.phase == engine::TouchPhase::ended) {
            autoScroll_ = !autoScroll_;
            paintAutoScroll();
        }
        return true;
    });
    auto close = button("CLOSE", kWidth * 0.75f, kWidth * 0.25f);
    close->onTouch([this](const engine::TouchEvent& event) {
        if (event.phase != engine::TouchPhase::began) return true;
        // CLOSE acts on touch-down; the rest of this touch goes to a sink so that its
        // release cannot tap whatever lies under the closed view (the spin button).
        if (touchSink_) touchSink_->removeSelf();
        // The sink is invisible and one unit large: it gets the touch through the focus set below,
        // not through its position.
        touchSink_ = app_.display().newRect(nullptr, 0, 0, 1, 1);
        touchSink_->isVisible = false;
        touchSink_->onTouch([this](const engine::TouchEvent& e) {
            if (e.phase == engine::TouchPhase::ended || e.phase == engine::TouchPhase::cancelled) {
                // The local pointer keeps the sink alive through removeSelf once the member is
                // cleared.
                auto sink = touchSink_;
                touchSink_.reset();
                if (sink) sink->removeSelf();
            }
            return true;
        });
        app_.input().setFocus(touchSink_, event.id);
        hide();
        app_.events().dispatch("adListener", "show", {{"adType", "banner"}});
        return true;
    });

    engine::ScrollView::Options options;
    options.x = 20;
    options.y = 60;
    options.width = kWidth - 40;
    options.height = kHeight - 100;
    options.background = engine::Color::rgb(0.15f, 0.15f, 0.15f);
    list_ = engine::ScrollView::create(app_, view_.get(), options);
    nextY_ = 5;
    listed_ = 0;
    // Old lines are drawn before the pending ones are flushed. The other way round, the flushed
    // lines would already be in shown_ and be drawn twice.
    for (const auto& line : shown_) appendLine(line);
    flushPending();
    if (autoScroll_) list_->scrollTo(0, list_->maxScrollY());

    engine::TimerOptions timer;
    timer.withOwner(view_);
    refresh_ = app_.timers().every(
        kRefreshMs, 0, [this](int) { flushPending(); }, timer);
}

// Switching auto scroll on only recolours the box; the list moves to the bottom with the next
// appended line.
void OnScreenLog::paintAutoScroll() {
    if (autoScrollBox_) autoScrollBox_->setFillColor(autoScroll_ ? kAutoScrollOn : kButtonGrey);
}

void OnScreenLog::flushPending() {
    while (!pending_.empty()) {
        std::string line = std::move(pending_.front());
        pending_.pop_front();
        // Drawing comes before the move below, which leaves line without its text.
        if (list_) appendLine(line);
        shown_.push_back(std::move(line));
        keepBounded(shown_);
    }
}

void OnScreenLog::appendLine(const std::string& line) {
    if (!list_) return;
    engine::TextOptions options;
    // The developer log separates its values with tabs, which the fonts draw as empty boxes.
    options.text = line.empty() ? " " : line;
    std::replace(options.text.begin(), options.text.end(), '\t', ' ');
    options.fontSize = kFontSize;
    options.wrapWidth = list_->width - 10;
    auto text = app_.display().newText(&list_->content(), options);
    if (!text) return;
    // With the anchor at the top left, y is the row's upper edge, which is what nextY_ tracks.
    text->setAnchor(0, 0);
    text->x = 5;
    text->y = nextY_;
    text->setFillColor(kLineGreen);
    // The height is that of the wrapped text: a row 40 high placed at 5 puts the next one at 50.
    nextY_ += text->height + 5;
    ++listed_;
    // The view holds as many lines as the shown list; the oldest go first.
    auto& content = list_->content();
    if (listed_ > kMaxLines && content.numChildren() > 0) {
        // Measured before the row is removed. If it was 20 high, the remaining rows and nextY_ all
        // move up by 25, so the first row is at 5 again.
        const float dropped = content.child(0)->height + 5;
        content.child(0)->removeSelf();
        --listed_;
        for (size_t i = 0; i < content.numChildren(); ++i) content.child(i)->y -= dropped;
        nextY_ -= dropped;
    }
    list_->setContentSize(list_->width, nextY_ + 32);
    if (autoScroll_) list_->scrollTo(0, list_->maxScrollY());
}

// Also runs when no view is open, as from the destructor. The lines and the auto scroll setting
// stay, and so does touchSink_, which still waits for the release when CLOSE calls this.
void OnScreenLog::hide() {
    refresh_.cancel();
    if (view_) view_->removeSelf();
    view_.reset();
    list_.reset();
    autoScrollBox_.reset();
}

void OnScreenLog::clearPrints() {
    // Pending lines go too, or the next flush would bring text from before the clearing back.
    pending_.clear();
    shown_.clear();
    if (list_) {
        auto& content = list_->content();
        while (content.numChildren() > 0) content.child(0)->removeSelf();
        // Position and count must match the emptied view, or new rows would start far down and old
        // ones be dropped too early.
        nextY_ = 5;
        listed_ = 0;
        list_->setContentSize(list_->width, 0);
        list_->scrollTo(0, 0);
    }
}

void installOnScreenLogHooks(StartupHooks& hooks) {
    hooks.provide(ModuleName::onScreenLog, std::make_unique<OnScreenLogModule>());
}

}  // namespace game
