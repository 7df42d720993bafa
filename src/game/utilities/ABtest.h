#pragma once

#include <string>
#include <string_view>

namespace engine {
class Random;
}

// `utilities/ABtest`: the A/B split of this installation and the house-ad menu text that goes
// with it. The split follows the device ID's last decimal digit (even "A", odd "B"), so it stays
// the same from launch to launch; an ID without digits keeps a fair coin's choice.
namespace game::abtest {

inline constexpr const char* kHouseAdTextA = "Download our latest app!\nGet 10,000 free credits";
inline constexpr const char* kHouseAdTextB =
    "Get 10,000 free credits!\nTap and install out latest app";

// The split for a device ID, given the coin's choice for an ID without digits.
std::string splitVersion(std::string_view deviceId, const std::string& coin);
const char* houseAdText(const std::string& version);

// Loads the module: draws the coin, then sets the globals `abSplitVersion` and
// `houseAdMenuString` for the device ID start-up found.
void load(std::string_view deviceId, engine::Random& random);

}  // namespace game::abtest
