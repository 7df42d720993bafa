#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/core/connection.h"
#include "engine/display/group.h"
#include "engine/display/paint.h"
#include "engine/time/timers.h"

namespace engine {

class App;
class Container;
class Rectangle;
class RoundedRectangle;
class Text;

// A single-line text field on the platform's text entry. A tap focuses it: typed text
// (UTF-8) arrives through SDL's text input, which also shows the on-screen keyboard where the
// platform has one. While focused it takes every key but the back key: Backspace, Delete, the
// arrows, Home and End edit and move the cursor, Ctrl+A selects all, Ctrl+C / Ctrl+X / Ctrl+V
// copy, cut and paste through the clipboard, Return submits. Positions count characters.
// Only a window of the text around the cursor is drawn, so any length fits the box.
class TextField : public Group {
  public:
    // One edit as it happened: where it started (character index, 0-based) and the text
    // before it.
    struct Edit {
        size_t start = 0;
        std::string before;
    };

    struct Options {
        float x = 0, y = 0;  // centre of the box
        float width = 300, height = 60;
        std::string text{};
        std::string font{};
        float fontSize = 28;
        Color textColor = Color::hex(0x1A0E3A);
        Paint background = Color::hex(0xFFFFFF);
        Color border = Color::hex(0x4A2500);
        Color focusBorder = Color::hex(0xF5B324);
        bool selectAllOnFocus = true;
        // After every change of the text by the player (not by setText).
        std::function<void(TextField&, const Edit&)> onEdit{};
        // The Return key; the field loses the focus right after.
        std::function<void(TextField&)> onSubmit{};
        std::function<void(TextField&, bool focused)> onFocus{};
    };

    static std::shared_ptr<TextField> create(App& app, Group* parent, Options options);
    ~TextField() override;

    const std::string& text() const { return text_; }
    // Replaces the text; the cursor goes to the end. Calls no one.
    void setText(const std::string& text);

    void focus();
    void blur();
    bool isFocused() const { return focused_; }

    // Cursor and selection, in characters. The selection runs between the anchor and the
    // cursor; they are equal when nothing is selected.
    size_t cursor() const { return cursor_; }
    size_t selectionStart() const { return std::min(anchor_, cursor_); }
    size_t selectionEnd() const { return std::max(anchor_, cursor_); }
    void setSelection(size_t from, size_t to);
    void selectAll();

    // The edits the keys make, also for tests and for on-screen keys of a game's own.
    void insert(const std::string& typed);  // replaces the selection
    void backspace();
    void deleteForward();
    void moveCursor(long by, bool extend = false);
    void paste();
    bool handleKey(const std::string& keyName, bool ctrl, bool shift);

    // What is drawn: the visible part of the text.
    const std::string& shownText() const;

    TextField(App& app, Options options);

  private:
    void build();
    void changed(const Edit& edit);
    void layout();
    void replaceSelection(const std::string& with, size_t editStart);

    App& app_;
    Options options_;
    std::string text_;
    size_t cursor_ = 0, anchor_ = 0;
    size_t firstShown_ = 0;  // first character of the drawn window
    bool focused_ = false;

    std::shared_ptr<RoundedRectangle> box_;
    std::shared_ptr<Container> clip_;
    std::shared_ptr<Text> label_;
    std::shared_ptr<Text> measure_;
    std::shared_ptr<Rectangle> caret_;
    std::shared_ptr<Rectangle> highlight_;
    Connection textInput_, keys_;
    TimerHandle blink_;
};

}  // namespace engine
