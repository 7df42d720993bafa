#include "engine/webview/web_view.h"

#include <SDL.h>

#include "engine/app/app.h"
#include "engine/core/log.h"
#include "engine/display/display.h"
#include "engine/display/group.h"
#include "engine/display/shapes.h"
#include "engine/display/text.h"

namespace engine {

DesktopWebView::DesktopWebView(App& app, std::string closeUrl, Opener opener)
    : app_(app), closeUrl_(std::move(closeUrl)), opener_(std::move(opener)) {
    if (!opener_) {
        const bool headless = app.headless();
        opener_ = [headless](const std::string& url) {
            if (headless) {
                logLine("web view: would open " + url + " in the browser");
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

DesktopWebView::~DesktopWebView() {
    if (panel_) panel_->removeSelf();
}

bool DesktopWebView::openInBrowser(const std::string& url) {
    return opener_(url);
}

void DesktopWebView::show(const RectF& frame, const std::string& url, Listener listener) {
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
    listener_ = {};
}

void DesktopWebView::buildPanel(const RectF& frame, const std::string& url) {
    Display& d = app_.display();
    panel_ = d.newGroup(nullptr);
    auto background = d.newRoundedRect(panel_.get(), frame.x + frame.w / 2, frame.y + frame.h / 2,
                                       frame.w, frame.h, 18);
    background->fill = Color{0.97f, 0.97f, 0.99f, 1};
    background->strokeColor = Color{0.55f, 0.6f, 0.7f, 1};
    background->strokeWidth = 3;
    // The page's own background swallows touches, as a native view would.
    background->onTouch([](const TouchEvent&) { return true; });

    auto title = d.newText(panel_.get(), {.text = "Support",
                                          .font = "Arial Rounded MT Bold",
                                          .fontSize = 54,
                                          .x = frame.x + frame.w / 2,
                                          .y = frame.y + 110});
    title->setFillColor(Color{0.1f, 0.2f, 0.45f, 1});
    auto body =
        d.newText(panel_.get(), {.text = "The support page has opened in your web browser.\n\n"
                                         "Come back here when you are done.",
                                 .font = "Arial Rounded MT Bold",
                                 .fontSize = 32,
                                 .wrapWidth = frame.w - 120,
                                 .align = TextAlign::center,
                                 .x = frame.x + frame.w / 2,
                                 .y = frame.y + frame.h * 0.4f});
    body->setFillColor(Color{0.2f, 0.22f, 0.3f, 1});
    // Only scheme and host: the query carries the player's identity and device details.
    std::string origin = url;
    if (const size_t scheme = url.find("://"); scheme != std::string::npos) {
        const size_t slash = url.find('/', scheme + 3);
        origin = url.substr(0, slash);
    }
    auto where = d.newText(panel_.get(), {.text = origin,
                                          .font = "Arial Rounded MT Bold",
                                          .fontSize = 24,
                                          .wrapWidth = frame.w - 80,
                                          .align = TextAlign::center,
                                          .x = frame.x + frame.w / 2,
                                          .y = frame.y + frame.h * 0.6f});
    where->setFillColor(Color{0.45f, 0.48f, 0.55f, 1});

    closeControl_ = d.newGroup(panel_.get());
    auto button = d.newRoundedRect(closeControl_.get(), frame.x + frame.w / 2,
                                   frame.y + frame.h - 120, 320, 96, 48);
    button->fill = LinearGradient{Color{0.2f, 0.55f, 0.95f, 1}, Color{0.08f, 0.3f, 0.75f, 1}, 90};
    auto label = d.newText(closeControl_.get(), {.text = "Close",
                                                 .font = "Arial Rounded MT Bold",
                                                 .fontSize = 40,
                                                 .x = button->x,
                                                 .y = button->y});
    label->setFillColor(Color{1, 1, 1, 1});
    button->onTap([this](const TapEvent&) {
        navigate(closeUrl_);
        return true;
    });
}

}  // namespace engine
