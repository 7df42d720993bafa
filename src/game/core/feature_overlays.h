#pragma once

#include <memory>

namespace engine {
class Scene;
}

// The overlays the gift and power-up features open. The screens live above the core; the
// features name them and are handed a builder when they are installed, so the core never
// includes a screen and a feature without its screens does not compile.
namespace game::core {

class RoundHandIns;
class BoostHandIn;
class PowerUps;
struct MachineDefinition;

inline constexpr const char* kGiftPopupOverlay = "scenes/giftpopup";
inline constexpr const char* kWelcomeOverlay = "scenes/welcome";
inline constexpr const char* kLevelUpOverlay = "scenes/levelup";
inline constexpr const char* kPowerupsOverlay = "scenes/powerups";

// Builds each overlay with the collaborators it takes by reference; the feature registers what
// it builds under the overlay's name and opens it by that name.
class FeatureOverlays {
  public:
    using Built = std::unique_ptr<engine::Scene>;
    virtual ~FeatureOverlays() = default;

    // The gift popup and the welcome overlay hand what they pay to round.
    virtual Built giftPopup(RoundHandIns& round) = 0;
    virtual Built welcome(RoundHandIns& round) = 0;
    // The level-up pays into round, switches boosts on, and picks its reward by the machine's
    // bet ladder.
    virtual Built levelUp(RoundHandIns& round, BoostHandIn& boosts,
                          const MachineDefinition& machine) = 0;
    // The power-ups shop offers the machine's entries whose boosts are not running.
    virtual Built powerupsShop(PowerUps& boosts, const MachineDefinition& machine) = 0;
};

}  // namespace game::core
