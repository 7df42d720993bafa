/*
 * Sends taps, keys and text through a headless app's input to a text field, then checks its text,
 * cursor and selection and whether the app still counts text entry as active. Input reaches the
 * field only while it has focus, so each test first focuses it by a tap or a direct call.
 * Positions count characters, not bytes, which is why several texts mix one-, two- and four-byte
 * characters.
 */
#include "engine/widgets/text_field.h"

#include <gtest/gtest.h>

#include "engine/app/app.h"
#include "engine/input/input.h"
#include "engine/testing/test_app.h"

namespace engine {
namespace {

// Built by hand in each test, so each can choose its starting text. The callbacks hold this, so an
// instance must stay where it was constructed.
struct FieldFixture {
    // Declared first and so destroyed last: the app outlives the field made in it.
    TestApp app;
    std::shared_ptr<TextField> field;
    std::vector<TextField::Edit> edits;
    int submitted = 0;

    explicit FieldFixture(const std::string& text = "Player") {
        field = TextField::create(
            app.app(), nullptr,
            {.x = 360,
             .y = 300,
             .width = 400,
             .height = 60,
             .text = text,
             .onEdit = [this](TextField&, const TextField::Edit& e) { edits.push_back(e); },
             .onSubmit = [this](TextField&) { ++submitted; }});
    }
    void type(const std::string& text) { app->input().text({text}); }
};

TEST(TextFieldWidget, TapFocusesWithEverythingSelectedAndTypingReplacesIt) {
    FieldFixture f;
    EXPECT_FALSE(f.field->isFocused());
    EXPECT_FALSE(f.app->input().textEntryActive());
    f.type("ignored");  // nobody listens before the focus
    EXPECT_EQ(f.field->text(), "Player");

    f.app.tapAt(360, 300);
    ASSERT_TRUE(f.field->isFocused());
    EXPECT_TRUE(f.app->input().textEntryActive());
    EXPECT_EQ(f.field->selectionStart(), 0u);
    // Six is the length of "Player", so the whole text is selected and the first letter typed
    // replaces it.
    EXPECT_EQ(f.field->selectionEnd(), 6u);
    f.type("J");
    f.type("\xC3\xB6");  // ö
    f.type("rg");
    EXPECT_EQ(f.field->text(), "J\xC3\xB6rg");
    ASSERT_EQ(f.edits.size(), 3u);
    EXPECT_EQ(f.edits[0].start, 0u);
    EXPECT_EQ(f.edits[0].before, "Player");
    // "J" and "ö" are two characters but three bytes, so a start of 2 shows that positions count
    // characters.
    EXPECT_EQ(f.edits[2].start, 2u);

    // Return submits and ends the entry.
    f.app.pressKey("return");
    EXPECT_EQ(f.submitted, 1);
    EXPECT_FALSE(f.field->isFocused());
    EXPECT_FALSE(f.app->input().textEntryActive());
}

TEST(TextFieldWidget, KeysEditByCharacterAndOnlyTheBackKeyPassesThrough) {
    FieldFixture f("a\xC3\xA9\xF0\x9F\x98\x80z");  // a é 😀 z
    f.field->focus();
    // Puts the cursor at the end: four characters, though eight bytes.
    f.field->setSelection(4, 4);
    struct Step {
        std::string key;
        bool shift;
        std::string text;
        size_t cursor;
    };
    // Each step works on the text and cursor left by the one before, so their order matters.
    const Step steps[] = {
        {"left", false, "a\xC3\xA9\xF0\x9F\x98\x80z", 3},
        {"backspace", false, "a\xC3\xA9z", 2},  // the emoji goes whole
        {"home", false, "a\xC3\xA9z", 0},
        {"backspace", false, "a\xC3\xA9z", 0},  // nothing before the start
        {"delete", false, "\xC3\xA9z", 0},
        {"end", true, "\xC3\xA9z", 2},  // selects both
        {"delete", false, "", 0},
        {"backspace", false, "", 0},
    };
    for (const Step& s : steps) {
        KeyEvent down{s.key, KeyPhase::down, false, s.shift};
        // True means the field took the key, even where it changed nothing, as with backspace at
        // the start.
        EXPECT_TRUE(f.app->input().key(down)) << s.key;
        f.app->input().key({s.key, KeyPhase::up, false, s.shift});
        EXPECT_EQ(f.field->text(), s.text) << s.key;
        EXPECT_EQ(f.field->cursor(), s.cursor) << s.key;
    }
    // Letters are the field's while it is focused; the back key is the screen's.
    EXPECT_TRUE(f.app->input().key({"s", KeyPhase::down}));
    EXPECT_FALSE(f.app->input().key({"back", KeyPhase::down, true}));
    // Without focus the same letter goes unclaimed again.
    f.field->blur();
    EXPECT_FALSE(f.app->input().key({"s", KeyPhase::down}));
}

TEST(TextFieldWidget, AnyLengthIsDrawnAsAWindowAroundTheCursor) {
    FieldFixture f;
    f.field->focus();
    // Focusing selected the old text, so it is replaced and exactly 10000 characters remain.
    f.type(std::string(10000, 'W'));
    EXPECT_EQ(f.field->text().size(), 10000u);
    EXPECT_LE(f.field->shownText().size(), 64u);
    f.app.frames(1);
    EXPECT_FALSE(f.app.capture().empty());
    // The cursor jumps from one end to the other, and the shown part must stay within its limit
    // there too.
    f.app.pressKey("home");
    EXPECT_EQ(f.field->cursor(), 0u);
    EXPECT_LE(f.field->shownText().size(), 64u);
    // Text that is not UTF-8 is stored as replacement characters, never as broken bytes.
    f.field->selectAll();
    // The byte FF never occurs in UTF-8; it becomes U+FFFD, which takes three bytes.
    f.type("ok\xFF");
    EXPECT_EQ(f.field->text(), "ok\xEF\xBF\xBD");
}

TEST(TextFieldWidget, RemovedWhileFocusedStopsListening) {
    FieldFixture f;
    f.field->focus();
    // The test still holds the field, so its text can be read. Focusing had selected everything,
    // so an "x" that got through would have replaced "Player".
    f.field->removeSelf();
    f.type("x");
    EXPECT_EQ(f.field->text(), "Player");
    f.field.reset();
    EXPECT_FALSE(f.app->input().textEntryActive());
}

}  // namespace
}  // namespace engine
