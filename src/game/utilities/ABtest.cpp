#include "game/utilities/ABtest.h"

#include "engine/core/random.h"
#include "game/app/globals.h"

namespace game::abtest {

std::string splitVersion(std::string_view deviceId, const std::string& coin) {
    for (auto it = deviceId.rbegin(); it != deviceId.rend(); ++it)
        if (*it >= '0' && *it <= '9') return (*it - '0') % 2 == 0 ? "A" : "B";
    return coin;
}

const char* houseAdText(const std::string& version) {
    return version == "A" ? kHouseAdTextA : kHouseAdTextB;
}

void load(std::string_view deviceId, engine::Random& random) {
    // The coin is drawn even when the ID decides, so the generator's later draws do not depend
    // on the device ID.
    const std::string coin = random.random(1, 2) == 1 ? "A" : "B";
    Globals& g = globals();
    g.abSplitVersion = splitVersion(deviceId, coin);
    g.houseAdMenuString = houseAdText(g.abSplitVersion);
}

}  // namespace game::abtest
