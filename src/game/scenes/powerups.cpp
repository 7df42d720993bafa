/*
 * Shows the shop overlay in which the player picks a boost and receives it after a video ad.
 * PowerupsScene::create filters link_.entries through offered and builds a draggable list with one
 * row for each boost on offer. The invisible grip behind the rows records drags in dragged_, which
 * the rows' tap handlers read to tell a scroll from a choice. A choice goes to tapped, which
 * requests the video with the grant as its callback and then closes the shop; closing_ lets that
 * happen only once.
 */
#include "game/scenes/powerups.h"

#include <algorithm>
#include <cmath>

#include "engine/app/app.h"
#include "engine/display/display.h"
#include "engine/events/event_bus.h"
#include "engine/input/input.h"
#include "engine/scenes/scene_manager.h"
#include "game/app/globals.h"
#include "game/utilities/adClass.h"
#include "game/utilities/fit_image.h"
#include "game/utilities/toast.h"

namespace game::scenes::powerups {

// A boost that is already running is held back until it ends. Names other than these two are not
// offered, so a new boost in the data needs a case here before it appears.
bool offered(const std::string& name, bool minigameOddsRunning, bool doubleDiamondsRunning) {
    if (name == "minigameOdds") return !minigameOddsRunning;
    if (name == "doubleDiamonds") return !doubleDiamondsRunning;
    return false;
}

// The search goes on behind the inserted path, so a levelPath that contains the token cannot cause
// an endless loop. "MACHINE_PATH/a.png" with "m1" becomes "m1/a.png".
std::string iconPath(const std::string& image, const std::string& levelPath) {
    std::string path = image;
    const std::string token = "MACHINE_PATH";
    for (size_t at = path.find(token); at != std::string::npos;
         at = path.find(token, at + levelPath.size()))
        path.replace(at, token.size(), levelPath);
    return path;
}

namespace {

constexpr float kW = engine::kContentWidth, kH = engine::kContentHeight;
constexpr float kListX = 50, kListY = 75, kRowHeight = 150;
constexpr float kListW = kW - 100, kListH = kH - 300;
constexpr float kDragSlop = 12;

// An index past the end gives an empty name instead of reading outside the list.
std::string font(size_t index) {
    const auto& fonts = globals().fonts;
    return index < fonts.size() ? fonts[index] : std::string();
}

}  // namespace

void PowerupsScene::create(const engine::SceneParams&) {
    engine::App& a = app();
    engine::Display& d = a.display();
    // The back key closes on release, but its other phases are answered as handled too, so the
    // press is not passed on as unhandled. Other keys are left alone.
    keep(a.input().addKeyListener([this](const engine::KeyEvent& event) {
        if (!event.isBack) return false;
        if (event.phase == engine::KeyPhase::up) close();
        return true;
    }));

    // 1. Nothing to offer at all.
    const auto& entries = link_.entries;
    // Creation goes on after the toast: the frame and the close button are still needed to leave
    // the shop.
    if (entries.empty() && globals().toast) globals().toast->show("No powerups found", 0);

    // 2. The dark layer and the machine's frame around the list.
    auto dark = d.newRect(&view(), kW / 2, kH / 2, kW, kH);
    dark->setFillColor(engine::Color::rgb(0, 0, 0, 1));
    dark->alpha = 0.6f;
    // The frame is stretched a little beyond the list, so the rows sit inside it.
    auto frame = d.newImageRect(&view(), "machines/" + link_.levelPath + "/images/modalBG.png",
                                kListW + 40, kListH + 50);
    frame->setPosition(kW / 2, kListY + kListH / 2);

    // 3. The scrolling list: a clipped container, dragged vertically.
    list_ = d.newContainer(&view(), kListW, kListH);
    list_->name = "list";
    list_->setPosition(kListX, kListY);
    auto grip = d.newRect(list_.get(), kListW / 2, kListH / 2, kListW, kListH);
    grip->alpha = 0;
    // Keeps the grip touchable although its alpha is 0; without it, drags would have nothing to
    // land on.
    grip->isHitTestable = true;
    content_ = d.newGroup(list_.get());
    const float contentHeight = static_cast<float>(entries.size()) * kRowHeight;
    scrollRange_ = std::max(0.0f, contentHeight - kListH);
    // A movement of up to 12 counts as an unsteady tap. From a start at 500, a move to 490 leaves
    // the list still; a move to 480 sets dragged_ and shifts the content by the full -20, clamped
    // between -scrollRange_ and 0. dragged_ is cleared only by the next touch, so that it still
    // holds when the tap handler of a row runs after a scroll.
    grip->onTouch([this](const engine::TouchEvent& event) {
        switch (event.phase) {
            case engine::TouchPhase::began:
                dragStartY_ = event.y;
                contentStartY_ = content_->y;
                dragged_ = false;
                break;
            case engine::TouchPhase::moved:
                if (std::fabs(event.y - dragStartY_) > kDragSlop) dragged_ = true;
                if (dragged_)
                    content_->y =
                        std::clamp(contentStartY_ + event.y - dragStartY_, -scrollRange_, 0.0f);
                break;
            default:
                break;
        }
        return true;
    });

    // 5. The rows of the boosts on offer.
    const bool oddsRunning = link_.isRunning && link_.isRunning("minigameOdds");
    const bool diamondsRunning = link_.isRunning && link_.isRunning("doubleDiamonds");
    float y = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        const core::PowerUp& entry = entries[i];
        if (!offered(entry.name, oddsRunning, diamondsRunning)) continue;
        auto row = d.newGroup(content_.get());
        row->setPosition(0, y);
        auto back = d.newRect(row.get(), kListW / 2, kRowHeight / 2, kListW - 16, kRowHeight);
        // The fill follows the entry's place in the list (1-based odd: grey, even: brown).
        back->setFillColor(i % 2 == 0 ? engine::Color::hex(0x2B2B33)
                                      : engine::Color::hex(0x3A2614));
        back->alpha = 0.5f;
        auto icon = d.newImage(row.get(), iconPath(entry.image, link_.levelPath));
        utility::fitImage(*icon, 140, 140, true);
        icon->setAnchor(0, 0.5f);
        icon->setPosition(8 + 25, kRowHeight / 2);
        // The text starts at 193: the icon's left edge at 33, its box of 140 and a gap of 20.
        const float textX = 8 + 25 + 140 + 20;
        const float titleY = kRowHeight / 2 - kRowHeight / 4;
        auto title = d.newText(
            row.get(), {.text = entry.title, .font = font(0), .fontSize = 30, .wrapWidth = 450});
        title->setAnchor(0, 0.5f);
        title->setPosition(textX, titleY);
        title->setFillColor(engine::Color::hex(0xFFF3B0));
        auto description = d.newText(
            row.get(),
            {.text = entry.description, .font = font(0), .fontSize = 25, .wrapWidth = 450});
        description->setAnchor(0, 0);
        description->setPosition(textX, titleY + 20);
        description->setFillColor(engine::Color::hex(0xCCCCCC));
        // The tap needs the place in link_.entries, not the row's place on screen; the two differ
        // as soon as an earlier entry was left out.
        const size_t index = i;
        back->onTap([this, index](const engine::TapEvent&) {
            if (!dragged_) tapped(index);
            return true;
        });
        rows_.push_back({row, i});
        // Advances only for rows that were built, so entries not on offer leave no gap.
        y += kRowHeight;
    }

