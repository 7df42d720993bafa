/*
 * Offers boosts that are not running and starts one in exchange for a video. `create` filters the
 * entries through `offered`, builds a card for each that passes and sets how far the list can
 * scroll; the touch handler then moves the list and records whether the finger dragged, which the
 * card taps consult. `tapped` requests the video and closes the shop at once, so the grant happens
 * in a callback that must not depend on the scene. `closing_` ends all further taps and closes
 * once the fade has begun.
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
#include "game/core/features.h"
#include "game/ui/kit.h"
#include "game/utilities/adClass.h"
#include "game/utilities/fit_image.h"
#include "game/utilities/toast.h"

namespace game::scenes::powerups {

// Names are matched exactly, and an entry with an unknown name is silently left out of the shop.
bool offered(const std::string& name, bool minigameOddsRunning, bool doubleDiamondsRunning) {
    if (name == "minigameOdds") return !minigameOddsRunning;
    if (name == "doubleDiamonds") return !doubleDiamondsRunning;
    return false;
}

std::string iconPath(const std::string& image, const std::string& levelPath) {
    std::string path = image;
    const std::string token = "MACHINE_PATH";
    // The search resumes after the inserted text, so a folder name that itself contains the token
    // cannot cause an endless loop.
    for (size_t at = path.find(token); at != std::string::npos;
         at = path.find(token, at + levelPath.size()))
        path.replace(at, token.size(), levelPath);
    return path;
}

std::string boostStartedNotice(const std::string& title) {
    return (title.empty() ? std::string("Your boost") : title) + " is on!";
}

namespace {

constexpr float kW = engine::kContentWidth, kH = engine::kContentHeight;
constexpr float kListX = 50, kListY = 75, kRowHeight = 150;
constexpr float kListW = kW - 100, kListH = kH - 300;
// How far a finger may wander, in content units, before a press becomes a drag and no longer
// counts as a tap.
constexpr float kDragSlop = 12;
// The cards sit below the title, inside the frame.
constexpr float kCardsY = kListY + 190, kCardsH = kListH - 210;
// Tall cards are for one or two offers. With a content height of 1280, `kCardsH` is 770 and a tall
// card 375, so two cards from y = 10 end at 760 and nothing scrolls.
constexpr float kCardTallH = (kCardsH - 20) / 2, kCardH = 230;

}  // namespace

void PowerupsScene::create(const engine::SceneParams&) {
    engine::App& a = app();
    engine::Display& d = a.display();
    // Both phases of the back key are consumed, but only the release closes, so one press acts
    // once and goes no further.
    keep(a.input().addKeyListener([this](const engine::KeyEvent& event) {
        if (!event.isBack) return false;
        if (event.phase == engine::KeyPhase::up) close();
        return true;
    }));

    // 1. Nothing to offer at all.
    const auto& entries = link_.entries;
    // The scene is still built after this toast; with no rows it ends in the state card at the
    // bottom of `create`.
    if (entries.empty() && globals().toast) globals().toast->show("No powerups found", 0);

    // 2. The dark layer and the machine's frame around the list.
    auto dark = d.newRect(&view(), kW / 2, kH / 2, kW, kH);
    dark->setFillColor(engine::Color::rgb(0, 0, 0, 1));
    dark->alpha = 0.6f;
    const float panelW = kListW + 40, panelH = kListH + 50, panelY = kListY + kListH / 2;
    kit::panel(d, &view(), link_.levelPath, kW / 2, panelY, panelW, panelH);
    kit::heading(d, &view(), "POWER UPS", kW / 2, kListY + 88, 70);
    auto pitch = d.newText(&view(), {.text = "Watch a short video to start a boost",
                                     .font = kit::font(1),
                                     .fontSize = 24,
                                     .align = engine::TextAlign::center,
                                     .x = kW / 2,
                                     .y = kListY + 150});
    pitch->setFillColor(kit::kLavender);

    // 3. The scrolling list of offer cards: a clipped container, dragged vertically.
    list_ = d.newContainer(&view(), kListW, kCardsH);
    list_->name = "list";
    list_->setPosition(kListX, kCardsY);
    // An invisible rectangle catches drags over the whole list area, gaps included. With an alpha
    // of 0 it has to be marked hit-testable explicitly, and it is made before `content_` so that
    // it lies beneath the cards.
    auto grip = d.newRect(list_.get(), kListW / 2, kCardsH / 2, kListW, kCardsH);
    grip->alpha = 0;
    grip->isHitTestable = true;
    content_ = d.newGroup(list_.get());
    grip->onTouch([this](const engine::TouchEvent& event) {
        switch (event.phase) {
            case engine::TouchPhase::began:
                dragStartY_ = event.y;
                contentStartY_ = content_->y;
                // The flag is cleared only when a new touch begins, so it still holds at the
                // release, when the tap handlers read it.
                dragged_ = false;
                break;
            case engine::TouchPhase::moved:
                if (std::fabs(event.y - dragStartY_) > kDragSlop) dragged_ = true;
                // The offset is measured from the start of the touch, so the content catches up by
                // the full distance once the slop is passed. The clamp holds it between its top
                // and its last card: with a range of 150, a start at -100 and a move of -80, it
                // stops at -150. `scrollRange_` is set later in `create`, before a touch can need
                // it.
                if (dragged_)
                    content_->y =
                        std::clamp(contentStartY_ + event.y - dragStartY_, -scrollRange_, 0.0f);
                break;
            default:
                break;
        }
        return true;
    });

    // 5. A card per boost on offer: its picture, what it does and a WATCH button. Two cards
    // share the panel's height; more scroll.
    const bool oddsRunning = link_.boosts.isRunning("minigameOdds");
    const bool diamondsRunning = link_.boosts.isRunning("doubleDiamonds");
    // The count has to come first because card height, icon size and button size all depend on it.
    size_t shown = 0;
    for (const core::PowerUp& entry : entries)
        if (offered(entry.name, oddsRunning, diamondsRunning)) ++shown;
    const float cardH = shown <= 2 ? kCardTallH : kCardH;
    const float cardW = kListW - 40;
    float y = shown <= 2 ? 10 : 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        const core::PowerUp& entry = entries[i];
        if (!offered(entry.name, oddsRunning, diamondsRunning)) continue;
        auto row = d.newGroup(content_.get());
        row->setPosition(0, y);
        const float cx = kListW / 2, cy = cardH / 2;
        auto shadow = d.newRoundedRect(row.get(), cx + 4, cy + 6, cardW, cardH - 16, 26);
        shadow->setFillColor(engine::Color::rgb(0.01f, 0.0f, 0.05f, 0.5f));
        auto back = d.newRoundedRect(row.get(), cx, cy, cardW, cardH - 16, 26);
        // The tone follows the entry's place in the list, as the stripes of a list would.
        back->fill = i % 2 == 0 ? engine::LinearGradient{engine::Color::hex(0x3A2590),
                                                         engine::Color::hex(0x1A0C4A), 90}
                                : engine::LinearGradient{engine::Color::hex(0x4A2378),
                                                         engine::Color::hex(0x1E0C42), 90};
        back->setStrokeColor(engine::Color::hex(0xF5B324, 0.85f));
        back->strokeWidth = 2.5f;
        back->name = "card";
        // The card starts 8 below the row's top, half of the 16 taken off its height, so this
        // sheen covers 20 to 64 within the row.
        auto shine = d.newRoundedRect(row.get(), cx, 8 + 34, cardW - 30, 44, 20);
        shine->fill = engine::LinearGradient{engine::Color::rgb(1, 1, 1, 0.12f),
                                             engine::Color::rgb(1, 1, 1, 0), 90};
        shine->isDecoration = true;

        const float iconSize = shown <= 2 ? 190 : 140;
        const float iconX = kListW / 2 - cardW / 2 + 24;
        auto halo = d.newCircle(row.get(), iconX + iconSize / 2, cy, iconSize * 0.62f);
        halo->fill = engine::RadialGradient{engine::Color::hex(0x9C7BFF, 0.45f),
                                            engine::Color::hex(0x9C7BFF, 0.0f)};
        halo->isDecoration = true;
        auto icon = d.newImage(row.get(), iconPath(entry.image, link_.levelPath));
        utility::fitImage(*icon, iconSize, iconSize, true);
        icon->setAnchor(0, 0.5f);
        icon->setPosition(iconX, cy);

        const float textX = iconX + iconSize + 26;
        const float textW = kListW / 2 + cardW / 2 - 24 - textX;
        const float top = cy - (cardH - 16) / 2;
        auto title = d.newText(
            row.get(), {.text = entry.title, .font = kit::font(1), .fontSize = 32, .wrapWidth = textW});
        title->setAnchor(0, 0);
        title->setPosition(textX, top + 26);
        title->setFillColor(kit::kGoldLight);
        // The title is fitted before the description is placed, since the description's top uses
        // the title's drawn height, `height` times `yScale`.
        kit::fitText(*title, textW, 80);
        auto description = d.newText(
            row.get(),
            {.text = entry.description, .font = kit::font(1), .fontSize = 24, .wrapWidth = textW});
        description->setAnchor(0, 0);
        description->setPosition(textX, top + 26 + title->height * title->yScale + 10);
        description->setFillColor(engine::Color::hex(0xE4DDFF));
        const float buttonH = shown <= 2 ? 72 : 60;
        const float buttonTop = top + (cardH - 16) - buttonH - 22;
        // The description gets what is left above the button. On a 230 card the button top is 8 +
        // 214 - 60 - 22 = 140; a title drawn 32 high puts the text at 76, leaving 54.
        kit::fitText(*description, textW, buttonTop - description->y - 10);
        // The handlers need the place in `entries`, not the row number, because entries that are
        // not offered produce no row.
        const size_t index = i;
        auto watch = kit::goldButton(d, row.get(), "WATCH", textX + textW - 110,
                                     buttonTop + buttonH / 2, 220, buttonH, [this, index] {
                                         if (!dragged_) tapped(index);
                                     });
        // A tap on the card itself takes the offer too.
        back->onTap([this, index](const engine::TapEvent&) {
            if (!dragged_) tapped(index);
            return true;
        });
        rows_.push_back({row, i});
        y += cardH;
    }
    // By now `y` is the height of all the cards. Four short ones make 920, which in a 770 window
    // gives a range of 150; content that fits gives 0.
    scrollRange_ = std::max(0.0f, y - kCardsH);

    // 4. The close button inside the frame's top-right corner.
    close_ = d.newGroup(&view());
    const engine::Vec2 spot = kit::closeSpot(kW / 2, panelY, panelW, panelH);
    kit::closeButton(d, close_.get(), spot.x, spot.y, [this] { close(); });

    // 6. Nothing on offer now.
    if (rows_.empty()) {
        auto card = kit::stateCard(d, &view(), kW / 2, 470, 520, "!",
                                   "Powerups currently unavailable",
                                   entries.empty()
                                       ? std::string()
                                       : "Your boosts are running. Come back when they end.",
                                   kit::kSapphire);
        // Keeps the message text at hand for `unavailableText`, which stays null while there are
        // rows to show.
        for (const auto& child : card->children())
            if (child->name == "stateMessage")
                unavailable_ = std::dynamic_pointer_cast<engine::Text>(child);
    }
}

void PowerupsScene::tapped(size_t entry) {
    // Taps can still arrive during the closing fade; without this check a second one would request
    // another video.
    if (closing_ || entry >= link_.entries.size()) return;
    // A copy, because the callback below can run after the scene and its entries are gone. For the
    // same reason it does not capture `this`, and it checks the boosts' lifetime token before
    // using the reference.
    const core::PowerUp item = link_.entries[entry];
    core::PowerUps& boosts = link_.boosts;
    std::weak_ptr<const void> alive = boosts.lifetime();
    // Asked before the request: with no video ready the shop still closes and the request
    // still waits for the next ad, but the player is told why nothing plays.
    const engine::AppEventAnswer ready =
        app().events().dispatch(adRequest("video", "isVideoAvailable"));
    // Only an explicit false counts as not ready. No answer, or one that is not a boolean, is
    // taken as ready, so the player gets no notice.
    const bool videoReady = !ready || !ready->is_boolean() || ready->get<bool>();
    // The grant comes with the video's end, whatever it reports, after the shop has gone.
    app().events().dispatch(adRequest("video", "show", "powerUp", [&boosts, alive, item](bool) {
        if (alive.lock()) boosts.runPowerupItem(item.name, nlohmann::ordered_json(item.timeToRun));
        if (globals().toast) globals().toast->show(boostStartedNotice(item.title), 2000);
    }));
    if (!videoReady && globals().toast)
        globals().toast->show(kNoVideoNotice, 3000);
    close();
}

void PowerupsScene::close() {
    // The flag is set before the hide request, so repeated calls from the button, the back key or
    // a tap start one fade only.
    if (closing_) return;
    closing_ = true;
    scenes().hideOverlay(engine::SceneEffect::fade, 300);
}

}  // namespace game::scenes::powerups
