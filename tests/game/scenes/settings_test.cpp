#include "game/scenes/settings.h"

#include <gtest/gtest.h>

#include "engine/audio/audio.h"
#include "engine/widgets/switch.h"
#include "game/core/turbo.h"
#include "game/scenes/screens_fixture.h"
#include "game/utilities/loadsave.h"

namespace game::scenes::testing {
namespace {

TEST(SettingsRows, MalformedRowsNeverBreakTheScreen) {
    const Json data = Json::parse(R"({"settings": [
        {"name": "sounds", "title": "Sound", "boolean": true},
        "not a row",
        {"name": 7, "title": ["x"], "boolean": "true"},
        {"name": "notifications", "title": "Gift reminders"}
    ]})");
    const auto rows = settings::readRows(&data);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_TRUE(rows[0].hasSwitch);
    EXPECT_EQ(rows[1].name, "");
    EXPECT_EQ(rows[1].title, "");
    EXPECT_FALSE(rows[1].hasSwitch);  // only the value true gives a switch
    EXPECT_FALSE(rows[2].hasSwitch);
    for (const char* text : {R"({"settings": 5})", R"({"settings": {}})", "[]", "{}"}) {
        const Json odd = Json::parse(text);
        EXPECT_TRUE(settings::readRows(&odd).empty()) << text;
    }
    EXPECT_TRUE(settings::readRows(nullptr).empty());
    // A switch starts off only when its stored value is false; other keys start on.
    records::PlayerRecord record;
    EXPECT_TRUE(settings::startsOn(record, "sounds"));
    record.soundeffects = false;
    EXPECT_FALSE(settings::startsOn(record, "sounds"));
    EXPECT_TRUE(settings::startsOn(record, "unknown"));
}

using SettingsTest = ScreensTest;

TEST_F(SettingsTest, EachSwitchRoundTripsThroughTheRecordAndSoundTakesEffectAtOnce) {
    startScreens();
    // A record without the three values reads them as on.
    Json stored = records::toJson(store());
    for (const char* field : {"soundeffects", "notifications", "specialeffects"})
        stored.erase(field);
    store() = records::readPlayer(stored, 1'700'000'000, globals().random());
    ASSERT_TRUE(open(kSettingsScene));
    auto* screen = overlay<SettingsScene>();
    ASSERT_NE(screen, nullptr);
    for (const char* key : {"sounds", "notifications", "specialeffects"}) {
        ASSERT_NE(screen->switchFor(key), nullptr) << key;
        EXPECT_TRUE(screen->switchFor(key)->isOn()) << key;
    }

    // Sound off: stored, saved, and the game is silent at once (the machine's sound button
    // shows it too).
    globals().sounds->playSound("reelspinning", {.loops = -1});
    app().tap(*screen->switchFor("sounds"));
    EXPECT_EQ(store().soundeffects, false);
    EXPECT_EQ(loadsave::loadTable(records::kStoreFile)->at("soundeffects"), false);
    EXPECT_EQ(app()->audio().masterVolume(), 0);
    EXPECT_EQ(soundButtonOnTop(), "soundButtonMute");

    app().tap(*screen->switchFor("specialeffects"));
    EXPECT_EQ(store().specialeffects, false);

    // The row's words are its switch's label: a tap on them flips it too.
    const engine::RectF row = screen->switchFor("notifications")->contentBounds();
    app().tapAt(150, row.y + row.h / 2);
    EXPECT_FALSE(screen->switchFor("notifications")->isOn());
    EXPECT_EQ(store().notifications, false);
    app().tapAt(150, row.y + row.h / 2);
    EXPECT_EQ(store().notifications, true);

    // Built again from the record: the two stay off.
    app().pressKey("back");
    app().frames(2);
    EXPECT_FALSE(scenes().overlayShown());
    ASSERT_TRUE(open(kSettingsScene));
    screen = overlay<SettingsScene>();
    EXPECT_FALSE(screen->switchFor("sounds")->isOn());
    EXPECT_FALSE(screen->switchFor("specialeffects")->isOn());
    EXPECT_TRUE(screen->switchFor("notifications")->isOn());

    // Sound on again: full volume.
    app().tap(*screen->switchFor("sounds"));
    EXPECT_EQ(store().soundeffects, true);
    EXPECT_EQ(app()->audio().masterVolume(), 1);
    EXPECT_EQ(soundButtonOnTop(), "soundButton");

    // Turbo starts off and is kept in the record with the rest.
    ASSERT_NE(screen->switchFor("turbo"), nullptr);
    EXPECT_FALSE(screen->switchFor("turbo")->isOn());
    app().tap(*screen->switchFor("turbo"));
    EXPECT_TRUE(core::turbo::on());
    EXPECT_EQ(loadsave::loadTable(records::kStoreFile)->at("turbo"), true);

    // The close button hides the screen.
    auto close = find("closeButton");
    ASSERT_NE(close, nullptr);
    app().tap(*close);
    app().frames(2);
    EXPECT_FALSE(scenes().overlayShown());
}

TEST_F(SettingsTest, ARowWithoutASwitchShowsItsTitleOnly) {
    core::testing::MachineOptions options;
    options.machineData = [](Json& data) {
        data["settings"] = Json::parse(R"([{"name": "about", "title": "Made under the stars"},
                                           {"name": "sounds", "title": "Sound", "boolean": true}])");
    };
    startScreens(options);
    ASSERT_TRUE(open(kSettingsScene));
    auto* screen = overlay<SettingsScene>();
    EXPECT_EQ(screen->switchFor("about"), nullptr);
    EXPECT_NE(screen->switchFor("sounds"), nullptr);
    EXPECT_TRUE(textsOnScreenContain("Made under the stars"));
}

}  // namespace
}  // namespace game::scenes::testing
