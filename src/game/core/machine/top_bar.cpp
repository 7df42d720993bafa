// The top bar: background, menu button, the avatar thumbnail with the user name, and the
// diamond bar with its level and count.
#include <algorithm>
#include <cmath>

#include "engine/app/app.h"
#include "engine/display/display.h"
#include "game/core/diamonds.h"
#include "game/core/machine/hud.h"
#include "game/core/machine/text_fields.h"
#include "game/core/state.h"
#include "game/utilities/number_format.h"
#include "game/utilities/records.h"
#include "game/utilities/usernames.h"

namespace game::core {
namespace {

constexpr float kTopBarHeight = 100;
constexpr float kThumbnailLeft = 8;
// The player's name on its plate runs along the top edge beside the avatar; the diamond count
// sits inside the level bar at its right end, the level at its left.
constexpr float kNameLeft = 112;
constexpr float kNameY = 24;
constexpr float kNameRoom = 300;
constexpr float kBarTextInset = 12;
// The name plate keeps the black user name readable on the night-blue bar.
const engine::Color kPlateTop = engine::Color::hex(0xFFF3B0);
const engine::Color kPlateBottom = engine::Color::hex(0xF5B324);
const engine::Color kPlateOutline = engine::Color::hex(0x4A2500);
const engine::Color kPaleBlue = engine::Color::hex(0xBFE6FF);
// The level label stands on the bright bar inside a night-blue outline (copies of the label
// around it), which keeps it readable wherever the fill has reached.
const engine::Color kLabelOutline = engine::Color::hex(0x0B0630);
constexpr float kLabelOutlineWidth = 3;

engine::Color fromRgb(const colors::Rgb& c) {
    return engine::Color::rgb(static_cast<float>(c.r), static_cast<float>(c.g),
                              static_cast<float>(c.b));
}

// The avatar's frame name: the text form of `avatar`, numbers without a decimal point.
std::string avatarName(const Json& avatar) {
    if (avatar.is_string()) return avatar.get<std::string>();
    if (avatar.is_number()) return utility::numberText(avatar.get<double>());
    // Anything that is neither string nor number, null included, becomes "0", the frame
    // updateThumbnail also falls back to.
    return "0";
}

}  // namespace

void Hud::setupTopBar() {
    if (!machine().topBarEnabled || !state().groups.topBarGroup) return;
    auto& display = app().display();
    topBar_ = display.newGroup(state().groups.topBarGroup.get());

    auto background = display.newImageRect(topBar_.get(), "images/top-bar.png",
                                           engine::kContentWidth, kTopBarHeight);
    background->setAnchor(0, 0);
    background->setPosition(0, 0);

    auto menu = display.newImage(topBar_.get(), "images/menu-button.png");
    menu->setAnchor(1, 0.5f);
    menu->setPosition(engine::kContentWidth - 8, kTopBarHeight / 2 - 4);
    menu->onTap([this, alive = std::weak_ptr<int>(alive_)](const engine::TapEvent&) {
        if (alive.lock() && !locked()) showOverlay("scenes/menu", false);
        return true;
    });

    const auto& bar = machine().diamonds;
    auto frame = display.newImage(topBar_.get(), "images/top-bar-diamonds-bg.png");
    frame->setPosition(static_cast<float>(bar.x + bar.diamondBarMaxWidth / 2),
                       static_cast<float>(bar.y));

    updateThumbnail();
}

void Hud::updateThumbnail() {
    if (!topBar_) return;
    if (thumbnail_) thumbnail_->removeSelf();
    if (userName_) userName_->removeSelf();
    if (namePlate_) namePlate_->removeSelf();
    auto& display = app().display();
    if (!avatars_)
        avatars_ = display.loadSpriteSheet("images/myprofile/avatars/avatars.json",
                                           "images/myprofile/avatars/avatars.png");

    const auto& store = link_.environment.store();
    const std::string avatar = avatarName(store.avatar);
    const int frame = avatars_->frameIndex(avatar).value_or(avatars_->frameIndex("0").value_or(1));
    auto thumbnail = display.newImage(topBar_.get(), avatars_, frame);
    const float limit = kTopBarHeight - 15;
    if (thumbnail->width > limit) thumbnail->setScale(limit / thumbnail->width);
    thumbnail->setAnchor(0, 0.5f);
    thumbnail->setPosition(kThumbnailLeft, kTopBarHeight / 2);
    thumbnail->onTap([this, alive = std::weak_ptr<int>(alive_)](const engine::TapEvent&) {
        if (alive.lock() && !locked())
            showOverlay("scenes/myprofile", false);
        return true;
    });
    thumbnail_ = thumbnail;

    // The name starts clear of the avatar's gold ring (the bar's own picture) whatever the
    // avatar's width.
    const float left = kNameLeft;
    // Shown safe for one line; the record keeps the name as typed.
    auto name = display.newText(topBar_.get(), {.text = utility::shownName(store.username, 24, ""),
                                                .font = std::string(),
                                                .fontSize = 25,
                                                .align = engine::TextAlign::left});
    name->setFillColor({0, 0, 0, 1});
    name->setAnchor(0, 0.5f);
    if (name->width > kNameRoom) name->setScale(kNameRoom / name->width);
    name->setPosition(left, kNameY + 1);

    auto plate =
        display.newRoundedRect(topBar_.get(), 0, 0, name->width * name->xScale + 24, 32, 16);
    plate->fill = engine::LinearGradient{kPlateTop, kPlateBottom, 90};
    plate->setStrokeColor(kPlateOutline);
    plate->strokeWidth = 2;
    plate->setAnchor(0, 0.5f);
    plate->setPosition(left - 12, kNameY);
    topBar_->bringToFront(*name);
    thumbnail_->toFront();
    namePlate_ = plate;
    userName_ = name;
}

void Hud::setupDiamondBar() {
    const auto& bar = machine().diamonds;
    const auto& layer = state().groups.topBarGroup;
    if (!bar.enabled || !layer) return;
    auto& display = app().display();
    const float x = static_cast<float>(bar.x), y = static_cast<float>(bar.y);
    const float width = static_cast<float>(bar.diamondBarMaxWidth);
    const float height = static_cast<float>(bar.diamondBarMaxHeight);

    // The groove the fill runs in, lighter than the frame round it, so a bar barely started
    // still reads as a bar with far to go.
    auto groove = display.newRoundedRect(layer.get(), x + width / 2, y, width, height, height / 2);
    groove->fill = engine::LinearGradient{engine::Color::hex(0x2E2378), engine::Color::hex(0x160E45),
                                          90};
    groove->setStrokeColor(engine::Color::hex(0x6F5BD6, 0.6f));
    groove->strokeWidth = 1.5f;

    diamondBar_.bar =
        display.newRect(layer.get(), x, y, 0, static_cast<float>(bar.diamondBarMaxHeight));
    diamondBar_.bar->setAnchor(0, 0.5f);
    diamondBar_.bar->fill = engine::LinearGradient{fromRgb(bar.color1), fromRgb(bar.color2), 90};

    diamondBar_.diamond = display.newImage(layer.get(), "images/top-bar-diamond.png");
    diamondBar_.diamond->setAnchor(1, 0.5f);
    // It caps the bar's left end, leaving a started bar's first stretch in sight.
    diamondBar_.diamond->setPosition(x + 6, y);

    const float levelX = x + 14 + kBarTextInset;
    const engine::TextOptions levelOptions{.text = "LEVEL",
                                           .font = font(2),
                                           .fontSize = 35,
                                           .align = engine::TextAlign::left,
                                           .x = levelX,
                                           .y = y};
    diamondBar_.levelOutline.clear();
    for (int step = 0; step < 16; ++step) {
        const float angle = static_cast<float>(step) * 3.14159265f / 8;
        auto copy = display.newText(layer.get(), levelOptions);
        copy->setFillColor(kLabelOutline);
        copy->setAnchor(0, 0.5f);
        copy->setPosition(levelX + kLabelOutlineWidth * std::cos(angle),
                          y + kLabelOutlineWidth * std::sin(angle));
        diamondBar_.levelOutline.push_back(copy);
    }
    auto level = newGradientText(display, layer.get(), levelOptions);
    level->setAnchor(0, 0.5f);
    level->setPosition(levelX, y);
    level->setGradient({1, 1, 1, 1}, kPaleBlue);
    level->embossed = true;
    level->setEmbossColor({0.05f, 0.02f, 0.2f, 0.85f}, {0.05f, 0.02f, 0.2f, 0.85f});
    diamondBar_.level = level;

    diamondBar_.count = display.newText(layer.get(), {.text = "0/0",
                                                      .font = font(2),
                                                      .fontSize = 26,
                                                      .align = engine::TextAlign::right});
    diamondBar_.count->setAnchor(1, 0.5f);
    diamondBar_.count->setPosition(x + width - kBarTextInset, y + 1);
    diamondBar_.count->setFillColor({1, 1, 1, 1});
    diamondBar_.count->embossed = true;  // a dark rim keeps it readable over the fill
    diamondBar_.count->setEmbossColor({0.05f, 0.02f, 0.2f, 0.8f}, {0.05f, 0.02f, 0.2f, 0.8f});
    updateDiamondBar();
}

void Hud::drawDiamondBar(double level, double collected, double threshold) {
    // The bar is the first part setupDiamondBar creates and stands for the whole set: without it
    // there are no others, and with it they are used unchecked.
    if (!diamondBar_.bar) return;
    const auto& bar = machine().diamonds;
    const std::string label = "LEVEL " + utility::numberText(level);
    diamondBar_.level->setText(label);
    // The outline is made of separate texts, so each copy must follow the label or old letters
    // would show around it.
    for (const auto& copy : diamondBar_.levelOutline) copy->setText(label);
    const double width = diamonds::barWidth(bar.diamondBarMaxWidth, threshold, collected);
    diamondBar_.bar->width = static_cast<float>(width);
    // An empty bar is hidden rather than drawn at zero width.
    diamondBar_.bar->isVisible = width > 0;
    // Keeps the diamond over the bar's left end, which it overlaps by 20.
    diamondBar_.diamond->toFront();
    diamondBar_.count->setText(utility::numberText(collected) + "/" +
                               utility::numberText(threshold));
}

}  // namespace game::core
