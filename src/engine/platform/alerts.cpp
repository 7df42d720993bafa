/*
 * Shows alerts one at a time as modal dialogs drawn on a layer of their own and reports how each
 * was left. A new alert joins a queue, and present() moves the front one into current_, builds its
 * dialog and connects its key listener. A button tap or the back key goes through answer(), which
 * clears the dialog by way of dismiss() and then calls the callback. dismiss() brings up the next
 * alert itself, so the queue drains without help from the caller.
 */
#include "engine/platform/alerts.h"

#include <algorithm>

#include "engine/app/app.h"
#include "engine/display/display.h"
#include "engine/input/input.h"
#include "engine/platform/drawing.h"
#include "engine/time/tweens.h"

namespace engine {

namespace {
constexpr float kPanelWidth = 600;
constexpr float kButtonHeight = 84;
}  // namespace

DrawnAlerts::DrawnAlerts(App& app, PlatformStyle style) : app_(app), style_(std::move(style)) {}

// The key listener captures this, so it is cut before the members go. Alerts still on screen or
// waiting are dropped without their callbacks being called.
DrawnAlerts::~DrawnAlerts() {
    keys_.disconnect();
    if (layer_) layer_->removeSelf();
}

// Made on first use, and made afresh if the old layer has been removed from the display, so
// callers should not keep the reference between alerts.
Group& DrawnAlerts::layer() {
    if (!layer_ || layer_->isRemoved()) {
        layer_ = app_.display().newGroup(nullptr);
        layer_->name = "alerts";
    }
    return *layer_;
}

std::shared_ptr<Group> DrawnAlerts::dialog() const {
    return current_ ? dialog_ : nullptr;
}

int DrawnAlerts::show(const std::string& title, const std::string& message,
                      const std::vector<std::string>& buttons, Callback onAnswer) {
    Pending alert{nextId_++, title, message, buttons, std::move(onAnswer)};
    if (alert.buttons.empty()) alert.buttons.push_back("OK");
    const int id = alert.id;
    queue_.push_back(std::move(alert));
    if (!current_) present();
    return id;
}

void DrawnAlerts::dismiss(int id) {
    // The order matters: present() does nothing while current_ is set, and it connects a new
    // listener to keys_, which a later disconnect would cut.
    if (current_ && current_->id == id) {
        current_.reset();
        if (dialog_) dialog_->removeSelf();
        dialog_.reset();
        keys_.disconnect();
        present();
        return;
    }
    std::erase_if(queue_, [id](const Pending& p) { return p.id == id; });
}

void DrawnAlerts::present() {
    if (current_ || queue_.empty()) return;
    current_ = std::make_unique<Pending>(std::move(queue_.front()));
    queue_.pop_front();

    Display& d = app_.display();
    Group& top = layer();
    top.toFront();
    dialog_ = d.newGroup(&top);
    dialog_->modal = true;
    dialog_->name = "alert";
    auto dim = d.newRect(dialog_.get(), kContentWidth / 2, kContentHeight / 2, kContentWidth,
                         kContentHeight);
    dim->setFillColor(Color::rgb(0, 0, 0, 0.55f));

    auto card = d.newGroup(dialog_.get());
    card->setPosition(kContentWidth / 2, kContentHeight / 2);
    const float inner = kPanelWidth - 80;
    // Lay the texts out first to know the panel's height.
    auto titleText = platform_drawing::text(d, *card, current_->title, style_.titleFont, 40,
                                            style_.title, 0, 0, inner);
    auto messageText = platform_drawing::text(d, *card, current_->message, style_.bodyFont, 28,
                                              style_.body, 0, 0, inner);
    const size_t count = current_->buttons.size();
    const bool sideBySide = count == 2;
    // Two buttons share one row; any other number is stacked with gaps of 18 and none after the
    // last. Three need 3 * 102 - 18 = 288.
    const float buttonsHeight =
        sideBySide ? kButtonHeight : static_cast<float>(count) * (kButtonHeight + 18) - 18;
    // The title sits in the panel's header strip (its shine, 15 to 65 below the top edge).
    const float height =
        16 + titleText->height + 34 + messageText->height + 40 + buttonsHeight + 46;
    // The panel goes below the texts: make it, then raise the texts above it.
    auto panelGroup = d.newGroup(card.get());
    platform_drawing::panel(d, *panelGroup, kPanelWidth, height, style_);
    panelGroup->toBack();
    float y = -height / 2 + 16 + titleText->height / 2;
    titleText->setPosition(0, y);
    y += titleText->height / 2 + 34 + messageText->height / 2;
    messageText->setPosition(0, y);
    // From here y is the centre of the first button row, not of the whole button block.
    y += messageText->height / 2 + 40 + kButtonHeight / 2;

    const int id = current_->id;
    for (size_t i = 0; i < count; ++i) {
        float bx = 0, by = y, bw = inner;
        if (sideBySide) {
            // With inner at 520 each button is 248 wide and centred at -136 or 136, which leaves a
            // gap of 24 and lines up with the text's edges.
            bw = (inner - 24) / 2;
            bx = (i == 0 ? -1.0f : 1.0f) * (bw / 2 + 12);
        } else {
            by = y + static_cast<float>(i) * (kButtonHeight + 18);
        }
        auto button = platform_drawing::button(d, *card, current_->buttons[i], bx, by, bw,
                                               kButtonHeight, style_);
        button->name = "alertButton" + std::to_string(i + 1);
        const int index = static_cast<int>(i) + 1;
        button->onTap([this, id, index](const TapEvent&) {
            answer(id, {index, false});
            return true;
        });
    }
    // A pop-in, as native dialogs do.
    card->setScale(0.85f);
    app_.tweens().to(card, TweenProps{}.scale(1.0f), {.timeMs = 180, .easing = Easing::outBack});

    keys_ = app_.input().addKeyListener([this, id](const KeyEvent& event) {
        // Acting on the release matters: if the press cancelled this alert, the release would
        // reach the next alert's listener and cancel that one too.
        if (event.isBack && event.phase == KeyPhase::up) answer(id, {0, true});
        return true;
    });
}

void DrawnAlerts::answer(int id, AlertAnswer result) {
    // An answer for an alert that is no longer current is ignored, which keeps the callback to one
    // call. The callback is moved out first because dismiss() destroys current_, and it runs last,
    // so an alert it shows queues behind the one already brought up.
    if (!current_ || current_->id != id) return;
    Callback callback = std::move(current_->onAnswer);
    dismiss(id);
    if (callback) callback(result);
}

}  // namespace engine
