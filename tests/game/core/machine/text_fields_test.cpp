/*
 * Checks which text the machine screen shows and how its text fields are read from JSON. One half
 * fills a LiveState by hand and passes it to messageLine and liveText, which return an empty
 * optional when they have nothing to show. The other half gives readEntries a parsed file and an
 * app name, then looks at the entries kept and the failed flag. The halves share no state.
 */
#include <gtest/gtest.h>

#include "game/core/machine/text_fields.h"

namespace game::core::text_fields {
namespace {

// One spin into the run: spins is one above sessionStartSpins, which is what makes messageLine
// answer at all. The 20 paylines also feed the total bet below.
LiveState afterFirstSpin() {
    LiveState state;
    state.paylines = 20;
    state.sessionStartSpins = 40;
    state.spins = 41;
    return state;
}

TEST(MessageLine, KeepsItsDefaultUntilTheFirstSpinOfTheRun) {
    LiveState state = afterFirstSpin();
    // Equal counts mean no spin yet in this run, so even a win of 500 gives no message.
    state.spins = 40;
    state.amountWon = 500;
    EXPECT_FALSE(messageLine(state).has_value());
}

TEST(MessageLine, FirstRuleThatAppliesWins) {
    struct Case {
        double amountWon, freeSpinWinnings, freeSpins;
        bool spinning;
        const char* text;
        MessageStyle style;
    };
    // Three free spins show as 2 while the reels turn, since the one being played is counted off.
    // At rest a win of 75 beats the 4,000 from free spins as long as some remain; with none left,
    // the 12,345 total beats the 75.
    const Case cases[] = {
        {0, 0, 0, false, "no win spin again", MessageStyle::whiteToLavender},
        {0, 0, 0, true, "Playing 20 Paylines, Good Luck!", MessageStyle::whiteToLavender},
        {1250, 0, 0, false, "Spin pays : 1,250", MessageStyle::yellow},
        {0, 0, 3, true, "Free spins remaining: 2", MessageStyle::lightBlue},
        {0, 4000, 3, true, "Free spins remaining: 2", MessageStyle::lightBlue},
        {75, 4000, 3, false, "Spin pays : 75", MessageStyle::yellow},
        {75, 12345, 0, false, "Free Spin Winnings : 12,345", MessageStyle::yellow},
    };
    for (const auto& c : cases) {
        LiveState state = afterFirstSpin();
        state.amountWon = c.amountWon;
        state.freeSpinWinnings = c.freeSpinWinnings;
        state.freeSpins = c.freeSpins;
        state.reelsSpinning = c.spinning;
        auto message = messageLine(state);
        ASSERT_TRUE(message.has_value());
        EXPECT_EQ(message->text, c.text);
        EXPECT_EQ(message->style, c.style) << c.text;
    }
}

TEST(LiveFields, ShowTheirValues) {
    LiveState state = afterFirstSpin();
    state.credits = 1234567;
    state.betAmount = 25;
    state.amountWon = 40;
    EXPECT_EQ(liveText("creditsText", state), "1,234,567");
    EXPECT_EQ(liveText("betAmountText", state), "25");
    // 25 a line times 20 paylines.
    EXPECT_EQ(liveText("totalBetText", state), "500");
    EXPECT_EQ(liveText("amountWonText", state), "40");
    // Free spin winnings take the place of the spin's own 40.
    state.freeSpinWinnings = 900;
    EXPECT_EQ(liveText("amountWonText", state), "900");
    EXPECT_FALSE(liveText("creditsLabel", state).has_value());
    state.credits = -150;  // a bet charged past an empty balance
    EXPECT_EQ(liveText("creditsText", state), "-150");
}

TEST(TextFieldEntries, ReadSkipAndFail) {
    const Json file = Json::parse(R"([
        {"id": "machineDataText", "x": 360, "y": 735, "enabled": true,
         "defaultText": "Welcome to *APP_NAME! *APP_NAME", "font": "Bebas Neue", "size": 30,
         "color": [255, 510, 0], "align": "left"},
        {"id": "noX", "y": 10, "enabled": true, "defaultText": "a", "color": [255, 255, 255]},
        {"id": "off", "x": 1, "y": 10, "enabled": false, "defaultText": "a",
         "color": [255, 255, 255]},
        {"id": "creditsText", "x": 150, "y": 850, "enabled": true, "defaultText": "0",
         "color": [255, 255, 255], "align": "middle"},
        {"id": "broken", "x": 1, "y": 2, "enabled": true, "color": [255, 255, 255]},
        {"id": "afterBroken", "x": 1, "y": 2, "enabled": true, "defaultText": "b",
         "color": [255, 255, 255]}
    ])");
    Read read = readEntries(file, "Orvanti");
    // The entry without x and the disabled one are skipped and reading goes on, but the one
    // without defaultText ends it: afterBroken is not kept, though the two good entries before it
    // are.
    EXPECT_TRUE(read.failed);
    ASSERT_EQ(read.entries.size(), 2u);
    EXPECT_EQ(read.entries[0].defaultText, "Welcome to Orvanti! Orvanti");
    EXPECT_EQ(read.entries[0].align, Align::left);
    // A channel is 255 divided by the number in the file, so 510 gives 0.5.
    EXPECT_DOUBLE_EQ(read.entries[0].green, 0.5);
    EXPECT_DOUBLE_EQ(read.entries[0].blue, 1);  // 255 / 0 saturates
    EXPECT_EQ(read.entries[1].align, Align::center);

    EXPECT_TRUE(readEntries(Json("not a collection"), "x").failed);
    const Json keyed = Json::parse(
        R"({"a": {"id": "betAmountText", "x": 1, "y": 2, "enabled": true,
                  "defaultText": "0", "color": [255, 255, 255]}})");
    // An object works like an array: its values are the entries.
    Read fromObject = readEntries(keyed, "x");
    EXPECT_FALSE(fromObject.failed);
    EXPECT_EQ(fromObject.entries.size(), 1u);
}

}  // namespace
}  // namespace game::core::text_fields
