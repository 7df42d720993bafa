/*
 * Shows a panel in the game while the page itself opens outside it, through an opener function.
 * Opening a view drops any former one, stores the listener, builds the panel and then requests the
 * first URL; a tap on the close control sends its own URL down the same path. On that path the
 * listener can refuse the URL, the opener tries it, and the listener hears of success or failure.
 * The panel pointer doubles as the open state, which is checked again after each outside call
 * because such a call may close the view.
 */
#include "engine/webview/web_view.h"

#include <SDL.h>

#include "engine/app/app.h"
#include "engine/core/log.h"
#include "engine/display/display.h"
#include "engine/display/group.h"
#include "engine/display/shapes.h"
#include "engine/display/text.h"
#include "engine/platform/drawing.h"

namespace engine {

DesktopWebView::DesktopWebView(App& app, std::string closeUrl, Opener opener)
    : app_(app), closeUrl_(std::move(closeUrl)), opener_(std::move(opener)) {
    if (!opener_) {
        const bool headless = app.headless();
        opener_ = [headless](const std::string& url) {
            if (headless) {
                logLine("web view: would open " + url + " in the browser");
                // Counts as opened, so navigate() goes on to report loaded just as it does with a
                // real browser.
                return true;
            }
            if (SDL_OpenURL(url.c_str()) != 0) {
                logLine(std::string("web view: the browser could not be started: ") +
                        SDL_GetError());
                return false;
            }
            return true;
        };
    }
}

// The close control's handler holds a plain this, so the panel leaves the display together with
// the view.
DesktopWebView::~DesktopWebView() {
    if (panel_) panel_->removeSelf();
}

bool DesktopWebView::openInBrowser(const std::string& url) {
    return opener_(url);
}

void DesktopWebView::show(const RectF& frame, const std::string& url, Listener listener) {
    // Must come before the listener is stored, since close() clears listener_. The panel in turn
    // must exist before navigate(), which gives up when isOpen() is false.
    close();
    listener_ = std::move(listener);
    buildPanel(frame, url);
    navigate(url);
}

bool DesktopWebView::navigate(const std::string& url) {
    if (!listener_) return false;
    // The listener may close the view (and drop itself) while it runs.
    Listener listener = listener_;
    if (!listener({WebViewEvent::Type::urlRequest, url, {}})) return false;
    // The listener may have said yes and still closed the view; then nothing is opened.
    if (!isOpen()) return false;
    if (!opener_(url)) {
        listener({WebViewEvent::Type::error, url, "the browser could not be started"});
        return false;
    }
    if (isOpen()) pageLoaded(url);
    return true;
}

void DesktopWebView::pageLoaded(const std::string& url) {
    if (!listener_) return;
    Listener listener = listener_;
    listener({WebViewEvent::Type::loaded, url, {}});
}

void DesktopWebView::close() {
    if (panel_) panel_->removeSelf();
    panel_.reset();
    closeControl_.reset();
    // Until the next show(), navigate() returns false and pageLoaded() does nothing.
    listener_ = {};
}

void DesktopWebView::buildPanel(const RectF& frame, const std::string& url) {
    Display& d = app_.display();
    const PlatformStyle style{};  // the platform's panel, as its alerts and ads use
    panel_ = d.newGroup(nullptr);
    // The page's own background swallows touches, as a native view would.
    auto background = d.newRect(panel_.get(), frame.x + frame.w / 2, frame.y + frame.h / 2,
                                frame.w, frame.h);
    background->fill = Paint::none();
    background->isHitTestable = true;
    background->onTouch([](const TouchEvent&) { return true; });
    auto card = d.newGroup(panel_.get());
    card->setPosition(frame.x + frame.w / 2, frame.y + frame.h / 2);
    platform_drawing::panel(d, *card, frame.w, frame.h, style);

    const std::string font = "Arial Rounded MT Bold";
    platform_drawing::text(d, *panel_, "Support", font, 54, style.title, frame.x + frame.w / 2,
                           frame.y + 70);
    platform_drawing::text(d, *panel_,
                           "The support page has opened in your web browser.\n\n"
                           "Come back here when you are done.",
                           font, 32, style.body, frame.x + frame.w / 2, frame.y + frame.h * 0.4f,
                           frame.w - 120);
    // Only scheme and host: the query carries the player's identity and device details.
    std::string origin = url;
    if (const size_t scheme = url.find("://"); scheme != std::string::npos) {
        const size_t slash = url.find('/', scheme + 3);
        origin = url.substr(0, slash);
    }
    platform_drawing::text(d, *panel_, origin, font, 24, Color::hex(0xC9B8FF),
                           frame.x + frame.w / 2, frame.y + frame.h * 0.6f, frame.w - 80);

    closeControl_ = platform_drawing::button(d, *panel_, "Close", frame.x + frame.w / 2,
                                             frame.y + frame.h - 120, 320, 96, style);
    // The tap does not close the panel itself: it stays until close() is called, for instance by
    // the listener on seeing closeUrl_.
    closeControl_->onTap([this](const TapEvent&) {
        navigate(closeUrl_);
        return true;
    });
}

}  // namespace engine
