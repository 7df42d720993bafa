#pragma once

#include <functional>
#include <memory>
#include <string>

namespace engine {

class Alerts;

// Opens an address in the desktop's browser or store app. The default opener is SDL_OpenURL,
// which starts the desktop's opener directly, never through a shell.
using UrlOpener = std::function<bool(const std::string& url)>;
UrlOpener systemUrlOpener();

// The store address of a package identifier, or "" when the identifier is not one (letters,
// digits, '_' and '.', starting with a letter), so nothing else can reach the opener.
std::string storePageUrl(const std::string& packageId);

// The app store: its page of this app and its rating prompt.
class AppStore {
  public:
    virtual ~AppStore() = default;
    // False when the page could not be opened.
    virtual bool openStorePage() = 0;
    // Asks the player to rate the app; the store page opens if they agree.
    virtual void showRatingPrompt() = 0;
};

// On the desktop the rating prompt is one of the engine's alerts.
class DesktopAppStore : public AppStore {
  public:
    DesktopAppStore(Alerts& alerts, std::string packageId, UrlOpener opener = systemUrlOpener());
    bool openStorePage() override;
    void showRatingPrompt() override;

  private:
    Alerts& alerts_;
    std::string packageId_;
    UrlOpener opener_;
};

}  // namespace engine
