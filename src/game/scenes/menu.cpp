/*
 * Runs the sliding side menu and supplies the link through which it and the screens it opens reach
 * the game. installMenuScreens registers scene factories that share one link, and showMenu asks
 * that link to open the menu. MenuScene builds its shade and panel off screen, then slides the
 * panel in once shown. Taps arrive at activate by label, while drags go through onDrag to the Drag
 * arithmetic, which decides between closing and sliding back. The closing_ flag ties these paths
 * together: once set, further taps and drags are ignored.
 */
#include "game/scenes/menu.h"

#include <SDL.h>

#include <algorithm>

#include "engine/app/app.h"
#include "engine/display/display.h"
#include "engine/events/event_bus.h"
#include "engine/input/input.h"
#include "engine/scenes/scene_manager.h"
#include "game/app/globals.h"
#include "game/app/hooks.h"
#include "game/core/services.h"
#include "game/scenes/myprofile.h"
#include "game/scenes/payinfo.h"
#include "game/scenes/paylines.h"
#include "game/scenes/settings.h"
#include "game/ui/kit.h"
#include "game/utilities/developer_log.h"
#include "game/utilities/fit_image.h"
#include "game/utilities/records.h"
#include "game/utilities/save_policy.h"
#include "game/utilities/sounds.h"
#include "game/utilities/toast.h"

#ifndef ORVANTI_APP_VERSION
// Fallbacks for a build that defines neither macro; the menu then shows "0.1.0(1)".
#define ORVANTI_APP_VERSION "0.1.0"
#endif
#ifndef ORVANTI_BUILD_CODE
#define ORVANTI_BUILD_CODE "1"
#endif

namespace game::scenes {

// ---------------------------------------------------------------------------------------------
// The link to the game.

GameScreensLink::GameScreensLink(engine::App& app) {
    // The parameter hides the member of the same name, hence this->. The pointer is borrowed, so
    // the app has to outlive the link.
    this->app = &app;
    // The device table's id wins, and the plain global id stands in when that one is empty. This
    // and the fields below are copies taken at construction, so later changes to the globals do
    // not reach them, whereas the methods read the globals at each call.
    deviceId = globals().deviceTable.deviceID.empty() ? globals().deviceId
                                                      : globals().deviceTable.deviceID;
    appVersion = std::string(ORVANTI_APP_VERSION) + "(" + ORVANTI_BUILD_CODE + ")";
    privacyPolicyUrl = globals().settings.privacyPolicyUrl;
    debugUserName = globals().settings.debugUserName;
    levelPath = globals().machineName;
}

// Hands out the live record: an edit changes the globals' table at once, but saving it is a
// separate call to saveStore.
records::PlayerRecord& GameScreensLink::store() {
    return globals().storeTable;
}

void GameScreensLink::saveStore() {
    globals().saves.saveAt(SaveOccasion::playerChange);
}

const Json* GameScreensLink::machineData() {
    const auto& data = globals().machineData;
    // Points into the globals' own storage, so the pointer holds just as long as that value stays
    // in place.
    return data ? &*data : nullptr;
}

bool GameScreensLink::reelsSpinning() {
    return globals().hooks.machine().reelsSpinning();
}

bool GameScreensLink::show(const std::string& scene, bool fade, engine::SceneParams params) {
    // An unregistered name is answered with false here, before any overlay is asked for.
    if (!app->scenes().hasScene(scene)) return false;
    engine::SceneOptions options;
    options.isModal = true;
    // Without a fade the effect stays at the option's default; the 300 ms is set either way.
    if (fade) options.effect = engine::SceneEffect::fade;
    options.timeMs = 300;
    options.params = std::move(params);
    return app->scenes().showOverlay(scene, std::move(options));
}

void GameScreensLink::toast(const std::string& text, double durationMs) {
    // With no toast object in the globals the message is dropped silently.
    if (auto& toasts = globals().toast) toasts->show(text, durationMs);
}

void GameScreensLink::mute() {
    if (auto& sounds = globals().sounds) sounds->mute();
}

void GameScreensLink::unmute() {
    if (auto& sounds = globals().sounds) sounds->unMute();
}

bool GameScreensLink::openLeaderboards() {
    // Asked at the tap: the server client may be set up after the menu.
    ServerCalls& server = globals().hooks.server();
    if (!server.available()) return false;
    // The true returned below means the submission was asked for, not that the leaderboards have
    // opened.
    server.submitUsersData(true, true);
    return true;
}

bool GameScreensLink::openUrl(const std::string& url) {
    // The browser opens the page; no shell ever sees the address.
    return SDL_OpenURL(url.c_str()) == 0;
}

void GameScreensLink::dispatch(const std::string& event, const std::string& intent,
                               const Json& params) {
    // The bus takes plain json while the link's Json keeps its keys in insertion order, so the
    // value is converted by way of its text. That order is lost on the way, and a string that is
    // not valid UTF-8 makes dump throw.
    app->events().dispatch(event, intent, nlohmann::json::parse(params.dump()));
}

bool GameScreensLink::isDebug() {
    return globals().isDebug;
}

void GameScreensLink::enableDebug() {
    globals().isDebug = true;
}

void installMenuScreens(engine::App& app, std::shared_ptr<ScreensLink> link) {
    if (!link) link = std::make_shared<GameScreensLink>(app);
    // The screens are built anew at every showing; the registrations keep the link alive.
    auto& scenes = app.scenes();
    // Each scene holds a plain reference to the link, so the factories capture the shared pointer
    // by value; a capture by reference would dangle as soon as this function returns.
    scenes.registerScene(kMenuScene, [link] { return std::make_unique<MenuScene>(*link); });
    scenes.registerScene(kSettingsScene, [link] { return std::make_unique<SettingsScene>(*link); });
    scenes.registerScene(kPayInfoScene, [link] { return std::make_unique<PayInfoScene>(*link); });
    scenes.registerScene(kPaylinesScene, [link] { return std::make_unique<PaylinesScene>(*link); });
    scenes.registerScene(kProfileScene, [link] { return std::make_unique<ProfileScene>(*link); });
}

namespace {
// The machine's lock, overlays and thumbnail in place of the globals' ones.
class MachineScreensLink final : public GameScreensLink {
  public:
    // The base constructor fills in the ids, version and addresses. The machine and the overlays
    // are kept by reference and must outlive this link, which the scene registrations hold on to.
    MachineScreensLink(engine::App& app, core::Machine& machine, core::Overlays& overlays)
        : GameScreensLink(app), machine_(machine), overlays_(overlays) {}
    bool reelsSpinning() override { return machine_.locked(); }
    bool show(const std::string& scene, bool fade, engine::SceneParams params) override {
        // The overlays take the parameters before the fade flag, the reverse of this method's
        // order.
        return overlays_.show(scene, std::move(params), fade);
    }
    void updateThumbnail() override { machine_.updateEverything(); }

