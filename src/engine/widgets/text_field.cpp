/*
 * Edits one string through a cursor and an anchor counted in characters, and redraws it after each
 * change. While the field is focused, text events reach insert() and key presses reach
 * handleKey(). Each edit by the player ends in replaceSelection(), which swaps the selected bytes,
 * and then in changed(), which lays out and reports to onEdit. layout() picks the drawn window and
 * places label, caret and highlight, so code that moves cursor_ or anchor_ must call it
 * afterwards. Fields have to come from create(): focus() needs shared ownership, and the other
 * methods need the children that build() makes.
 */
#include "engine/widgets/text_field.h"

#include <SDL.h>

#include <algorithm>

#include "engine/app/app.h"
#include "engine/display/display.h"
#include "engine/input/input.h"
#include "engine/widgets/utf8.h"

namespace engine {

namespace {

// How many characters around the cursor are drawn: more than any box shows.
constexpr size_t kShownChars = 48;
constexpr float kPadding = 12;
// Time between two flips of the caret, so a full on-and-off cycle takes 1060 ms.
constexpr double kBlinkMs = 530;

// Control characters are kept in the text but drawn as spaces: a line break must not make
// a second line.
std::string printable(std::string text) {
    // Going byte by byte is enough because the bytes of a multi-byte UTF-8 character are all 0x80
    // or above. The cast matters where char is signed: without it those bytes would be negative
    // and turn into spaces. One byte replaces one byte, so character positions stay the same.
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
    return text;
}

}  // namespace

TextField::TextField(App& app, Options options)
    : app_(app), options_(std::move(options)), text_(options_.text) {}

TextField::~TextField() {
    // A field taken away while focused ends the platform's text entry too.
    if (focused_) SDL_StopTextInput();
}

std::shared_ptr<TextField> TextField::create(App& app, Group* parent, Options options) {
    auto made = std::make_shared<TextField>(app, std::move(options));
    app.display().adopt(parent, made);
    made->build();
    return made;
}

void TextField::build() {
    setPosition(options_.x, options_.y);
    Display& display = app_.display();
    const float w = options_.width, h = options_.height;
    box_ = display.newRoundedRect(this, 0, 0, w, h, std::min(h / 2, 16.0f));
    box_->fill = options_.background;
    box_->setStrokeColor(options_.border);
    box_->strokeWidth = 3;
    // The clip sits 4 units inside the left and right edges and 3 inside the top and bottom. A box
    // of 300 x 60 gets a clip of 292 x 54 whose top left corner is at (-146, -27), since the box
    // is centred on the field.
    clip_ = display.newContainer(this, w - 8, h - 6);
    clip_->setAnchor(0, 0);
    clip_->setPosition(-w / 2 + 4, -h / 2 + 3);
    // Anchored at the left middle like the label and the caret, so layout() can place all three by
    // their left edge on one centre line.
    highlight_ = display.newRect(clip_.get(), 0, 0, 0, options_.fontSize * 1.2f);
    highlight_->setAnchor(0, 0.5f);
    highlight_->fill = Color{0.18f, 0.42f, 1.0f, 0.35f};
    highlight_->isVisible = false;
    label_ = display.newText(clip_.get(),
                             {.text = "", .font = options_.font, .fontSize = options_.fontSize});
    label_->setAnchor(0, 0.5f);
    label_->setFillColor(options_.textColor);
    // Has to keep the same font and size as label_, or the caret and highlight would drift away
    // from the drawn letters.
    measure_ = display.newText(nullptr,
                               {.text = "", .font = options_.font, .fontSize = options_.fontSize});
    measure_->removeSelf();  // only measures
    caret_ = display.newRect(clip_.get(), 0, 0, 3, options_.fontSize * 1.1f);
    caret_->setAnchor(0, 0.5f);
    caret_->fill = options_.textColor;
    caret_->isVisible = false;

    box_->onTap([this](const TapEvent&) {
        focus();
        return true;
    });
    cursor_ = anchor_ = utf8::length(text_);
    layout();
}

void TextField::setText(const std::string& text) {
    text_ = text;
    cursor_ = anchor_ = utf8::length(text_);
    layout();
}

void TextField::focus() {
    // A tap on a field that already has the focus stops here, so its selection stays and onFocus
    // is not called again.
    if (focused_ || isRemoved()) return;
    focused_ = true;
    // The listeners hold the field weakly: it owns their connections, and a strong pointer inside
    // them would keep it alive for good.
    std::weak_ptr<TextField> weak = std::static_pointer_cast<TextField>(shared_from_this());
    textInput_ = app_.input().addTextListener([weak](const TextEvent& event) {
        if (auto self = weak.lock(); self && !self->isRemoved()) self->insert(event.text);
    });
    keys_ = app_.input().addKeyListener([weak](const KeyEvent& event) {
        auto self = weak.lock();
        if (!self || self->isRemoved() || event.isBack) return false;
        if (event.phase == KeyPhase::down) self->handleKey(event.keyName, event.ctrl, event.shift);
        return true;  // typing must not reach the game's own keys
    });
    blink_ = app_.timers().every(
        kBlinkMs, 0,
        [weak](int) {
            if (auto self = weak.lock(); self && self->focused_)
                self->caret_->isVisible = !self->caret_->isVisible;
        },
        TimerOptions{}.withOwner(weak.lock()));
    SDL_StartTextInput();  // shows the on-screen keyboard where there is one
    box_->setStrokeColor(options_.focusBorder);
    if (options_.selectAllOnFocus) selectAll();
    layout();
    if (options_.onFocus) options_.onFocus(*this, true);
}

void TextField::blur() {
    if (!focused_) return;
    focused_ = false;
    textInput_.disconnect();
    keys_.disconnect();
    blink_.cancel();
    SDL_StopTextInput();
    box_->setStrokeColor(options_.border);
    // Drops the selection and keeps the cursor where it was.
    anchor_ = cursor_;
    layout();
    // Called last, when the field is fully unfocused, so the callback may focus it again.
    if (options_.onFocus) options_.onFocus(*this, false);
}

void TextField::setSelection(size_t from, size_t to) {
    const size_t n = utf8::length(text_);
    // from may be larger than to: (5, 2) selects characters 2 to 4 with the cursor at the left
    // end. Positions past the end are cut to the length.
    anchor_ = std::min(from, n);
    cursor_ = std::min(to, n);
    layout();
}

void TextField::selectAll() {
    setSelection(0, utf8::length(text_));
}

void TextField::replaceSelection(const std::string& with, size_t editStart) {
    // Copies the old text before the replace below, since onEdit is given the text as it was.
    Edit edit{editStart, text_};
    // Positions are characters but std::string counts bytes. With "héllo" and characters 1 to 3
    // selected, the offsets are 1 and 4; putting in "a" gives "halo" and leaves the cursor at 1 +
    // 1 = 2.
    const size_t from = utf8::offset(text_, selectionStart());
    const size_t to = utf8::offset(text_, selectionEnd());
    text_.replace(from, to - from, with);
    cursor_ = anchor_ = selectionStart() + utf8::length(with);
    changed(edit);
}

void TextField::insert(const std::string& typed) {
    // Platform text arrives as UTF-8; anything else is shown as replacement characters.
    const std::string clean = utf8::repaired(typed);
    // Empty input is no edit: the selection stays and onEdit is not called.
    if (clean.empty()) return;
    replaceSelection(clean, selectionStart());
}

void TextField::backspace() {
    if (selectionStart() == selectionEnd()) {
        if (cursor_ == 0) return;
        // Selects the character before the cursor so that the shared replace removes it. In "abc"
        // with the cursor at 3 the anchor becomes 2, "c" goes, and the edit starts at 2.
        anchor_ = cursor_ - 1;
    }
    replaceSelection("", selectionStart());
}

void TextField::deleteForward() {
    if (selectionStart() == selectionEnd()) {
        if (cursor_ >= utf8::length(text_)) return;
        anchor_ = cursor_ + 1;
    }
    replaceSelection("", selectionStart());
}

void TextField::moveCursor(long by, bool extend) {
    const long n = static_cast<long>(utf8::length(text_));
    // Without extend, an arrow first collapses a selection to the edge it points at: with 2 to 5
    // selected, left lands on 2 and right on 5.
    if (!extend && selectionStart() != selectionEnd() && by != 0) {
        cursor_ = by < 0 ? selectionStart() : selectionEnd();
    } else {
        // The sum is taken as signed long, so a step left from 0 gives -1 and is clamped instead
        // of wrapping around.
        cursor_ = static_cast<size_t>(std::clamp(static_cast<long>(cursor_) + by, 0L, n));
    }
    if (!extend) anchor_ = cursor_;
    caret_->isVisible = focused_;
    layout();
}

void TextField::paste() {
    if (!SDL_HasClipboardText()) return;
    char* clip = SDL_GetClipboardText();
    if (!clip) return;
    // Copied before the free, because SDL hands over a buffer that the caller must release with
    // SDL_free.
    std::string pasted(clip);
    SDL_free(clip);
    // A single-line field: line breaks become spaces.
    std::replace(pasted.begin(), pasted.end(), '\n', ' ');
    // A "\r\n" pair therefore becomes two spaces.
    std::replace(pasted.begin(), pasted.end(), '\r', ' ');
    insert(pasted);
}

bool TextField::handleKey(const std::string& key, bool ctrl, bool shift) {
    // A letter without Ctrl matches no branch and returns false; it enters the text through the
    // text event instead.
    if (ctrl && key == "a") {
        selectAll();
    } else if (ctrl && (key == "c" || key == "x")) {
        const size_t from = utf8::offset(text_, selectionStart());
        const size_t to = utf8::offset(text_, selectionEnd());
        if (to > from) SDL_SetClipboardText(text_.substr(from, to - from).c_str());
        if (key == "x" && to > from) replaceSelection("", selectionStart());
    } else if (ctrl && key == "v") {
        paste();
    } else if (key == "backspace") {
        backspace();
    } else if (key == "delete") {
        deleteForward();
    } else if (key == "left") {
        moveCursor(-1, shift);
    } else if (key == "right") {
        moveCursor(1, shift);
    } else if (key == "home") {
        moveCursor(-static_cast<long>(cursor_), shift);
    } else if (key == "end") {
        moveCursor(static_cast<long>(utf8::length(text_) - cursor_), shift);
    } else if (key == "return" || key == "keypad enter") {
        // onSubmit runs while the field is still focused. If it calls blur() itself, the call
        // after it returns at once.
        if (options_.onSubmit) options_.onSubmit(*this);
        blur();
    } else {
        return false;
    }
    return true;
}

const std::string& TextField::shownText() const {
    return label_->text();
}

void TextField::changed(const Edit& edit) {
    caret_->isVisible = focused_;
    layout();
    if (options_.onEdit) options_.onEdit(*this, edit);
}

void TextField::layout() {
    const size_t n = utf8::length(text_);
    cursor_ = std::min(cursor_, n);
    anchor_ = std::min(anchor_, n);
    // Moves the window just enough to hold the cursor. With 100 characters and the cursor at 100,
    // firstShown_ becomes 52. If the text then shrinks to 60, only 8 would be left from there, so
    // the window slides back to 12 and shows 48 again. firstShown_ is at most n after this line,
    // so the subtraction below cannot wrap.
    if (cursor_ < firstShown_) firstShown_ = cursor_;
    if (cursor_ > firstShown_ + kShownChars) firstShown_ = cursor_ - kShownChars;
    // Show as much of the text before the cursor as the window holds.
    if (n - firstShown_ < kShownChars) firstShown_ = n > kShownChars ? n - kShownChars : 0;
    firstShown_ = std::min(firstShown_, cursor_);

    label_->setText(printable(utf8::slice(text_, firstShown_, kShownChars)));
    // Width of the first chars characters of the window, measured on the same printable text that
    // is drawn. It depends on firstShown_, which must be settled before.
    auto widthOf = [this](size_t chars) {
        if (chars == 0) return 0.0f;
        measure_->setText(printable(utf8::slice(text_, firstShown_, chars)));
        return measure_->width;
    };
    const float clipWidth = clip_->width;
    const float caretX = kPadding + widthOf(cursor_ - firstShown_);
    // Zero while the caret fits, otherwise negative to pull the text left. With a clip 292 wide
    // and the caret at 400 it is 292 - 12 - 400 = -120, which puts the caret at 280, one padding
    // from the right edge.
    const float shift = std::min(0.0f, clipWidth - kPadding - caretX);
    const float middle = clip_->height / 2;
    label_->setPosition(kPadding + shift, middle);
    caret_->setPosition(caretX + shift, middle);
    caret_->isVisible = caret_->isVisible && focused_;
    // Restarts the blink in its visible half after every move or edit, so the caret can be
    // followed while typing.
    if (focused_ && selectionStart() == selectionEnd()) caret_->isVisible = true;

    // Cuts the selection to the drawn window: with all of 100 characters selected and firstShown_
    // at 52, only 52 to 100 is highlighted.
    const size_t selFrom = std::max(selectionStart(), firstShown_);
    const size_t selTo = std::min(selectionEnd(), firstShown_ + kShownChars);
    highlight_->isVisible = focused_ && selTo > selFrom;
    if (highlight_->isVisible) {
        const float left = kPadding + widthOf(selFrom - firstShown_) + shift;
        const float right = kPadding + widthOf(selTo - firstShown_) + shift;
        highlight_->setPosition(left, middle);
        highlight_->width = right - left;
        if (!label_->text().empty() && label_->width > 0) caret_->isVisible = false;
    }
}

}  // namespace engine
