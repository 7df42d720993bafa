/*
 * Plays the part of an ad network on the desktop: it draws banners, interstitials and rewarded
 * videos into the display tree and reports their progress as events. init() starts the chain,
 * loadAll() follows, and show() tests the loaded flags before it picks a drawing method.
 * Full-screen ads share fullScreen_, fullScreenType_ and keys_, so one is up at a time;
 * closeFullScreen() clears them and schedules the next load. The behaviour in options_ is read
 * when a step runs, so setBehaviour() also affects steps already scheduled.
 */
#include "engine/platform/ads.h"

#include <cmath>

#include "engine/app/app.h"
#include "engine/display/display.h"
#include "engine/input/input.h"
#include "engine/platform/drawing.h"
#include "engine/time/tweens.h"

namespace engine {

namespace {

constexpr const char* kProvider = "desktop";
constexpr float kBannerHeight = 80;

}  // namespace

DesktopAdProvider::DesktopAdProvider(App& app, Options options)
    : app_(app), options_(std::move(options)) {}

// The key listener and the tap handlers in the layer capture this, so both are taken down here.
// Banner and full-screen ad are children of the layer and leave the display with it.
DesktopAdProvider::~DesktopAdProvider() {
    keys_.disconnect();
    if (layer_) layer_->removeSelf();
}

// Leaves out untouched when the text is unknown, so a caller can keep its previous setting on
// false.
bool DesktopAdProvider::parseBehaviour(const std::string& text, Behaviour& out) {
    if (text == "normal")
        out = Behaviour::normal;
    else if (text == "fail")
        out = Behaviour::fail;
    else if (text == "never-close")
        out = Behaviour::neverClose;
    else if (text == "not-ready")
        out = Behaviour::notReady;
    else
        return false;
    return true;
}

// Delayed work of the provider as a whole goes through here with alive_ as the timer's owner,
// since the callbacks capture this. Timers that concern a single full-screen ad name its frame as
// owner instead.
void DesktopAdProvider::later(double ms, std::function<void()> fn) {
    TimerOptions options;
    options.withOwner(alive_);
    app_.timers().after(ms, std::move(fn), options);
}

void DesktopAdProvider::emit(AdEvent event) {
    event.provider = kProvider;
    // Like a real plugin, events arrive later, never inside the call that caused them.
    later(0, [this, event = std::move(event)] {
        // The handler is looked up at delivery, not when the event was made, so an event still
        // waiting goes to whichever handler is set by then, and is dropped if there is none.
        if (handler_) handler_(event);
    });
}

Group& DesktopAdProvider::layer() {
    // The layer is made on first use and made again if something outside removed it from the
    // display.
    if (!layer_ || layer_->isRemoved()) {
        layer_ = app_.display().newGroup(nullptr);
        layer_->name = "ads";
    }
    // Repeated on every call, so that a new ad covers whatever the game has added to the display
    // since the last one.
    layer_->toFront();
    return *layer_;
}

void DesktopAdProvider::setBehaviour(Behaviour behaviour) {
    const bool wasNotReady = options_.behaviour == Behaviour::notReady;
    options_.behaviour = behaviour;
    // A load that comes due during notReady gives up without a retry, so leaving that state has to
    // start a new one. Before initialisation this is not needed, because init() calls loadAll()
    // itself.
    if (wasNotReady && behaviour != Behaviour::notReady && initialised_) loadAll();
}

void DesktopAdProvider::loadAll() {
    later(options_.loadMs, [this] {
        // Checked when the load comes due: switching to notReady while it is under way still stops
        // it, and no flag is set.
        if (options_.behaviour == Behaviour::notReady) return;
        bannerLoaded_ = interstitialLoaded_ = videoLoaded_ = true;
        for (const char* type : {"banner", "interstitial", "rewardedVideo"})
            emit({"loaded", type, false, {}, {}, nlohmann::json::object()});
    });
}

// Nothing counts as loaded until initMs and then loadMs have passed. The "init" event is issued
// before loadAll() is called, and each ad type then reports its own "loaded" event.
void DesktopAdProvider::init(const AdSettings& settings, Handler handler) {
    settings_ = settings;
    handler_ = std::move(handler);
    later(options_.initMs, [this] {
        initialised_ = true;
        emit({"init", "", false, {}, {}, nlohmann::json::object()});
        loadAll();
    });
}

bool DesktopAdProvider::isLoaded(const std::string& adType) const {
    // notReady hides the flags but does not clear them. An ad loaded before the switch is
    // available again as soon as the behaviour changes back.
    if (!initialised_ || options_.behaviour == Behaviour::notReady) return false;
    if (adType == "banner") return bannerLoaded_;
    if (adType == "interstitial") return interstitialLoaded_;
    if (adType == "rewardedVideo") return videoLoaded_;
    return false;
}

// The placement plays no part. A banner may appear while a full-screen ad is up, but a second
// full-screen ad may not. The fail behaviour is not considered here: canShow() can say true and
// show() still report "failed", as with a network that has no ad to give.
bool DesktopAdProvider::canShow(const std::string& adType, const std::string&) const {
    return isLoaded(adType) && (adType == "banner" || !fullScreen_);
}

void DesktopAdProvider::show(const std::string& adType, const std::string& placement) {
    const bool fullScreen = adType == "interstitial" || adType == "rewardedVideo";
    // An unknown ad type is ignored without any event.
    if (!fullScreen && adType != "banner") return;
    // Comes before the loaded test, so fail gives its own message whether or not an ad was loaded.
    if (options_.behaviour == Behaviour::fail) {
        emit({"failed", adType, true, {}, "No fill (desktop test ad told to fail)", {}});
        return;
    }
    if (!isLoaded(adType) || (fullScreen && fullScreen_)) {
        emit({"failed", adType, true, {}, "Ad not loaded", {}});
        return;
    }
    if (adType == "banner")
        showBanner();
    else if (adType == "interstitial")
        showInterstitial(placement);
    else
        showVideo(placement);
}

void DesktopAdProvider::hide(const std::string& adType) {
    // Only banners can be hidden by the game; full-screen ads end through their own buttons. The
    // loaded flag stays set, so the banner can be shown again without another load.
    if (adType != "banner" || !banner_) return;
    banner_->removeSelf();
    banner_.reset();
    app_.display().setBottomInset(0);
    emit({"hidden", "banner", false, {}, {}, {}});
}

void DesktopAdProvider::showBanner() {
    // Showing a banner that is already up does nothing and sends no second "displayed" event.
    if (banner_) return;
    Display& d = app_.display();
    banner_ = d.newGroup(&layer());
    banner_->name = "adBanner";
    banner_->setPosition(kContentWidth / 2, kContentHeight - kBannerHeight / 2);
    auto strip = d.newRect(banner_.get(), 0, 0, kContentWidth, kBannerHeight);
    strip->fill = LinearGradient{Color::hex(0x2EE6F0), Color::hex(0x2F6BFF), 0};
    auto edge = d.newRect(banner_.get(), 0, -kBannerHeight / 2 + 2, kContentWidth, 4);
    edge->setFillColor(Color::hex(0xFFF3B0));
    auto tag = d.newRoundedRect(banner_.get(), -kContentWidth / 2 + 50, 0, 64, 36, 8);
    tag->setFillColor(Color::hex(0xFFF3B0));
    const auto& s = options_.style;
    platform_drawing::text(d, *banner_, "AD", s.titleFont, 24, Color::hex(0x0B0630),
                           -kContentWidth / 2 + 50, 0);
    platform_drawing::text(d, *banner_, "Test banner  ·  desktop ad stand-in", s.bodyFont, 28,
                           Color::hex(0xFFFFFF), 30, 0);
    strip->onTap([this](const TapEvent&) {
        emit({"clicked", "banner", false, {}, {}, {}});
        return true;
    });
    // Banners slide up into place when animated.
    if (settings_.bannerAnimation) {
        // Starts one banner height lower. With a content height of 1280 the centre moves from 1320
        // to 1240, so the strip's top edge begins exactly at the bottom of the screen.
        banner_->y += kBannerHeight;
        app_.tweens().to(banner_, TweenProps{.y = kContentHeight - kBannerHeight / 2},
                         {.timeMs = 250, .easing = Easing::outQuad});
    }
    // Screens lift what would sit under the strip.
    d.setBottomInset(kBannerHeight);
    emit({"displayed", "banner", false, {}, {}, {}});
}

// Needs a full-screen ad to be up, since the button becomes a child of fullScreen_. The name
// matters: the back key finds the buttons by it.
std::shared_ptr<Group> DesktopAdProvider::addButton(const std::string& name,
                                                    const std::string& label, float x, float y,
                                                    float w, std::function<void()> onTap) {
    auto button =
        platform_drawing::button(app_.display(), *fullScreen_, label, x, y, w, 70, options_.style);
    button->name = name;
    button->onTap([onTap = std::move(onTap)](const TapEvent&) {
        onTap();
        return true;
    });
    return button;
}

// Sets fullScreen_ and the key listener, so it must run before addButton() or offerEscape(). The
// caller sets fullScreenType_, which closeFullScreen() compares later.
std::shared_ptr<Group> DesktopAdProvider::fullScreenFrame(const std::string& heading,
                                                          const std::string& placement) {
    Display& d = app_.display();
    fullScreen_ = d.newGroup(&layer());
    fullScreen_->modal = true;
    fullScreen_->name = "adFullScreen";
    auto back = d.newRect(fullScreen_.get(), kContentWidth / 2, kContentHeight / 2, kContentWidth,
                          kContentHeight);
    back->fill = LinearGradient{Color::hex(0x05021A), Color::hex(0x1E0F5C), 90};
    const auto& s = options_.style;
    auto sponsored = d.newRoundedRect(fullScreen_.get(), 100, 60, 150, 40, 10);
    sponsored->setFillColor(Color::hex(0xFFF3B0));
    platform_drawing::text(d, *fullScreen_, "SPONSORED", s.titleFont, 22, Color::hex(0x0B0630), 100,
                           60);
    platform_drawing::text(d, *fullScreen_, heading, s.titleFont, 54, s.title, kContentWidth / 2,
                           170);
    platform_drawing::text(d, *fullScreen_, "placement: " + placement, s.bodyFont, 24,
                           Color::hex(0xC9B8FF), kContentWidth / 2, 230);
    // Input never reaches the game while a full-screen ad is up; the back key acts on the ad.
    keys_ = app_.input().addKeyListener([this](const KeyEvent& event) {
        if (event.isBack && event.phase == KeyPhase::up && fullScreen_) {
            // The first button that is present and visible wins. While the close or skip button is
            // still hidden, the back key therefore does nothing, just as a tap would.
            for (const char* name : {"adClose", "adSkip", "adLeave"}) {
                auto button = fullScreen_->findByName(name);
                if (button && button->isVisible && button->tapHandler()) {
                    // Works on a copy of the handler, because running it removes the frame and
                    // with it the button that holds the original.
                    auto handler = button->tapHandler();
                    handler(TapEvent{});
                    break;
                }
            }
        }
        // Every key is consumed, including those that no button acts on.
        return true;
    });
    return fullScreen_;
}

void DesktopAdProvider::showInterstitial(const std::string& placement) {
    Display& d = app_.display();
    fullScreenType_ = "interstitial";
    auto frame = fullScreenFrame("Test interstitial", placement);
    const auto& s = options_.style;
    auto card = d.newGroup(frame.get());
    card->setPosition(kContentWidth / 2, 680);
    platform_drawing::panel(d, *card, 600, 760, s);
    // A poster: a sun over hills, so a screenshot reads as an advert at a glance.
    auto poster = d.newContainer(card.get(), 520, 420);
    poster->setAnchor(0.5f, 0.5f);
    poster->setPosition(0, -110);
    auto sky = d.newRect(poster.get(), 0, 0, 520, 420);
    sky->fill = LinearGradient{Color::hex(0xE23C9A), Color::hex(0xFFD86A), 90};
    auto sun = d.newCircle(poster.get(), 90, -60, 80);
    sun->fill = RadialGradient{Color::hex(0xFFFFFF), Color::hex(0xFFD86A)};
    for (int i = 0; i < 3; ++i) {
        // The centres lie at x = -180, 0 and 180. Flattened to 0.45, a radius of 150 leaves 67.5
        // units of height above the centre at y = 170, so the hilltops stand at about 102.
        auto hill = d.newCircle(poster.get(), -180.0f + 180.0f * static_cast<float>(i), 170, 150);
        hill->setScale(1.0f, 0.45f);
        hill->fill = LinearGradient{Color::hex(0x26D07C), Color::hex(0x0B6B3A), 90};
    }
    platform_drawing::text(d, *card, "Your product here", s.titleFont, 44, s.title, 0, 180);
    platform_drawing::text(d, *card, "A stand-in for the ad network on the desktop.", s.bodyFont,
                           26, s.body, 0, 250, 500);
    emit({"displayed", "interstitial", false, {}, {}, {}});
    // A hung ad gets no close button at all; the only way out is the card that offerEscape() adds,
    // hungEscapeMs after the close button would have appeared.
    if (options_.behaviour == Behaviour::neverClose) {
        offerEscape(options_.interstitialCloseMs + options_.hungEscapeMs);
        return;
    }
    auto close = addButton("adClose", "Close", kContentWidth / 2, 1140, 300,
                           [this] { closeFullScreen("interstitial", true); });
    // Created at once but hidden, so the timer below only has to reveal it. The timer holds a weak
    // reference, as the ad may be gone by then.
    close->isVisible = false;
    std::weak_ptr<Group> weakClose = close;
    later(options_.interstitialCloseMs, [weakClose] {
        if (auto c = weakClose.lock()) c->isVisible = true;
    });
}

void DesktopAdProvider::showVideo(const std::string& placement) {
    Display& d = app_.display();
    fullScreenType_ = "rewardedVideo";
    auto frame = fullScreenFrame("Rewarded video", placement);
    const auto& s = options_.style;
    // The "video": a screen with a light sweeping across it and a progress bar.
    auto screen = d.newContainer(frame.get(), 660, 420);
    screen->setAnchor(0.5f, 0.5f);
    screen->setPosition(kContentWidth / 2, 560);
    auto picture = d.newRect(screen.get(), 0, 0, 660, 420);
    picture->fill = LinearGradient{Color::hex(0x2F6BFF), Color::hex(0x0B0630), 90};
    // 140 wide and centred at -400, its right edge is at -330, the left edge of the 660-wide
    // screen. At 400 it has just left on the other side (tilt aside).
    auto sweep = d.newRect(screen.get(), -400, 0, 140, 420);
    sweep->fill = LinearGradient{Color::rgb(1, 1, 1, 0), Color::rgb(1, 1, 1, 0.35f), 0};
    sweep->rotation = 12;
    app_.tweens().to(sweep, TweenProps{.x = 400.0f},
                     {.timeMs = 1800, .easing = Easing::inOutSine, .iterations = 0});
    auto play = d.newCircle(screen.get(), 0, 0, 70);
    play->setFillColor(Color::rgb(0, 0, 0, 0.35f));
    play->setStrokeColor(Color::hex(0xFFFFFF));
    play->strokeWidth = 4;
    platform_drawing::text(d, *screen, "PLAY", s.titleFont, 34, Color::hex(0xFFFFFF), 6, 0);

    auto track = d.newRoundedRect(frame.get(), 50, 800, 620, 16, 8);
    track->setAnchor(0, 0.5f);
    track->setFillColor(Color::rgb(1, 1, 1, 0.2f));
    auto bar = d.newRoundedRect(frame.get(), 50, 800, 0, 16, 8);
    // Anchored at its left edge, so the bar grows to the right from x = 50 and ends at 670, level
    // with the track.
    bar->setAnchor(0, 0.5f);
    bar->fill = LinearGradient{Color::hex(0xFFF3B0), Color::hex(0xF5B324), 0};
    app_.tweens().to(bar, TweenProps{.width = 620.0f}, {.timeMs = options_.videoMs});

    // Rounded up to whole ticks: a videoMs of 4500 gives 5 seconds, so the reward comes at the
    // fifth tick although the bar is full at 4.5 s.
    const int seconds = static_cast<int>(std::ceil(options_.videoMs / 1000));
    auto countdown =
        platform_drawing::text(d, *frame, "Reward in " + std::to_string(seconds) + " s",
                               s.titleFont, 40, s.title, kContentWidth / 2, 880);
    countdown->name = "adCountdown";
    emit({"displayed", "rewardedVideo", false, {}, {}, {}});
    emit({"playbackBegan", "rewardedVideo", false, {}, {}, {}});

    std::shared_ptr<Group> skip;
    if (options_.behaviour == Behaviour::neverClose)
        offerEscape(options_.videoMs + options_.hungEscapeMs);
    if (options_.behaviour != Behaviour::neverClose) {
        skip = addButton("adSkip", "Skip  (no reward)", kContentWidth / 2, 1140, 380,
                         [this] { closeFullScreen("rewardedVideo", false); });
        skip->isVisible = false;
        std::weak_ptr<Group> weakSkip = skip;
        later(options_.skipMs, [weakSkip] {
            if (auto k = weakSkip.lock()) k->isVisible = true;
        });
    }
    std::weak_ptr<Text> weakCountdown = countdown;
    std::weak_ptr<Group> weakFrame = frame;
    // Stays empty for a hung ad, which has no skip button; lock() then gives null and the last
    // tick has nothing to remove.
    std::weak_ptr<Group> weakSkip = skip;
    auto ticks = std::make_shared<int>(seconds);
    TimerOptions owned;
    // The countdown belongs to this ad's frame. The callback holds only weak references, because a
    // strong one would keep the frame alive for as long as the timer keeps the callback.
    owned.withOwner(frame);
    app_.timers().every(
        1000, seconds,
        [this, weakCountdown, weakFrame, weakSkip, ticks](int) {
            // The count drops before it is shown: from 5 the label reads 4, 3, 2, 1, and the fifth
            // tick falls through to the reward.
            const int left = --*ticks;
            auto label = weakCountdown.lock();
            if (left > 0) {
                if (label) label->setText("Reward in " + std::to_string(left) + " s");
                return;
            }
            if (label) label->setText("Reward earned!");
            emit({"playbackEnded", "rewardedVideo", false, {}, {}, {}});
            // Skip goes before Close is added in the same place, so once the reward is earned the
            // ad can no longer end as unfinished.
            if (auto k = weakSkip.lock()) k->removeSelf();
            if (options_.behaviour == Behaviour::neverClose || !weakFrame.lock()) return;
            addButton("adClose", "Close", kContentWidth / 2, 1140, 300,
                      [this] { closeFullScreen("rewardedVideo", true); });
        },
        owned);
}

void DesktopAdProvider::offerEscape(double afterMs) {
    std::weak_ptr<Group> weakFrame = fullScreen_;
    TimerOptions owned;
    owned.withOwner(fullScreen_);
    app_.timers().after(
        afterMs,
        [this, weakFrame] {
            auto frame = weakFrame.lock();
            // Acts only if the ad that asked for the escape is still the one on screen.
            if (!frame || frame != fullScreen_) return;
            Display& d = app_.display();
            const auto& s = options_.style;
            auto card = d.newGroup(frame.get());
            card->setPosition(kContentWidth / 2, 1150);
            platform_drawing::panel(d, *card, 600, 190, s);
            platform_drawing::text(d, *card, "This ad is not responding", s.titleFont, 32, s.title,
                                   0, -48);
            // What a player does with a hung ad on a phone: leave the app and come back. The
            // ad never reports closing; the resume tells the game it is over.
            addButton("adLeave", "Back to the game", 0, 30, 420, [this] {
                // The ad is taken down and the keys released before suspend and resume are sent,
                // so code reacting to the resume no longer finds a full-screen ad in the way. No
                // "closed" event is sent.
                if (!fullScreen_) return;
                fullScreen_->removeSelf();
                fullScreen_.reset();
                keys_.disconnect();
                app_.input().system({SystemEventType::suspend});
                app_.input().system({SystemEventType::resume});
            })->setPosition(kContentWidth / 2, 1182);
        },
        owned);
}

void DesktopAdProvider::closeFullScreen(const std::string& type, bool finished) {
    // A second tap, or a call for the other ad type, ends here, so one ad reports "closed" at most
    // once.
    if (!fullScreen_ || fullScreenType_ != type) return;
    fullScreen_->removeSelf();
    fullScreen_.reset();
    keys_.disconnect();
    AdEvent closed{"closed", type, false, {}, {}, nlohmann::json::object()};
    // Tells the game whether to pay out: Close after the countdown passes true, Skip passes false.
    // Interstitials carry no such member.
    if (type == "rewardedVideo") closed.data["finished"] = finished;
    emit(closed);
    // The next one loads in the background.
    bool& loaded = type == "interstitial" ? interstitialLoaded_ : videoLoaded_;
    // The ad just shown is used up, so isLoaded() says false until the new load is done.
    loaded = false;
    // loaded refers to a member, not to a local, so the callback can still write to it after this
    // call has returned. type is copied for the same reason.
    later(options_.loadMs, [this, type, &loaded] {
        if (options_.behaviour == Behaviour::notReady) return;
        loaded = true;
        emit({"loaded", type, false, {}, {}, {}});
    });
}

}  // namespace engine
