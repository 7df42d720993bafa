#pragma once

#include "game/core/feature_overlays.h"
#include "game/scenes/levelup.h"

// The screens of the gift and power-up features: the gift popup, the welcome overlay, the
// level-up and the power-ups shop, each built with what the feature hands it.
namespace game::scenes {

class FeatureScreens final : public core::FeatureOverlays, private levelup::LevelUpRecord {
  public:
    Built giftPopup(core::RoundHandIns& round) override;
    Built welcome(core::RoundHandIns& round) override;
    Built levelUp(core::RoundHandIns& round, core::BoostHandIn& boosts,
                  const core::MachineDefinition& machine) override;
    Built powerupsShop(core::PowerUps& boosts, const core::MachineDefinition& machine) override;

  private:
    // The level-up's save and silent upload of the player record.
    void savePlayer() override;
    void upload() override;
};

}  // namespace game::scenes
