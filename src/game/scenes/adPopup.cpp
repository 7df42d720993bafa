/*
 * Shows a picture with two video rewards and a refusal button, and turns the player's choice into
 * an ad request and a later grant. Touches on the picture go through offerAt() to choose(), while
 * the refusal button and the back key lead to refuse(). Both share closing_, so the first choice
 * wins. Each outcome sets videoPopupTimer and saves the player. install() registers the overlay
 * and supplies the grant, which waits until the machine is at rest.
 */
#include "game/scenes/adPopup.h"

#include "engine/app/app.h"
#include "engine/display/display.h"
#include "engine/events/event_bus.h"
#include "engine/input/input.h"
#include "engine/scenes/scene_manager.h"
#include "game/app/globals.h"
#include "game/core/features.h"
#include "game/core/services.h"
#include "game/utilities/adClass.h"
#include "game/utilities/developer_log.h"
#include "game/utilities/save_policy.h"

namespace game::scenes::adpopup {

namespace {

// The number's meaning depends on the item: seconds for the left offer, a count of spins for the
// right. offerAt() hands out pointers to these constants, which stay valid for the whole run.
constexpr Offer kLeft{"doubleCredits", kDoubleCreditsSeconds};
constexpr Offer kRight{"freeSpins", kFreeSpins};

// Wall-clock seconds, so a saved deadline can still be compared after a restart.
int64_t now() {
    return globals().wallClock().nowSeconds();
}

void savePlayer() {
    globals().saves.saveAt(SaveOccasion::playerChange);
}

}  // namespace

// Returns null outside both areas, including the gap between them: (100, 800) is the left offer,
// (291, 800) is neither.
const Offer* offerAt(float x, float y) {
    if (!(y > 780 && y < 870)) return nullptr;
    if (x > 61 && x < 291) return &kLeft;
    if (x > 435 && x < 666) return &kRight;
    return nullptr;
}

void AdPopupScene::create(const engine::SceneParams& params) {
    engine::App& a = app();
    engine::Display& d = a.display();
    const float w = engine::kContentWidth, h = engine::kContentHeight;
    if (const auto* done = params.object<std::function<void()>>("onComplete")) onComplete_ = *done;

    // Both phases of the back key are claimed but the refusal waits for the release, so one press
    // acts once. Other keys pass through.
    keep(a.input().addKeyListener([this](const engine::KeyEvent& event) {
        if (!event.isBack) return false;
        if (event.phase == engine::KeyPhase::up) refuse();
        return true;
    }));

    auto dark = d.newRect(&view(), w / 2, h / 2, w, h);
    dark->setFillColor(engine::Color::rgb(0, 0, 0, 1));
    dark->alpha = 0.4f;
    dark->onTouch([](const engine::TouchEvent&) { return true; });

    picture_ = d.newImage(&view(), kPicture, w / 2, kPictureY);
    // The offer is taken where the finger lifts, so sliding off an area before release cancels it.
    picture_->onTouch([this](const engine::TouchEvent& event) {
        if (event.phase == engine::TouchPhase::ended)
            if (const Offer* offer = offerAt(event.x, event.y)) choose(*offer);
        return true;
    });
    refusal_ = d.newImage(&view(), kRefusal, w / 2, kRefusalY);
    refusal_->onTap([this](const engine::TapEvent&) {
        refuse();
        return true;
    });
}

void AdPopupScene::show(engine::ScenePhase phase) {
    if (phase == engine::ScenePhase::did) utility::printDebug("adpopup");
}

void AdPopupScene::choose(const Offer& offer) {
    if (closing_) return;
    closing_ = true;
    scenes().hideOverlay();
    // The overlay is gone before the video plays: the callback holds copies, not the scene.
    auto grant = link_.grant;
    auto done = onComplete_;
    const std::string item = offer.item;
    const int value = offer.value;
    app().events().dispatch(
        adRequest("video", "show", "adPopup", [grant, done, item, value](bool didFinishAd) {
            // A finished video at time 1000 sets the timer to 1360; a refusal at the same time
            // would set it to 1600.
            if (didFinishAd) {
                globals().storeTable.videoPopupTimer = now() + kAfterWatchedSeconds;
                if (grant) grant(item, value);
                if (done) done();
            } else {
                // Not finished: the offer comes back at the next spin's end.
                globals().storeTable.videoPopupTimer = 0;
            }
            savePlayer();
        }));
}

// The timer is set before the save so that the saved record includes it.
void AdPopupScene::refuse() {
    if (closing_) return;
    closing_ = true;
    globals().storeTable.videoPopupTimer = now() + kAfterRefusalSeconds;
    savePlayer();
    scenes().hideOverlay();
    if (onComplete_) onComplete_();
}

namespace {

// Ties the offer's rewards to the machine for as long as its services live.
struct VideoOffer {
    explicit VideoOffer(core::Services& s) : services(s) {}
    core::Services& services;
};

}  // namespace

void install(engine::App& app, core::Services& services) {
    (void)app;
    // After this function returns, the copy held by the empty event handler keeps the offer alive.
    // The other lambdas hold weak pointers so they don't prolong its life, because VideoOffer
    // refers to services it does not own.
    auto offer = std::make_shared<VideoOffer>(services);
    std::weak_ptr<VideoOffer> weak = offer;
    // The machine's event hub keeps the offer; a reward that arrives after the machine has
    // gone is dropped.
    services.events.on<core::MachineAtRest>([offer](const core::MachineAtRest&) {}).release();
    services.overlays.add(AdPopupScene::kName, [weak] {
        AdPopupLink link;
        link.grant = [weak](const std::string& item, int value) {
            auto o = weak.lock();
            if (!o) return;
            // The grant may wait in the queue, so the offer is looked up again when it runs.
            // Capturing `o` here would keep the offer alive past the machine.
            o->services.whenAtRest("video offer " + item, [weak, item, value] {
                if (auto live = weak.lock())
                    live->services.features.powerUps().runPowerupItem(item,
                                                                      core::FeatureJson(value));
            });
        };
        return std::make_unique<AdPopupScene>(std::move(link));
    });
}

}  // namespace game::scenes::adpopup
