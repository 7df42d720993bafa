/*
 * Checks how a device id picks one of two sides: an even last digit gives A, an odd one gives B,
 * and an id without digits takes the coin's side. Loading stores the side and its menu ad text in
 * the shared globals, so that test resets them before and after.
 */
#include "game/utilities/ABtest.h"

#include <gtest/gtest.h>

#include "engine/core/random.h"
#include "game/app/globals.h"

namespace game {
namespace {

TEST(ABtest, TheDeviceIdsLastDigitDecidesElseTheCoin) {
    struct Case {
        const char* deviceId;
        const char* coin;
        const char* version;
    };
    // Where the id has a digit, the coin names the other side, so a result taken from the coin
    // would fail.
    const Case cases[] = {
        {"0f8fad5b-d9cb-469f-a165-70867728950e", "B", "A"},  // last digit 0, letters after it
        {"device-7", "A", "B"},
        {"12x3yz", "A", "B"},
        {"98", "B", "A"},
        {"no-digits-here", "A", "A"},
        {"no-digits-here", "B", "B"},
        {"", "B", "B"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(abtest::splitVersion(c.deviceId, c.coin), c.version) << c.deviceId;
}

TEST(ABtest, LoadingSetsTheSplitAndItsHouseAdText) {
    resetGlobals();
    engine::Random random(5);
    abtest::load("ab-4", random);
    EXPECT_EQ(globals().abSplitVersion, "A");
    EXPECT_EQ(globals().houseAdMenuString, "Download our latest app!\nGet 10,000 free credits");
    abtest::load("ab-3", random);
    EXPECT_EQ(globals().abSplitVersion, "B");
    EXPECT_EQ(globals().houseAdMenuString,
              "Get 10,000 free credits!\nTap and install out latest app");

    // Without digits both sides come up over a few coins.
    bool seen[2] = {false, false};
    for (int i = 0; i < 64; ++i) {
        // The comparison is the index: A marks slot 0, B slot 1.
        abtest::load("abc", random);
        seen[globals().abSplitVersion == "B"] = true;
    }
    EXPECT_TRUE(seen[0] && seen[1]);
    resetGlobals();
}

}  // namespace
}  // namespace game
