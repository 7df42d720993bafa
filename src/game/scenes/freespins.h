#pragma once

#include <vector>

// The free-spins popup (scene "scenes/freespins"): the award in big digit images over the
// free-spins picture, shown for 2500 ms; its closing starts the series through the payout flow.
namespace game::scenes::freespins {

// One digit image of the award: its digit and the x of its centre.
struct DigitPlace {
    int digit = 0;
    float x = 0;
};
// The last digit stands at 320, each earlier one 190 further left.
std::vector<DigitPlace> digitPlaces(int freeSpins);

}  // namespace game::scenes::freespins
