#pragma once

#include <memory>
#include <string>

#include "engine/scenes/scene.h"

namespace engine {
class App;
class DisplayObject;
}  // namespace engine

namespace game::core {
struct Services;
}

// The rewarded-video offer (scene "scenes/adPopup"): double credits for 300 seconds or 20 free
// spins in return for a watched video. The machine shows it between spins; the reward comes
// later, through the ad wrapper's callback, and is paid once the machine is at rest.
namespace game::scenes::adpopup {

inline constexpr const char* kPicture = "images/new-adpopup.png";
inline constexpr const char* kRefusal = "images/nothanks.png";
inline constexpr float kPictureY = 600;
inline constexpr float kRefusalY = 960;
inline constexpr int64_t kAfterWatchedSeconds = 360;
inline constexpr int64_t kAfterRefusalSeconds = 600;
inline constexpr int kDoubleCreditsSeconds = 300;
inline constexpr int kFreeSpins = 20;

// One of the two offers, by its area of the picture (content coordinates, bounds excluded).
struct Offer {
    const char* item;  // the power-up item granted
    int value;
};
const Offer* offerAt(float x, float y);

// What the offer hands back to the machine. The reward comes when the video ends, after the
// overlay has gone; one that comes after the machine has gone is dropped.
class OfferRewards {
  public:
    virtual ~OfferRewards() = default;
    // Grants a power-up item once the machine is at rest.
    virtual void grant(const std::string& item, int value) = 0;
    // Ends with the machine's rewards.
    virtual std::weak_ptr<const void> lifetime() const = 0;
};

class AdPopupScene final : public engine::Scene {
  public:
    static constexpr const char* kName = "scenes/adPopup";
    explicit AdPopupScene(OfferRewards& rewards) : rewards_(rewards) {}

    void create(const engine::SceneParams& params) override;
    void show(engine::ScenePhase phase) override;

    const std::shared_ptr<engine::DisplayObject>& picture() const { return picture_; }
    const std::shared_ptr<engine::DisplayObject>& refusal() const { return refusal_; }

  private:
    void choose(const Offer& offer);
    void refuse();

    OfferRewards& rewards_;
    std::shared_ptr<engine::DisplayObject> picture_;
    std::shared_ptr<engine::DisplayObject> refusal_;
    bool closing_ = false;
};

// Registers the overlay with the machine; its rewards go through the machine's power-ups.
void install(engine::App& app, core::Services& services);

}  // namespace game::scenes::adpopup
