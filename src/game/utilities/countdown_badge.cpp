/*
 * Builds a one-line badge (headline, subline and clock in an outlined box) and keeps its clock
 * running. The texts are made first because the box width is summed from their measured widths.
 * From then on a repeating timer compares the end time with the wall clock and touches only the
 * clock text, so the layout stays as it was built. When no time is left, the same timer callback
 * takes the badge down.
 */
#include "game/utilities/countdown_badge.h"

#include <cmath>

#include "engine/app/app.h"
#include "engine/display/display.h"
#include "engine/time/timers.h"
#include "game/app/globals.h"
#include "game/utilities/number_format.h"

namespace game::utility {

namespace {

constexpr engine::Color kGold = engine::Color::rgb(1.0f, 0.84f, 0.25f);
constexpr engine::Color kBoxTop = engine::Color::rgb(0.12f, 0.06f, 0.36f, 0.94f);
constexpr engine::Color kBoxBottom = engine::Color::rgb(0.04f, 0.02f, 0.19f, 0.94f);
constexpr float kRadius = 15, kPad = 10, kGap = 6;
// One line high, so a row of badges fits between the top bar and the machine's title.
constexpr float kBoxHeight = 34;

// The fonts of the game: 1 rounded (labels), 2 condensed (numbers), 3 display (headlines).
std::string gameFont(size_t oneBased) {
    const auto& fonts = globals().fonts;
    // An index outside the list gives an empty font name; 0 is refused before the subtraction
    // could wrap around.
    return oneBased >= 1 && oneBased <= fonts.size() ? fonts[oneBased - 1] : std::string();
}

std::shared_ptr<engine::Text> goldText(engine::Display& display, engine::Group* parent,
                                       const std::string& text, const std::string& font,
                                       float size) {
    engine::TextOptions options;
    options.text = text;
    options.font = font;
    options.fontSize = size;
    auto label = display.newText(parent, options);
    label->setFillColor(kGold);
    label->embossed = true;  // a dark rim keeps it crisp over the stars
    label->setEmbossColor({0.29f, 0.15f, 0, 0.9f}, {0.29f, 0.15f, 0, 0.9f});
    return label;
}

// Gold fading from a light top to a deep bottom. Text has one fill colour, so the fade is made
// of horizontal bands, each a clipped copy of the text in its own shade.
constexpr engine::Color kGoldTop = engine::Color::rgb(1.0f, 0.95f, 0.62f);
constexpr engine::Color kGoldBottom = engine::Color::rgb(0.8f, 0.55f, 0.1f);
constexpr int kGradientBands = 6;

struct GradientLabel {
    std::shared_ptr<engine::Group> group;
    float width = 0, height = 0;
};

// Measures the text with a temporary label, then stacks the clipped copies in a group centred on
// 0/0. The returned width and height are those of the text alone, without the margin of 4 that the
// bands get.
GradientLabel goldGradientText(engine::Display& display, engine::Group* parent,
                               const std::string& text, const std::string& font, float size) {
    engine::TextOptions options;
    options.text = text;
    options.font = font;
    options.fontSize = size;
    GradientLabel label;
    label.group = display.newGroup(parent);
    auto probe = display.newText(label.group.get(), options);
    label.width = probe->width;
    label.height = probe->height;
    probe->removeSelf();
    const float w = label.width + 4, h = label.height + 4;
    for (int i = 0; i < kGradientBands; ++i) {
        // Bands start at the top edge and step down by h / 6: for h = 36 they begin at -18, -12,
        // -6, 0, 6 and 12.
        const float bandTop = -h / 2 + h * static_cast<float>(i) / kGradientBands;
        // The extra 1 of height makes neighbouring bands overlap, so rounding leaves no gap
        // between them.
        auto band = display.newContainer(label.group.get(), w, h / kGradientBands + 1);
        band->setAnchor(0, 0);
        band->setPosition(-w / 2, bandTop);
        auto copy = display.newText(band.get(), options);
        // Cancels the band's own position, so all the copies coincide and read as one text. For h
        // = 36 the second band sits at -12 and its copy at 18 - (-12 + 18) = 12.
        copy->setPosition(w / 2, h / 2 - (bandTop + h / 2));
        copy->setFillColor(engine::Color::mix(kGoldTop, kGoldBottom,
                                              (static_cast<float>(i) + 0.5f) / kGradientBands));
    }
    return label;
}

// Zero or less means the end has passed. Without an endTime the end counts as epoch 0, so such a
// badge goes at its first tick.
int64_t secondsLeft(const std::function<int64_t()>& endTime) {
    return (endTime ? endTime() : 0) - globals().wallClock().nowSeconds();
}

}  // namespace

std::shared_ptr<engine::Group> showCountdownTimer(engine::App& app, engine::Group* parent,
                                                  const std::string& headline,
                                                  const std::string& subline,
                                                  std::function<int64_t()> endTime, int fontSize,
                                                  std::function<void()> onComplete) {
    auto& display = app.display();
    const auto size = static_cast<float>(fontSize);
    auto badge = display.newGroup(parent);
    auto box = display.newRoundedRect(badge.get(), 0, 0, 1, 1, kRadius);
    // Label sizes follow the clock's and are rounded down: at 30 the headline gets 22 and the
    // subline 15.
    auto title = goldGradientText(display, badge.get(), headline, gameFont(3),
                                  std::floor(size * 0.75f));
    auto sub = goldGradientText(display, badge.get(), subline, gameFont(1), std::floor(size * 0.5f));
    auto clock = goldText(
        display, badge.get(),
        SecondsToClock(static_cast<double>(std::max<int64_t>(0, secondsLeft(endTime)))),
        gameFont(2), size);

    // One line, headline, subline and clock side by side with room between them, so they read
    // as words ("X2 DIAMONDS 02:30"). The clock keeps room for its widest digits.
    const float clockRoom = std::max(clock->width, size * 1.7f);
    // With widths 100 and 60 and a clock room of 51 this is 10 + 100 + 6 + 60 + 6 + 2 + 51 + 10 =
    // 245. The cursor below then starts at -112.5, and the clock is centred at 87.
    const float width = kPad + title.width + kGap + sub.width + kGap + 2 + clockRoom + kPad;
    box->width = width;
    box->height = kBoxHeight;
    box->fill = engine::LinearGradient{kBoxTop, kBoxBottom, 90};
    box->setStrokeColor(kGold);
    box->strokeWidth = 2;
    float left = -width / 2 + kPad;
    title.group->setPosition(left + title.width / 2, 0);
    left += title.width + kGap;
    sub.group->setPosition(left + sub.width / 2, 1);
    left += sub.width + kGap + 2;
    clock->setAnchor(0.5f, 0.5f);
    clock->setPosition(left + clockRoom / 2, 1);

    // The callback holds the badge and the clock weakly, so a running timer does not keep a
    // removed badge alive. The handle sits in a shared holder because it is assigned only after
    // the callback has been created.
    std::weak_ptr<engine::Group> weakBadge = badge;
    std::weak_ptr<engine::Text> weakClock = clock;
    auto repeat = std::make_shared<engine::TimerHandle>();
    engine::TimerOptions options;
    options.withOwner(badge);
    *repeat = app.timers().every(
        500, 0,
        [weakBadge, weakClock, repeat, endTime = std::move(endTime),
         onComplete = std::move(onComplete)](int) {
            const int64_t left = secondsLeft(endTime);
            if (left > 0) {
                const std::string text = SecondsToClock(static_cast<double>(left));
                // With two ticks a second the text is often unchanged; it is set only when it
                // differs.
                if (auto label = weakClock.lock(); label && label->text() != text)
                    label->setText(text);
                return;
            }
            // The timer stops before the badge goes and before onComplete runs, so the completion
            // cannot be repeated by a later tick.
            repeat->cancel();
            if (auto b = weakBadge.lock()) b->removeSelf();
            if (onComplete) onComplete();
        },
        options);
    return badge;
}

}  // namespace game::utility
