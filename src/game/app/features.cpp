#include "game/app/features.h"

#include "game/scenes/menu.h"

namespace game {

std::vector<core::FeatureInstall> gameFeatures() {
    std::vector<core::FeatureInstall> features;
    features.push_back(scenes::installMenu);
    return features;
}

}  // namespace game