  private:
    core::Machine& machine_;
    core::Overlays& overlays_;
};
}  // namespace

void installMenu(engine::App& app, core::Services& services) {
    installMenuScreens(app,
                       std::make_shared<MachineScreensLink>(app, services.machine, services.overlays));
}

// A first check, before any scene is built. MenuScene::show checks again, because a spin can start
// between the request and the showing.
bool showMenu(ScreensLink& link) {
    if (link.reelsSpinning()) return false;
    return link.show(kMenuScene, false, {});
}

// ---------------------------------------------------------------------------------------------
// The panel's drag.

namespace menu_panel {

// A smaller x means the finger went left, which opens; an unchanged x counts as closing. From
// lastX 500 to 460 the move is -40, so a panel at 310 would land on 270 and is held at 292.
float Drag::move(float panelX, float fingerX) {
    direction = fingerX < lastX ? Direction::open : Direction::close;
    const float moved = fingerX - lastX;
    // The finger's x is remembered on every move, so a drag that turns back at the open
    // position moves the panel from where it stands rather than jumping.
    lastX = fingerX;
    if (panelX <= kOpenX && direction == Direction::open) return kOpenX;
    return std::max(kOpenX, panelX + moved);
}

// Closing needs both a last move to the right and a panel beyond 292 + 73 = 365. A panel at 400
// whose last move went left slides back open.
bool Drag::releaseCloses(float panelX) const {
    return direction == Direction::close && panelX > kOpenX + kOpenX / 4;
}

}  // namespace menu_panel

// ---------------------------------------------------------------------------------------------
// The menu.

namespace {

using namespace menu_panel;

constexpr double kSlideInMs = 450;
// The shade over the machine while the panel is out of sight: all but clear.
constexpr float kMinShade = 0.02f;
constexpr double kSlideOutMs = 200;
constexpr double kSlideBackMs = 225;
// Horizontal distance a touch must cover before it counts as a drag rather than a tap.
constexpr float kDragThreshold = 8;
const engine::Color kLabelGrey = engine::Color::hex(0xD9D3EA);
const engine::Color kRule = engine::Color{0.79f, 0.72f, 1.0f, 0.28f};
const engine::Color kGold = engine::Color::hex(0xF5B324);

// The label is both the text on screen and the key that activate compares, so a changed label must
// be changed there too.
struct Entry {
    const char* icon;
    const char* label;
};
constexpr Entry kEntries[] = {
    {"bonuses.png", "Power Ups"},      {"wifi.png", "View Leaderboards"},
    {"paylines.png", "View Paylines"}, {"settings.png", "Settings"},
    {"bug.png", "Debugger"},           {"close.png", "Close Menu"},
};

}  // namespace

void MenuScene::create(const engine::SceneParams&) {
    engine::Display& d = app().display();
    const float w = engine::kContentWidth, h = engine::kContentHeight;

    auto backdrop = d.newRect(&view(), w / 2, h / 2, w, h);
    backdrop->fill = engine::Color{0.02f, 0.01f, 0.08f, 1};
    // The machine darkens as the panel comes in (and lightens as it is dragged or slides
    // away), so the open menu reads as the one thing to use; the layer also catches taps
    // outside the panel.
    backdrop->alpha = kMinShade;
    // Held weakly so that the frame listener does not keep the shade alive; the listener does
    // nothing once the shade or the panel is gone.
    std::weak_ptr<engine::DisplayObject> weakBackdrop = backdrop;
    keep(app().addFrameListener([this, weakBackdrop](const engine::FrameEvent&) {
        auto shade = weakBackdrop.lock();
        if (!shade || !panel_) return;
        // How far the panel is in, from 0 at the right edge to 1 at kOpenX. With a content width
        // of 720, x = 506 gives 214 / 428 = 0.5, so the shade is halfway between kMinShade and
        // kDim. It is worked out from the panel's position on each frame, so slides and drags need
        // no shade code of their own.
        const float open = std::clamp(
            (engine::kContentWidth - panel_->x) / (engine::kContentWidth - kOpenX), 0.0f, 1.0f);
        shade->alpha = kMinShade + (kit::kDim - kMinShade) * open;
    }));
    backdrop->onTap([this](const engine::TapEvent&) {
        close();
        return true;
    });
    backdrop->onTouch([this](const engine::TouchEvent& e) { return onDrag(e); });
    dragSurface_ = backdrop;

    panel_ = d.newGroup(&view());
    panel_->x = w;  // just beyond the right edge
    auto background = d.newImage(panel_.get(), "images/menu/panel.png");
    background->setAnchor(0, 0);
    // The same handler as on the shade, so a drag may start on either.
    background->onTouch([this](const engine::TouchEvent& e) { return onDrag(e); });
    background->onTap([](const engine::TapEvent&) { return true; });  // inside: no close

    // The three builders add their objects to panel_, so the group must exist first; the objects
    // then move with it.
    buildTopBar();
    buildEntries();
    buildFooter();

    keep(kit::backKey(app(), [this] { close(); }));
}

void MenuScene::show(engine::ScenePhase phase) {
    // Called for more than one phase; the slide waits until the scene is fully shown.
    if (phase != engine::ScenePhase::did) return;
    // The menu does not open over spinning reels (a show that raced a spin start).
    if (link_.reelsSpinning()) {
        // No slide-out here, since the panel is still beyond the right edge.
        hideNow();
        return;
    }
    app().tweens().to(panel_, engine::TweenProps{.x = kOpenX},
                      {.timeMs = kSlideInMs, .easing = engine::Easing::outBounce});
}

void MenuScene::buildTopBar() {
    engine::Display& d = app().display();
    auto bar = d.newImage(panel_.get(), "images/menu/top-bar.png");
    bar->setAnchor(0, 0);
    bar->name = "menuTopBar";
    bar->onTap([this](const engine::TapEvent&) {
        // "profile" is not among the entry labels; it is a key that activate knows for this bar
        // alone.
        activate("profile");
        return true;
    });

    const records::PlayerRecord& store = link_.store();
    auto sheet = profile::avatarSheet(d);
    auto avatar = d.newImage(panel_.get(), sheet, profile::avatarFrame(*sheet, store.avatar));
    utility::fitImage(*avatar, 100, 100, false);
    avatar->setAnchor(0.5f, 0.5f);
    avatar->setPosition(18 + 55, kTopBarHeight / 2 - 3);
    auto ring = d.newCircle(panel_.get(), avatar->x, avatar->y, 54);
    // The circle is added after the avatar, so a filled one would cover it.
    ring->fill = engine::Paint::none();
    ring->setStrokeColor(kGold);
    ring->strokeWidth = 4;

    const float left = 145, room = kWidth - left - 18;
    auto name = d.newText(
        panel_.get(),
        {.text = profile::shownName(store.username), .font = kit::font(1), .fontSize = 22});
    name->setAnchor(0, 0.5f);
    name->setPosition(left, kTopBarHeight / 2 - 14);
    name->setFillColor({1, 1, 1, 1});
    name->embossed = true;
    name->setEmbossColor({0.05f, 0.02f, 0.2f, 0.8f}, {0.05f, 0.02f, 0.2f, 0.8f});
    // Shrinks a long name but does not enlarge a short one. The room is 432 - 145 - 18 = 269, so a
    // name 538 wide is drawn at half size, with its left edge in place thanks to the 0 anchor.
    if (name->width > room) name->setScale(room / name->width);
    auto hint =
        d.newText(panel_.get(), {.text = "Edit profile", .font = kit::font(1), .fontSize = 16});
    hint->setAnchor(0, 0.5f);
    hint->setPosition(left, kTopBarHeight / 2 + 18);
    hint->setFillColor(engine::Color::hex(0xFFF3B0));
}

void MenuScene::buildEntries() {
    engine::Display& d = app().display();
    // Read once per build: debug mode switched on later shows its entry the next time the menu is
    // opened.
    const bool debug = link_.isDebug();
    float top = kTopBarHeight;
    for (const Entry& entry : kEntries) {
        const std::string label = entry.label;
        // Skipped before top moves on, so the rows below close up without a gap.
        if (label == "Debugger" && !debug) continue;
        labels_.push_back(label);
        auto row =
            d.newRect(panel_.get(), kWidth / 2 + 6, top + kRowHeight / 2, kWidth - 12, kRowHeight);
        // Nearly clear: the row is there to take taps across its full width, not to be seen.
        row->fill = engine::Color{1, 1, 1, 0.001f};
        row->name = label;
        // The label is captured by value because the local string ends with this pass of the loop.
        row->onTap([this, label](const engine::TapEvent&) {
            activate(label);
            return true;
        });
        // One line just inside each edge. The first row has them at 131 and 229 and the next
        // starts at 231, so neighbouring rows are parted by a double line.
        for (const float y : {top + 1, top + kRowHeight - 1}) {
            auto rule = d.newRect(panel_.get(), kWidth / 2 + 6, y, kWidth - 40, 1.5f);
            rule->fill = kRule;
        }
        auto icon = d.newImage(panel_.get(), "images/menu-icons/" + std::string(entry.icon));
        utility::fitImage(*icon, 90, 90, false);
        icon->setPosition(24 + 45, top + kRowHeight / 2);
        auto text =
            d.newText(panel_.get(), {.text = label, .font = kit::font(1), .fontSize = 22});
        text->setAnchor(0, 0.5f);
        text->setPosition(132, top + kRowHeight / 2);
        text->setFillColor(kLabelGrey);
        top += kRowHeight;
    }
}

void MenuScene::buildFooter() {
    engine::Display& d = app().display();
    // The footer is stacked upwards from here: the device id, the version 26 above it and the
    // privacy link 58 above it.
    const float bottom = app().display().safeBottom() - 30;  // clear of a banner ad
    const float x = kWidth / 2 + 6;
    auto device = d.newText(panel_.get(), {.text = link_.deviceId,
                                           .font = kit::font(1),
                                           .fontSize = 16,
                                           .align = engine::TextAlign::center,
                                           .x = x,
                                           .y = bottom});
    device->setFillColor(engine::Color::hex(0x9C8FC8));
    if (device->width > kWidth - 30) device->setScale((kWidth - 30) / device->width);
    auto version = d.newText(panel_.get(), {.text = link_.appVersion,
                                            .font = kit::font(1),
                                            .fontSize = 16,
                                            .align = engine::TextAlign::center,
                                            .x = x,
                                            .y = bottom - 26});
    version->setFillColor(engine::Color::hex(0x9C8FC8));
    auto privacy = d.newText(panel_.get(), {.text = "Privacy Policy",
                                            .font = kit::font(1),
                                            .fontSize = 16,
                                            .align = engine::TextAlign::center,
                                            .x = x,
                                            .y = bottom - 58});
    privacy->setFillColor(engine::Color::hex(0x2EE6F0));
    privacy->name = "Privacy Policy";
    // Sized from the text's measured width, so the text has to be created first.
    auto underline = d.newRect(panel_.get(), x, privacy->y + 11, privacy->width, 1.5f);
    underline->fill = engine::Color::hex(0x2EE6F0);
    // A taller touch area than the small text.
    auto hit = d.newRect(panel_.get(), x, privacy->y, privacy->width + 40, 44);
    hit->fill = engine::Color{1, 1, 1, 0.001f};
    hit->name = "privacyLink";
    hit->onTap([this](const engine::TapEvent&) {
        activate("Privacy Policy");
        return true;
    });
}

// Carries out an entry, the top bar or the privacy link. A label it does not know does nothing,
// and a tap during the slide-out is dropped by the check below.
void MenuScene::activate(const std::string& label) {
    if (closing_) return;
    auto open = [this](const std::string& scene, bool fade, engine::SceneParams params = {}) {
        // The menu goes first: hideNow acts only while the menu is the current overlay, so it has
        // to run before another screen takes that place.
        hideNow();
        // Every screen of the menu is registered with the game; one that does not open is a
        // fault of the build, for the log rather than the player.
        if (!link_.show(scene, fade, std::move(params)))
            utility::print("menu: the screen did not open:", scene);
    };
    if (label == "Power Ups") {
        open("scenes/powerups", true);
    } else if (label == "View Leaderboards") {
        // Hidden before the server is asked, so the menu is gone whether the leaderboards are on
        // their way or the notice appears.
        hideNow();
        if (!link_.openLeaderboards())
            link_.toast("Leaderboards need the game server, which this version does not reach yet",
                        3000);
    } else if (label == "View Paylines") {
        open(kPayInfoScene, false);
    } else if (label == "Settings") {
        open(kSettingsScene, false);
    } else if (label == "Debugger") {
        engine::SceneParams params;
        params.set("levelPath", link_.levelPath);
        open("utilities/debugger", false, std::move(params));
    } else if (label == "Close Menu") {
        close();
    } else if (label == "profile") {
        open(kProfileScene, false);
    } else if (label == "Privacy Policy") {
        // This branch leaves the menu open and closing_ unset, so the player returns to a working
        // menu and can tap the link again.
        if (!link_.openUrl(link_.privacyPolicyUrl)) {
            utility::print("could not open the privacy policy page");
            link_.toast("The privacy policy page could not be opened", 2000);
        }
    }
}

void MenuScene::close() {
    if (closing_) return;
    // Set before the slide starts, so a second tap or back key cannot restart it.
    closing_ = true;
    // A slide-in or slide-back may still be running and would pull the panel the other way.
    app().tweens().cancelTarget(*panel_);
    app().tweens().to(panel_, engine::TweenProps{.x = engine::kContentWidth},
                      {.timeMs = kSlideOutMs, .onComplete = [this] { hideNow(); }});
}

// Does not test closing_, because close has already set it by the time its slide completes and
// calls this.
void MenuScene::hideNow() {
    closing_ = true;
    // Without the comparison, a late call could hide another screen that has since become the
    // overlay.
    if (app().scenes().overlay() == this) app().scenes().hideOverlay();
}

// Returning false leaves the touch unclaimed, so a tap can still come of it; true claims it for
// the drag.
bool MenuScene::onDrag(const engine::TouchEvent& event) {
    if (closing_) return false;
    switch (event.phase) {
        case engine::TouchPhase::began:
            drag_.begin(event.x);
            dragging_ = false;
            return false;  // a tap may still follow
        case engine::TouchPhase::moved:
            if (!dragging_) {
                // Measured from where the touch began, so several small moves add up. Vertical
                // movement does not count.
                if (std::abs(event.x - event.xStart) < kDragThreshold) return false;
                dragging_ = true;
                // Stops a slide still in progress, which would otherwise fight the finger for the
                // panel's x.
                app().tweens().cancelTarget(*panel_);
                // The drag owns the rest of the touch: no entry acts when it ends.
                if (event.target)
                    app().input().setFocus(event.target->shared_from_this(), event.id);
            }
            // Moves below the threshold did not update lastX, so the first real one makes up the
            // distance: a touch begun at 500 that passes 506 and reaches 510 shifts the panel by
            // 10, not 4.
            panel_->x = drag_.move(panel_->x, event.x);
            return true;
        case engine::TouchPhase::ended:
        // A cancelled touch is settled like a release, so the panel is not left standing partway.
        case engine::TouchPhase::cancelled:
            if (!dragging_) return false;
            dragging_ = false;
            if (drag_.releaseCloses(panel_->x)) {
                // Works from wherever the drag left the panel; the slide-out starts at its current
                // x.
                close();
            } else {
                app().tweens().to(panel_, engine::TweenProps{.x = kOpenX},
                                  {.timeMs = kSlideBackMs, .easing = engine::Easing::outSine});
            }
            return true;
    }
    return false;
}

}  // namespace game::scenes
