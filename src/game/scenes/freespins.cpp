#include "game/scenes/freespins.h"

#include <algorithm>
#include <string>

namespace game::scenes::freespins {

std::vector<DigitPlace> digitPlaces(int freeSpins) {
    const std::string digits = std::to_string(std::max(freeSpins, 0));
    std::vector<DigitPlace> places;
    const int count = static_cast<int>(digits.size());
    for (int i = 0; i < count; ++i) {
        places.push_back({digits[i] - '0', 320.0f - 190.0f * static_cast<float>(count - 1 - i)});
    }
    return places;
}

}  // namespace game::scenes::freespins
