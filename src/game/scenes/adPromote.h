#pragma once

#include <memory>
#include <string>

#include "engine/scenes/scene.h"

namespace engine {
class DisplayObject;
}

// The house-ad overlay (scene "scenes/adPromote"): an offer for another app of the maker, as
// a picture from the documents directory or as a text box. Accepting opens the store page;
// the reward comes from the house ads, not from this overlay, which hides at once.
namespace game::scenes::adpromote {

inline constexpr const char* kDefaultText =
    "Download our latest app and earn DOUBLE CREDITS for 1 full hour plus 10,000 FREE CREDITS?";
inline constexpr double kHideWhenBrokenMs = 10;

// The house ads behind the offer: an accepted offer opens the package's store page, and the
// reward follows from there.
class HouseAdOffers {
  public:
    virtual ~HouseAdOffers() = default;
    virtual void accept(const std::string& packageName) = 0;
};

class AdPromoteScene final : public engine::Scene {
  public:
    static constexpr const char* kName = "scenes/adPromote";
    explicit AdPromoteScene(HouseAdOffers& offers) : offers_(offers) {}

    void create(const engine::SceneParams& params) override;

    // `launchAppStore`: accepts the offer and hides the overlay.
    void launchAppStore();
    // Refuses the offer: the package is "closed".
    void close();

    const std::string& packageID() const { return packageID_; }
    bool pictureOffer() const { return static_cast<bool>(picture_); }
    const std::shared_ptr<engine::DisplayObject>& picture() const { return picture_; }
    const std::shared_ptr<engine::DisplayObject>& closeArea() const { return closeArea_; }
    const std::shared_ptr<engine::DisplayObject>& yesButton() const { return yes_; }
    const std::shared_ptr<engine::DisplayObject>& noButton() const { return no_; }

  private:
    void buildPicture(const std::string& filename);
    void buildText(const std::string& text);
    void hideSoon();

    HouseAdOffers& offers_;
    std::string packageID_;
    std::shared_ptr<engine::DisplayObject> picture_;
    std::shared_ptr<engine::DisplayObject> closeArea_;
    std::shared_ptr<engine::DisplayObject> yes_;
    std::shared_ptr<engine::DisplayObject> no_;
    bool done_ = false;
};

}  // namespace game::scenes::adpromote
