#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/display/geometry.h"

namespace engine {

class App;
class Group;

// What a web view tells its owner.
struct WebViewEvent {
    enum class Type {
        urlRequest,  // about to load url; the listener's answer decides whether it loads
        loaded,      // url has loaded
        error,       // url could not be loaded (errorMessage says why)
    };
    Type type = Type::urlRequest;
    std::string url;
    std::string errorMessage;
};

// A web page shown in a frame above the game, with a hook before every URL it loads.
class WebView {
  public:
    // For urlRequest: true lets the URL load. Ignored for the other events.
    using Listener = std::function<bool(const WebViewEvent&)>;
    virtual ~WebView() = default;

    // Shows the page at url in frame (content units). The first URL goes through the
    // listener like every later one.
    virtual void show(const RectF& frame, const std::string& url, Listener listener) = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    // Opens a page in the system's browser instead.
    virtual bool openInBrowser(const std::string& url) = 0;
};

// The desktop has no web view a game can embed. This one opens the page in the browser and
// keeps a panel in the frame that says so, with a close control that stands for the page's own
// close link: tapping it asks the listener for closeUrl, as the page's link would.
class DesktopWebView final : public WebView {
  public:
    using Opener = std::function<bool(const std::string& url)>;
    // opener: how a URL reaches the browser; empty uses SDL_OpenURL (a direct exec of the
    // desktop's opener, no shell), except headless, where nothing is opened and the URL is
    // only logged.
    DesktopWebView(App& app, std::string closeUrl, Opener opener = {});
    ~DesktopWebView() override;

    void show(const RectF& frame, const std::string& url, Listener listener) override;
    void close() override;
    bool isOpen() const override { return panel_ != nullptr; }
    bool openInBrowser(const std::string& url) override;

    // The page asks for url (a link followed in it); false when it was not loaded.
    bool navigate(const std::string& url);
    // The page at url has loaded: the listener hears so.
    void pageLoaded(const std::string& url);
    // The panel, while open (tests tap its close control).
    std::shared_ptr<Group> panel() const { return panel_; }
    std::shared_ptr<Group> closeControl() const { return closeControl_; }

  private:
    void buildPanel(const RectF& frame, const std::string& url);

    App& app_;
    std::string closeUrl_;
    Opener opener_;
    Listener listener_;
    RectF frame_{};
    std::shared_ptr<Group> panel_;
    std::shared_ptr<Group> closeControl_;
};

}  // namespace engine
