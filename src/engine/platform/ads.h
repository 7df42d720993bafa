#pragma once

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/core/connection.h"
#include "engine/platform/style.h"
#include "engine/time/timers.h"

namespace engine {

class App;
class Group;

// An event of the ad-mediation service. phase: "init", "loaded", "displayed",
// "playbackBegan", "clicked", "playbackEnded", "closed", "hidden", "failed". type: "banner",
// "interstitial", "rewardedVideo" (empty for "init"). data carries "finished" on a video's
// close.
struct AdEvent {
    std::string phase;
    std::string type;
    bool isError = false;
    std::string provider;
    std::string response;
    nlohmann::json data = nlohmann::json::object();
};

struct AdSettings {
    std::string appKey;
    std::vector<std::string> supportedAdTypes;
    bool bannerAnimation = true;
    bool testMode = false;
    bool smartBanners = true;
    bool hasUserConsent = false;
    std::vector<std::string> disabledNetworks;
};

// Ad mediation: banner, interstitial and rewarded video. Everything it has to say comes later
// through the event handler given at initialisation, on the main thread.
class AdProvider {
  public:
    using Handler = std::function<void(const AdEvent&)>;
    virtual ~AdProvider() = default;

    virtual void init(const AdSettings& settings, Handler handler) = 0;
    // adType "banner" (placement is the vertical alignment, "bottom"), "interstitial" or
    // "rewardedVideo" (placement is the placement name).
    virtual void show(const std::string& adType, const std::string& placement) = 0;
    virtual void hide(const std::string& adType) = 0;
    virtual bool canShow(const std::string& adType, const std::string& placement) const = 0;
    virtual bool isLoaded(const std::string& adType) const = 0;
};

enum class DesktopAdBehaviour {
    normal,      // ads load, show and close as they should
    fail,        // every show reports "failed"
    neverClose,  // full-screen ads are displayed, offer no close of their own and never report
                 // closing; after a while the player may leave them as from a hung ad on a phone
    notReady,    // nothing is ever loaded: canShow and isLoaded answer false
};
struct DesktopAdOptions {
    DesktopAdBehaviour behaviour = DesktopAdBehaviour::normal;
    double initMs = 300;                // until "init"
    double loadMs = 500;                // after init, until each type reports "loaded"
    double interstitialCloseMs = 3000;  // until the interstitial's close button shows
    double videoMs = 15000;             // the video's length
    double skipMs = 2000;               // until the video's skip button shows
    // never-close: how long after the close would have shown the player is offered a way out
    double hungEscapeMs = 4000;
    PlatformStyle style{};
};

// The desktop stand-in: draws the ads in the game on a layer above every scene. A banner strip
// along the bottom; an interstitial card whose close button appears after a few seconds; a
// rewarded "video" that counts down, offers a skip that forfeits the reward and a close once it
// has ended. It can be told to fail, to never close, or to have nothing ready, so every path of
// the code that uses it can be seen.
class DesktopAdProvider final : public AdProvider {
  public:
    using Behaviour = DesktopAdBehaviour;
    using Options = DesktopAdOptions;

    explicit DesktopAdProvider(App& app, Options options = {});
    ~DesktopAdProvider() override;

    void init(const AdSettings& settings, Handler handler) override;
    void show(const std::string& adType, const std::string& placement) override;
    void hide(const std::string& adType) override;
    bool canShow(const std::string& adType, const std::string& placement) const override;
    bool isLoaded(const std::string& adType) const override;

    // Takes effect at once; leaving notReady loads the ads as after initialisation.
    void setBehaviour(Behaviour behaviour);
    Behaviour behaviour() const { return options_.behaviour; }
    // Reads "normal", "fail", "never-close", "not-ready"; false for anything else.
    static bool parseBehaviour(const std::string& text, Behaviour& out);

    bool initialised() const { return initialised_; }
    const AdSettings& settings() const { return settings_; }
    // What is on screen (null when nothing): the banner strip and the full-screen ad. The
    // full-screen ad's buttons are named "adClose" and "adSkip".
    std::shared_ptr<Group> banner() const { return banner_; }
    std::shared_ptr<Group> fullScreen() const { return fullScreen_; }

  private:
    void emit(AdEvent event);
    void loadAll();
    void later(double ms, std::function<void()> fn);
    Group& layer();
    void showBanner();
    void showInterstitial(const std::string& placement);
    void showVideo(const std::string& placement);
    std::shared_ptr<Group> fullScreenFrame(const std::string& heading,
                                           const std::string& placement);
    // never-close: after afterMs, a way out of the hung full-screen ad.
    void offerEscape(double afterMs);
    void closeFullScreen(const std::string& type, bool finished);
    std::shared_ptr<Group> addButton(const std::string& name, const std::string& label, float x,
                                     float y, float w, std::function<void()> onTap);

    App& app_;
    Options options_;
    AdSettings settings_;
    Handler handler_;
    bool initialised_ = false;
    bool bannerLoaded_ = false, interstitialLoaded_ = false, videoLoaded_ = false;
    std::shared_ptr<Group> layer_;
    std::shared_ptr<Group> banner_;
    std::shared_ptr<Group> fullScreen_;
    std::string fullScreenType_;
    Connection keys_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace engine