    // 4. The close button at the list's top-right corner.
    close_ = d.newGroup(&view());
    close_->setPosition(kListX + kListW, kListY);
    auto disc = d.newCircle(close_.get(), 0, 0, 40);
    disc->fill = engine::RadialGradient{engine::Color::hex(0xFF6A7A), engine::Color::hex(0x9A0A1E),
                                        0.4f, 0.35f, 0.6f};
    disc->setStrokeColor(engine::Color::hex(0xFFE0E4));
    disc->strokeWidth = 2.5f;
    d.newText(close_.get(), {.text = "X",
                             .font = font(0),
                             .fontSize = 45,
                             .align = engine::TextAlign::center,
                             .x = 0,
                             .y = 2});
    close_->onTap([this](const engine::TapEvent&) {
        close();
        return true;
    });

    // 6. Nothing on offer now.
    if (rows_.empty()) {
        unavailable_ = d.newText(&view(), {.text = "Powerups currently unavailable",
                                           .font = font(0),
                                           .fontSize = 60,
                                           .wrapWidth = 620,
                                           .align = engine::TextAlign::center,
                                           .x = kW / 2,
                                           .y = 300});
        unavailable_->setAnchor(0.5f, 0);
    }
}

// closing_ blocks a second tap during the fade, which would request another video and grant twice.
// The callback holds copies of the entry and of the grant function and does not capture `this`,
// because it may run when the scene no longer exists.
void PowerupsScene::tapped(size_t entry) {
    if (closing_ || entry >= link_.entries.size()) return;
    const core::PowerUp item = link_.entries[entry];
    auto grant = link_.runPowerupItem;
    // The grant comes with the video's end, whatever it reports, after the shop has gone.
    app().events().dispatch(adRequest("video", "show", "powerUp", [grant, item](bool) {
        if (grant) grant(item.name, nlohmann::ordered_json(item.timeToRun));
    }));
    close();
}

// The button, the back key and tapped all end here; the flag makes sure the overlay is told to
// hide once, even if two of them come during the 300 fade.
void PowerupsScene::close() {
    if (closing_) return;
    closing_ = true;
    scenes().hideOverlay(engine::SceneEffect::fade, 300);
}

}  // namespace game::scenes::powerups
