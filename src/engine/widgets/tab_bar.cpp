/*
 * Lays out a row of equal tabs centred on the bar's own origin, each a rounded face with a text
 * label. A tap goes through tapTab(), which calls select() and then reports the index; calling
 * select() directly changes the tab silently. Colours are derived from selected_ in refresh(), so
 * it must run after each change.
 */
#include "engine/widgets/tab_bar.h"

#include "engine/app/app.h"
#include "engine/display/display.h"

namespace engine {

std::shared_ptr<TabBar> TabBar::create(App& app, Group* parent, Options options) {
    auto made = std::make_shared<TabBar>(std::move(options));
    app.display().adopt(parent, made);
    made->build(app);
    return made;
}

void TabBar::build(App& app) {
    setPosition(options_.x, options_.y);
    Display& display = app.display();
    const size_t n = options_.labels.size();
    // Without labels, n - 1 would wrap around and the width would be divided by zero.
    if (n == 0) return;
    const float gap = 6;
    // The gaps lie only between tabs: a width of 318 with 3 tabs gives (318 - 12) / 3 = 102, with
    // centres at -108, 0 and 108.
    const float tabWidth =
        (options_.width - gap * static_cast<float>(n - 1)) / static_cast<float>(n);
    float left = -options_.width / 2;
    for (size_t i = 0; i < n; ++i) {
        Tab tab;
        const float centre = left + tabWidth / 2;
        tab.face = display.newRoundedRect(this, centre, 0, tabWidth, options_.height,
                                          options_.height * 0.3f);
        tab.face->setStrokeColor(Color::hex(0x4A2500));
        tab.face->strokeWidth = 2;
        tab.label = display.newText(this, {.text = options_.labels[i],
                                           .font = options_.font,
                                           .fontSize = options_.fontSize,
                                           .align = TextAlign::center,
                                           .x = centre,
                                           .y = 0});
        // Long labels shrink to leave 6 units on each side; a 120 wide label in a 102 wide tab is
        // scaled by 0.75.
        if (tab.label->width > tabWidth - 12)
            tab.label->setScale((tabWidth - 12) / tab.label->width);
        tab.face->onTap([this, i](const TapEvent&) {
            tapTab(i);
            return true;
        });
        tabs_.push_back(tab);
        left += tabWidth + gap;
    }
    // A starting index out of range falls back to the first tab, and onSelect is not called for
    // the initial choice.
    selected_ = options_.selected < n ? options_.selected : 0;
    refresh();
}

void TabBar::select(size_t index) {
    if (index >= tabs_.size()) return;
    selected_ = index;
    refresh();
}

void TabBar::tapTab(size_t index) {
    // Tapping the tab that is already selected does nothing, so onSelect reports only real
    // changes.
    if (index >= tabs_.size() || index == selected_) return;
    select(index);
    if (options_.onSelect) options_.onSelect(index);
}

std::shared_ptr<RoundedRectangle> TabBar::tab(size_t index) const {
    return index < tabs_.size() ? tabs_[index].face : nullptr;
}

void TabBar::refresh() {
    for (size_t i = 0; i < tabs_.size(); ++i) {
        const bool on = i == selected_;
        tabs_[i].face->fill = on ? options_.selectedFill : options_.idleFill;
        tabs_[i].label->setFillColor(on ? options_.selectedText : options_.idleText);
    }
}

}  // namespace engine
