/*
 * Works the profile screen as a player does: the name field is tapped and edited, an avatar is
 * picked from its page, and the screen is left by the back key or the close button. Leaving is
 * what saves, so the tests compare the record in memory with the table read back from the file.
 * The rules for avatar values, name cuts and shown names are also checked directly, without an
 * app. The last test puts extreme values straight into the record and opens the profile and the
 * menu on them.
 */
#include <gtest/gtest.h>

#include "engine/display/sprite_sheet.h"
#include "engine/input/input.h"
#include "engine/widgets/text_field.h"
#include "game/scenes/myprofile.h"
#include "game/scenes/screens_fixture.h"
#include "game/utilities/loadsave.h"

namespace game::scenes::testing {
namespace {

using ProfileTest = ScreensTest;

// What the player does in the name field, and what the record holds once they leave.
TEST_F(ProfileTest, NameFieldEditsAndLimits) {
    const std::string debugName = "Gsyhdq73309";
    struct Case {
        const char* what;
        std::string before;
        // Runs once the field has focus with its whole text selected, so the first input replaces
        // the old name.
        std::function<void(engine::TextField&, engine::Input&)> edit;
        std::string stored;
        bool debug = false;
    };
    // Sends one input event per character, as typing does, where a paste is a single event. The
    // inner lambda keeps its own copy of the text because it runs long after this call.
    auto typeEach = [](const std::string& text) {
        return [text](engine::TextField&, engine::Input& input) {
            for (char c : text) input.text({std::string(1, c)});
        };
    };
    // The cut depends on where the edit lands, not only on the length. Typed letters pass position
    // 15 one by one, so the 16th is cut away. The paste replaces the selection from the start, so
    // all 30 characters stay. In the two-byte case a cut at 15 bytes would split the é, so it goes
    // whole and 14 letters remain.
    const Case cases[] = {
        {"typing past 15 keeps the first 15", "Player123456", typeEach("ABCDEFGHIJKLMNOPQRST"),
         "ABCDEFGHIJKLMNO"},
        {"a long paste over the selection stays whole", "Player123456",
         [](engine::TextField&, engine::Input& input) {
             input.text({"A Very Long Pasted Player Name"});
         },
         "A Very Long Pasted Player Name"},
        {"emptied: an empty name", "Player123456",
         [](engine::TextField& f, engine::Input&) { f.handleKey("backspace", false, false); }, ""},
        {"only spaces stay spaces", "Player123456", typeEach("   "), "   "},
        {"a two-byte character at the cut goes whole", "x",
         [](engine::TextField&, engine::Input& input) {
             input.text({"abcdefghijklmn"});
             input.text({"\xC3\xA9"});  // é: bytes 15 and 16
             input.text({"z"});         // position 16: cut to 15 bytes
         },
         "abcdefghijklmn"},
        {"untouched empty name is stored as No Name", "", [](engine::TextField&, engine::Input&) {},
         "No Name"},
        {"the debug name turns debug on and is not stored", "Starling", typeEach(debugName),
         "Starling", true},
    };
    // Each case runs the app from start to teardown, so the debug flag or a saved name cannot leak
    // into the next one.
    for (const Case& c : cases) {
        startScreens();
        store().username = c.before;
        ASSERT_TRUE(open(kProfileScene)) << c.what;
        auto* screen = overlay<ProfileScene>();
        engine::TextField& field = *screen->field();
        if (c.before.empty()) {
            EXPECT_EQ(field.text(), "No Name");
        }
        app().tap(field);  // focus: everything selected
        ASSERT_TRUE(field.isFocused()) << c.what;
        c.edit(field, app()->input());
        app().pressKey("back");  // leaving saves
        app().frames(2);
        EXPECT_FALSE(scenes().overlayShown()) << c.what;
        EXPECT_EQ(store().username, c.stored) << c.what;
        // Read back from the file, since a correct record in memory does not show that leaving has
        // saved it.
        EXPECT_EQ(loadsave::loadTable(records::kStoreFile)->at("username"), c.stored) << c.what;
        EXPECT_EQ(globals().isDebug, c.debug) << c.what;
        EXPECT_FALSE(app()->input().textEntryActive()) << c.what;
        // gtest calls TearDown again after the test body, so it has to bear a second call.
        TearDown();
    }
}

TEST_F(ProfileTest, ChosenAvatarIsSavedShownAndSurvivesARestart) {
    startScreens();
    ASSERT_TRUE(open(kProfileScene));
    auto* screen = overlay<ProfileScene>();
    // Page 4 holds avatars 36 to 47.
    for (int i = 0; i < 3; ++i) app().tap(*find("nextPage"));
    // Pages count from 1, so three taps lead to page 4. At 12 avatars a page its first is 3 x 12 =
    // 36, and 42 is among them.
    EXPECT_EQ(screen->page(), 4);
    app().tap(*findIn(*screen->grid(), "avatar42"));
    EXPECT_EQ(store().avatar, 42);  // at once, not yet saved
    // The close button saves and hides.
    app().tap(*find("closeButton"));
    app().frames(2);
    EXPECT_FALSE(scenes().overlayShown());

    // A new run reads the record from the file and shows the same avatar.
    const auto saved = loadsave::loadTable(records::kStoreFile);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->at("avatar"), 42);
    auto sheet = profile::avatarSheet(app()->display());
    const records::PlayerRecord read =
        records::readPlayer(*saved, 1'700'000'000, globals().random());
    // The expected frame is looked up by its name, "42", so the check does not depend on the order
    // of frames in the sheet.
    EXPECT_EQ(profile::avatarFrame(*sheet, read.avatar), *sheet->frameIndex("42"));
}

TEST(ProfileRules, AvatarValuesOfEveryKindFindAFrame) {
    struct Case {
        Json avatar;
        std::optional<int> number;
    };
    // Text must be digits only: "17" gives 17, while " 5" and "1e3" give nothing. A JSON number
    // must be whole and not negative, so 17.0 passes and 3.5 does not.
    const Case cases[] = {
        {"0", 0},
        {0, 0},
        {"17", 17},
        {17.0, 17},
        {"110", 110},
        {"abc", std::nullopt},
        {"1e3", std::nullopt},
        {-1, std::nullopt},
        {3.5, std::nullopt},
        {Json::array(), std::nullopt},
        {nullptr, std::nullopt},
        {"", std::nullopt},
        {" 5", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(profile::avatarNumber(c.avatar), c.number) << c.avatar.dump();

    // The same 16 letters are cut with 15 and left alone with 14, where nullopt means that the
    // text needs no change.
    EXPECT_EQ(profile::cutAfterEdit("abcdefghijklmnop", 15), "abcdefghijklmno");
    EXPECT_EQ(profile::cutAfterEdit("abcdefghijklmnop", 14), std::nullopt);  // position 15
    EXPECT_EQ(profile::shownName(""), "No Name");
    // Each control character becomes one space, so the two between a and b leave two spaces.
    EXPECT_EQ(profile::shownName("a\x01\tb"), "a  b");
    // The ellipsis comes on top of the limit: ten letters, then its three bytes.
    EXPECT_EQ(profile::shownName(std::string(10000, 'W'), 10), "WWWWWWWWWW\xE2\x80\xA6");
}

TEST_F(ProfileTest, BadAvatarsAndHugeNamesOpenEveryScreenAndFitTheirBoxes) {
    startScreens();
    store().avatar = "not a number";
    store().username = "\x01\x02" + std::string(10000, 'M') + "\n\x7F";
    ASSERT_TRUE(open(kProfileScene));
    // 2 control bytes, 10,000 letters and 2 more control bytes. Opening the screen is not an edit,
    // so the 15-byte cut does not apply.
    EXPECT_EQ(overlay<ProfileScene>()->field()->text().size(), 10004u);
    snapshot("profile-huge-name");
    app().pressKey("back");
    app().frames(2);
    EXPECT_EQ(store().username.size(), 10004u);  // nothing is filtered

    store().avatar = 5000;
    GameScreensLink link(app().app());
    ASSERT_TRUE(showMenu(link));
    app().advance(600);
    // The name in the menu's top bar stays inside the panel.
    for (const auto& child : scenes().overlay()->view().children())
        if (child->isGroup())
            for (const auto& part : static_cast<const engine::Group&>(*child).children())
                if (auto text = std::dynamic_pointer_cast<engine::Text>(part)) {
                    // Only texts directly inside a group of the view are measured. The right edge,
                    // x plus width, may reach 720 but not pass it.
                    const engine::RectF box = text->contentBounds();
                    EXPECT_LE(box.x + box.w, 720.0f) << text->text().substr(0, 20);
                }
}

}  // namespace
}  // namespace game::scenes::testing
