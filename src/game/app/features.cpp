#include "game/app/features.h"

namespace game {

std::vector<core::FeatureInstall> gameFeatures() {
    std::vector<core::FeatureInstall> features;
    return features;
}

}  // namespace game
