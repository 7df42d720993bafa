// The web view of a page: an iframe over the canvas in the frame's place, above a panel the
// engine draws (it takes the touches around the page and holds the close control, which asks
// the listener for the close URL as the page's own close link would). The iframe is sandboxed:
// the page runs scripts and forms on an origin of its own and cannot reach the game's storage.
#include <SDL.h>
#include <emscripten.h>

#include "engine/app/app.h"
#include "engine/core/log.h"
#include "engine/display/display.h"
#include "engine/display/group.h"
#include "engine/display/shapes.h"
#include "engine/display/text.h"
#include "engine/webview/web_view.h"

namespace engine {

namespace {

constexpr float kCloseStrip = 150;  // below the page: the close control

DesktopWebView* shown = nullptr;  // one page at a time

EM_JS(void, jsShowPage, (float x, float y, float w, float h, const char* url), {
    Module.orvantiShowPage(x, y, w, h, UTF8ToString(url));
});
EM_JS(void, jsClosePage, (), { Module.orvantiClosePage(); });

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE void orvanti_page_loaded(const char* url) {
    if (shown) shown->pageLoaded(url);
}

DesktopWebView::DesktopWebView(App& app, std::string closeUrl, Opener opener)
    : app_(app), closeUrl_(std::move(closeUrl)), opener_(std::move(opener)) {
    if (!opener_) {
        opener_ = [](const std::string& url) {
            if (SDL_OpenURL(url.c_str()) != 0) {
                logLine(std::string("web view: no new tab: ") + SDL_GetError());
                return false;
            }
            return true;
        };
    }
}

DesktopWebView::~DesktopWebView() {
    close();
}

bool DesktopWebView::openInBrowser(const std::string& url) {
    return opener_(url);
}

void DesktopWebView::show(const RectF& frame, const std::string& url, Listener listener) {
    close();
    listener_ = std::move(listener);
    frame_ = frame;
    buildPanel(frame, url);
    shown = this;
    navigate(url);
}

bool DesktopWebView::navigate(const std::string& url) {
    if (!listener_) return false;
    Listener listener = listener_;  // it may close the view while it runs
    if (!listener({WebViewEvent::Type::urlRequest, url, {}})) return false;
    if (!isOpen()) return false;
    jsShowPage(frame_.x, frame_.y, frame_.w, frame_.h - kCloseStrip, url.c_str());
    return true;
}

void DesktopWebView::pageLoaded(const std::string& url) {
    if (!listener_) return;
    Listener listener = listener_;
    listener({WebViewEvent::Type::loaded, url, {}});
}

void DesktopWebView::close() {
    if (shown == this) {
        jsClosePage();
        shown = nullptr;
    }
    if (panel_) panel_->removeSelf();
    panel_.reset();
    closeControl_.reset();
    listener_ = {};
}

void DesktopWebView::buildPanel(const RectF& frame, const std::string&) {
    Display& d = app_.display();
    panel_ = d.newGroup(nullptr);
    auto background = d.newRoundedRect(panel_.get(), frame.x + frame.w / 2, frame.y + frame.h / 2,
                                       frame.w, frame.h, 18);
    background->fill = Color{0.97f, 0.97f, 0.99f, 1};
    background->strokeColor = Color{0.55f, 0.6f, 0.7f, 1};
    background->strokeWidth = 3;
    background->onTouch([](const TouchEvent&) { return true; });

    closeControl_ = d.newGroup(panel_.get());
    auto button = d.newRoundedRect(closeControl_.get(), frame.x + frame.w / 2,
                                   frame.y + frame.h - kCloseStrip / 2, 320, 96, 48);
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
