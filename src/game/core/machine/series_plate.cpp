/*
 * Draws two plates for a run of free spins. showSeriesTotal() pops up an amount that fades and
 * removes itself, while newSeriesPlate() builds a counter that stays until its holder removes it.
 * The counter starts out blank: setSeriesPlate() fills it, finding the text inside the plate by
 * its name.
 */
#include "game/core/machine/series_plate.h"

#include <algorithm>

#include "engine/app/app.h"
#include "engine/display/display.h"
#include "engine/time/timers.h"
#include "engine/time/tweens.h"
#include "game/core/machine/text_fields.h"
#include "game/utilities/number_format.h"

namespace game::core::series_plate {

namespace {

// The series-total plate: its picture, where its panel's middle lies below the picture's
// centre, and how long it shows.
constexpr float kPanelBelowCentre = 22;
constexpr float kAmountWidth = 430;
constexpr double kGrowMs = 350;
constexpr double kShownMs = 2600;
constexpr double kFadeMs = 400;

}  // namespace

// The plate grows until 350 ms, stands until 2950 ms, fades until 3350 ms and is then removed. A
// negative amount is shown as 0, and with fewer than two fonts the amount gets an empty font name.
std::shared_ptr<engine::Group> showSeriesTotal(engine::App& app, engine::Group& layer, double paid,
                                               float x, float y, const std::vector<std::string>& fonts) {
    engine::Display& d = app.display();
    auto plate = d.newGroup(&layer);
    plate->name = "seriesTotal";
    plate->setPosition(x, y);
    d.newImage(plate.get(), "images/free-spins/series-total.png", 0, 0);
    auto amount = core::newGradientText(d, plate.get(),
                                        {.text = utility::number_format(std::max(paid, 0.0), 0),
                                         .font = fonts.size() >= 2 ? fonts[1] : std::string(),
                                         .fontSize = 110,
                                         .align = engine::TextAlign::center,
                                         .x = 0,
                                         .y = kPanelBelowCentre});
    amount->setGradient(engine::Color::hex(0xFFFBE0), engine::Color::hex(0xF5B324));
    amount->embossed = true;
    amount->setEmbossColor(engine::Color::hex(0xFFF3B0, 0.6f), engine::Color::hex(0x4A2500));
    // Only shrinks: an amount 860 wide is drawn at half size, while one that fits keeps its own.
    if (amount->width > kAmountWidth) amount->setScale(kAmountWidth / amount->width);

    plate->setScale(0.5f);
    plate->alpha = 0;
    engine::TweenOptions grow;
    grow.timeMs = kGrowMs;
    // This easing shoots a little past full size before it settles, which gives the plate its pop.
    grow.easing = engine::Easing::outBack;
    engine::TweenProps in = engine::TweenProps{}.scale(1.0f);
    in.alpha = 1;
    app.tweens().to(plate, in, grow);
    engine::TweenOptions fade;
    fade.timeMs = kFadeMs;
    // Both tweens are started now, so the fade's delay has to span the growth as well as the time
    // on show.
    fade.delayMs = kGrowMs + kShownMs;
    engine::TweenProps out;
    out.alpha = 0;
    app.tweens().to(plate, out, fade);
    // Gone at the end even when an overlay cancelled every tween on the way.
    std::weak_ptr<engine::Group> weak = plate;
    // The timer holds the plate weakly, so it does nothing if the plate has already been
    // destroyed. It has no owner, so it is not bound to the machine scene as the reel timers are.
    app.timers().after(kGrowMs + kShownMs + kFadeMs, [weak] {
        if (auto p = weak.lock()) p->removeSelf();
    });
    return plate;
}

namespace {
// Font positions count from 1. Position 0 is refused before 1 is taken off, as the unsigned
// subtraction would wrap round to a huge index.
std::string fontOf(const std::vector<std::string>& fonts, size_t oneBased) {
    return oneBased >= 1 && oneBased <= fonts.size() ? fonts[oneBased - 1] : std::string();
}
constexpr float kPlateW = 186, kPlateH = 106;
}  // namespace

std::shared_ptr<engine::Group> newSeriesPlate(engine::App& app, engine::Group& layer, float x,
                                              float y, const std::vector<std::string>& fonts) {
    engine::Display& d = app.display();
    auto plate = d.newGroup(&layer);
    plate->name = "seriesPlate";
    plate->setPosition(x, y);
    auto rim = d.newRoundedRect(plate.get(), 0, 0, kPlateW, kPlateH, 12);
    rim->fill = engine::LinearGradient{engine::Color::hex(0xFFF3B0), engine::Color::hex(0xB86E00),
                                       90};
    rim->setStrokeColor(engine::Color::hex(0x4A2500));
    rim->strokeWidth = 2;
    // Drawn after the rim and 8 smaller each way, 178 by 98, so 4 of the rim shows on every side.
    auto glass = d.newRoundedRect(plate.get(), 0, 0, kPlateW - 8, kPlateH - 8, 9);
    glass->fill = engine::LinearGradient{engine::Color::hex(0x6E58D8), engine::Color::hex(0x1E0F5C),
                                         90};
    auto title = d.newText(plate.get(), {.text = "FREE SPIN",
                                         .font = fontOf(fonts, 1),
                                         .fontSize = 20,
                                         .align = engine::TextAlign::center,
                                         .y = -28});
    title->setFillColor(engine::Color::hex(0xFFF3B0));
    auto count = core::newGradientText(d, plate.get(),
                                       {.text = "",
                                        .font = fontOf(fonts, 2),
                                        .fontSize = 46,
                                        .align = engine::TextAlign::center,
                                        .y = 18});
    // setSeriesPlate() looks the text up by this name, so the two must be changed together.
    count->name = "count";
    count->setGradient(engine::Color::hex(0xFFFBE0), engine::Color::hex(0xF5B324));
    count->embossed = true;
    count->setEmbossColor(engine::Color::hex(0xFFF3B0, 0.4f), engine::Color::hex(0x4A2500));
    return plate;
}

void setSeriesPlate(engine::Group& plate, int played, int total) {
    auto count = std::dynamic_pointer_cast<engine::Text>(plate.findByName("count"));
    // A plate without such a text is left as it is.
    if (!count) return;
    // The total never reads lower than the spins played: 6 played of 5 shows as "6 OF 6".
    count->setText(std::to_string(played) + " OF " + std::to_string(std::max(played, total)));
    // The scale is set on every call, so a short text returns to full size after a long one was
    // shrunk. The limit is 162, so a text 324 wide is drawn at half size.
    count->setScale(count->width > kPlateW - 24 ? (kPlateW - 24) / count->width : 1.0f);
}

}  // namespace game::core::series_plate
