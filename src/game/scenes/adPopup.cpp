#include "game/scenes/adPopup.h"

#include "engine/app/app.h"
#include "engine/display/display.h"
#include "engine/events/event_bus.h"
#include "engine/input/input.h"
#include "engine/scenes/scene_manager.h"
#include "game/app/globals.h"
#include "game/core/features.h"
#include "game/core/services.h"
#include "game/ui/kit.h"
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

void AdPopupScene::create(const engine::SceneParams&) {
    engine::App& a = app();
    engine::Display& d = a.display();
    const float w = engine::kContentWidth;
    keep(a.input().addKeyListener([this](const engine::KeyEvent& event) {
        if (!event.isBack) return false;
        if (event.phase == engine::KeyPhase::up) refuse();
        return true;
    }));

    // The machine goes as quiet as under the other panels, so the offer is the one thing to read.
    kit::dimmer(d, &view());

    picture_ = d.newImage(&view(), kPicture, w / 2, kPictureY);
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
    // The overlay is gone before the video plays: the callback holds the rewards, not the scene.
    OfferRewards& rewards = rewards_;
    std::weak_ptr<const void> alive = rewards.lifetime();
    const std::string item = offer.item;
    const int value = offer.value;
    app().events().dispatch(
        adRequest("video", "show", "adPopup", [&rewards, alive, item, value](bool didFinishAd) {
            if (didFinishAd) {
                globals().storeTable.videoPopupTimer = now() + kAfterWatchedSeconds;
                if (alive.lock()) rewards.grant(item, value);
            } else {
                // Not finished: the offer comes back at the next spin's end.
                globals().storeTable.videoPopupTimer = 0;
            }
            savePlayer();
        }));
}

void AdPopupScene::refuse() {
    if (closing_) return;
    closing_ = true;
    globals().storeTable.videoPopupTimer = now() + kAfterRefusalSeconds;
    savePlayer();
    scenes().hideOverlay();
}

namespace {

// The offer's rewards, paid through the machine's power-ups for as long as its services live.
class VideoOffer final : public OfferRewards, public std::enable_shared_from_this<VideoOffer> {
  public:
    explicit VideoOffer(core::Services& services) : services_(services) {}

    void grant(const std::string& item, int value) override {
        std::weak_ptr<VideoOffer> weak = weak_from_this();
        services_.whenAtRest("video offer " + item, [weak, item, value] {
            if (auto live = weak.lock())
                live->services_.features.powerUps().runPowerupItem(item, core::FeatureJson(value));
        });
    }
    std::weak_ptr<const void> lifetime() const override { return weak_from_this(); }

  private:
    core::Services& services_;
};

}  // namespace

void install(engine::App& app, core::Services& services) {
    (void)app;
    auto offer = std::make_shared<VideoOffer>(services);
    std::weak_ptr<VideoOffer> weak = offer;
    // The machine's event hub keeps the offer; a reward that arrives after the machine has
    // gone is dropped.
    services.events.on<core::MachineAtRest>([offer](const core::MachineAtRest&) {}).release();
    services.overlays.add(AdPopupScene::kName, [weak]() -> std::unique_ptr<engine::Scene> {
        auto live = weak.lock();
        if (!live) return nullptr;
        return std::make_unique<AdPopupScene>(*live);
    });
}

}  // namespace game::scenes::adpopup
