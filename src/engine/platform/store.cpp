/*
 * Turns a package identifier into a store page address and opens it through a replaceable opener.
 * The rating prompt is an alert whose answer leads to the same openStorePage call.
 */
#include "engine/platform/store.h"

#include <SDL.h>

#include <cctype>

#include "engine/core/log.h"
#include "engine/platform/alerts.h"

namespace engine {

UrlOpener systemUrlOpener() {
    return [](const std::string& url) {
        if (SDL_OpenURL(url.c_str()) == 0) return true;
        logLine(std::string("could not open the page: ") + SDL_GetError());
        return false;
    };
}

std::string storePageUrl(const std::string& packageId) {
    // The cast matters because the character tests are undefined for negative char values.
    // "com.example.game" passes, while "1game" and "com.a&b" both give an empty address.
    if (packageId.empty() || !std::isalpha(static_cast<unsigned char>(packageId.front())))
        return {};
    for (const char c : packageId) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '.') return {};
    }
    return "https://play.google.com/store/apps/details?id=" + packageId;
}

DesktopAppStore::DesktopAppStore(Alerts& alerts, std::string packageId, UrlOpener opener)
    : alerts_(alerts), packageId_(std::move(packageId)), opener_(std::move(opener)) {}

bool DesktopAppStore::openStorePage() {
    const std::string url = storePageUrl(packageId_);
    if (url.empty()) {
        logLine("store page: the package identifier is not usable");
        return false;
    }
    // An empty opener counts as a failure to open instead of throwing when called.
    return opener_ && opener_(url);
}

void DesktopAppStore::showRatingPrompt() {
    alerts_.show("Enjoying the game?", "Rate it in the store: it takes a second and helps a lot.",
                 {"Not now", "Rate"}, [this](const AlertAnswer& answer) {
                     // Answers count from 1, so 2 is "Rate". The callback holds a bare this, so
                     // the store must outlive an open alert.
                     if (answer.index == 2) openStorePage();
                 });
}

}  // namespace engine
