/*
 * Lets the player pick an avatar from a paged grid and edit the user name shown beside it. The
 * free functions at the top turn the loosely typed record value into a frame and decide what a
 * typed name becomes. Creation loads the avatar sheet and the panel first, because the thumbnail
 * and grid are drawn from the one into the other. A tap on an avatar changes the shared player
 * record in memory and redraws both views from it. The close button and the back key both lead to
 * the save, which writes the name, stores the record and hides the overlay; the hide step then
 * tells the rest of the game.
 */
#include "game/scenes/myprofile.h"

#include <algorithm>
#include <charconv>

#include "engine/app/app.h"
#include "engine/display/display.h"
#include "engine/scenes/scene_manager.h"
#include "engine/widgets/text_field.h"
#include "engine/widgets/utf8.h"
#include "game/ui/kit.h"
#include "game/utilities/developer_log.h"
#include "game/utilities/fit_image.h"
#include "game/utilities/records.h"
#include "game/utilities/usernames.h"

namespace game::scenes {

// ---------------------------------------------------------------------------------------------
// Rules.

namespace profile {

std::shared_ptr<engine::SpriteSheet> avatarSheet(engine::Display& display) {
    return display.loadSpriteSheet("images/myprofile/avatars/avatars.json",
                                   "images/myprofile/avatars/avatars.png");
}

// Accepts three JSON forms: the integer 7, the float 7.0 and the text "7" all give 7, while 7.5,
// "7a", -1 and null give nullopt. A number only counts as an avatar here by its form; whether a
// picture exists for it is checked by avatarFrame.
std::optional<int> avatarNumber(const Json& avatar) {
    const Json* it = &avatar;
    if (it->is_number_integer()) {
        const auto v = it->get<int64_t>();
        if (v < 0 || v > 1'000'000) return std::nullopt;
        return static_cast<int>(v);
    }
    if (it->is_number_float()) {
        // The range is tested before the cast, because converting a double outside the range of
        // int is undefined behaviour. The round trip through int then rejects fractions: 7.5
        // becomes 7, which differs from 7.5.
        const double v = it->get<double>();
        if (v < 0 || v > 1'000'000 || v != static_cast<double>(static_cast<int>(v)))
            return std::nullopt;
        return static_cast<int>(v);
    }
    if (it->is_string()) {
        const std::string& s = it->get_ref<const std::string&>();
        int v = 0;
        // from_chars stops at the first character that doesn't fit, so the end pointer must reach
        // the end of the text for the whole string to count. Leading spaces and a plus sign are
        // refused, and a value too large for int comes back as an error.
        const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), v);
        if (error != std::errc() || end != s.data() + s.size() || s.empty() || v < 0)
            return std::nullopt;
        return v;
    }
    return std::nullopt;
}

// Frames are looked up by name, not computed from the number, so the result follows the sheet's
// own naming. The fallback is found first because two paths need it: an unreadable value and a
// number without a picture. If even "0" is absent from the sheet, frame 1 is used.
int avatarFrame(const engine::SpriteSheet& sheet, const Json& avatar) {
    const int fallback = sheet.frameIndex("0").value_or(1);
    const std::optional<int> number = avatarNumber(avatar);
    if (!number) {
        utility::print("avatar of the player record is not a whole number; the default is shown");
        return fallback;
    }
    if (auto frame = sheet.frameIndex(std::to_string(*number))) return *frame;
    utility::print("no avatar picture named", std::to_string(*number), "; the default is shown");
    return fallback;
}

std::string shownName(std::string_view name, size_t maxChars) {
    // The namespace qualifier matters: without it the call would find this function itself and
    // recurse.
    return utility::shownName(name, maxChars);
}

// Works on the start of the edit, which counts from 0: a start of 14 leaves the text alone, a
// start of 15 goes on to the cut. With twenty ASCII letters and an edit starting at 19, the first
// 15 letters are returned.
std::optional<std::string> cutAfterEdit(const std::string& text, size_t editStart) {
    // Positions count from 1 here: an edit at position 16 or later cuts.
    if (editStart + 1 <= USERNAME_MAX_CHARS) return std::nullopt;
    std::string cut = engine::utf8::cutBytes(text, USERNAME_MAX_CHARS);
    // Text that already fits gives nullopt, so the caller doesn't set the field to the value it
    // already holds.
    if (cut == text) return std::nullopt;
    return cut;
}

SavedName nameToSave(const std::string& typed, const std::string& previous,
                     const std::string& debugUserName) {
    // An empty debug name means there is none; without this test an empty typed name would match
    // it and switch debug on. The match is exact, including case.
    if (!debugUserName.empty() && typed == debugUserName) return {previous, true};
    return {typed, false};
}

}  // namespace profile

// ---------------------------------------------------------------------------------------------
// The screen.

namespace {

using namespace profile;

constexpr float kPanelW = 720 * 0.85f;   // 612
constexpr float kPanelH = 1280 * 0.85f;  // 1088
constexpr float kBarH = 150;
// Cells are laid out in unscaled units and the whole grid is enlarged afterwards. Anything in the
// grid that must keep its own size or a fixed panel position has to divide by this factor.
constexpr float kGridScale = 1.2f;
const engine::Color kRed = engine::Color::hex(0xE0213F);

}  // namespace

void ProfileScene::create(const engine::SceneParams&) {
    engine::Display& d = app().display();
    const float w = engine::kContentWidth, h = engine::kContentHeight;
    sheet_ = avatarSheet(d);

    auto shade = d.newRect(&view(), w / 2, h / 2, w, h);
    shade->fill = engine::Color::rgb(0, 0, 0);
    shade->alpha = 0.7f;
    shade->onTap([this](const engine::TapEvent&) {
        // The handlers are attached before the field is made further down, hence the null check. A
        // tap outside the field ends editing but doesn't save or close.
        if (field_) field_->blur();
        return true;
    });
    shade->onTouch([](const engine::TouchEvent&) { return true; });

    panel_ = d.newGroup(&view());
    panel_->setPosition(w / 2, h / 2);
    const float left = -kPanelW / 2, top = -kPanelH / 2;
    auto body = kit::panel(d, panel_.get(), link_.levelPath, 0, 0, kPanelW, kPanelH);
    body->onTap([this](const engine::TapEvent&) {
        if (field_) field_->blur();
        return true;
    });
    // The bar sits inside the frame, clear of its rounded corners.
    const float inset = 26, barW = kPanelW - 2 * inset, barTop = top + inset;
    const float barH = kBarH - inset;
    auto bar = d.newRoundedRect(panel_.get(), 0, barTop + barH / 2, barW, barH, 20);
    bar->fill =
        engine::LinearGradient{engine::Color::hex(0x2F6BFF), engine::Color::hex(0x3B1A8F), 0};
    // Covers the lowest 26 units of the bar, more than its corner radius of 20, so the bar's lower
    // corners become square and meet the rule. It repeats the bar's width and gradient to blend
    // in.
    auto barBottom = d.newRect(panel_.get(), 0, barTop + barH - 13, barW, 26);
    barBottom->fill =
        engine::LinearGradient{engine::Color::hex(0x2F6BFF), engine::Color::hex(0x3B1A8F), 0};
    auto rule = d.newRect(panel_.get(), 0, top + kBarH, barW, 4);
    rule->fill =
        engine::LinearGradient{engine::Color::hex(0xFFF3B0), engine::Color::hex(0xB86E00), 90};

    drawThumbnail();

    std::string name = link_.store().username;
    if (name.empty()) name = "No Name";
    field_ = engine::TextField::create(
        app(), panel_.get(),
        {.x = left + 170 + 150,
         .y = top + kBarH / 2 + 12,
         .width = 300,
         .height = 66,
         .text = name,
         .font = kit::font(1),
         .fontSize = 30,
         .onEdit = [](engine::TextField& field, const engine::TextField::Edit& edit) {
             if (auto cut = cutAfterEdit(field.text(), edit.start)) field.setText(*cut);
         }});
    field_->name = "usernameField";
    auto label =
        d.newText(panel_.get(), {.text = "YOUR NAME", .font = kit::font(2), .fontSize = 24});
    label->setAnchor(0, 1);
    label->setPosition(left + 170 + 4, top + kBarH / 2 - 24);
    label->setFillColor(engine::Color::hex(0xFFF3B0));

    const engine::Vec2 spot = kit::closeSpot(0, 0, kPanelW, kPanelH);
    kit::closeButton(d, panel_.get(), spot.x, spot.y, [this] { saveProfile(); });

    kit::heading(d, panel_.get(), "SELECT AN AVATAR", 0, top + kBarH + 62, 54);

    keep(kit::backKey(app(), [this] { saveProfile(); }));
    // Opening starts at the first page wherever the chosen avatar is, so the ring shows at once
    // only for avatars 0 to 11.
    showPage(1);
}

void ProfileScene::drawThumbnail() {
    engine::Display& d = app().display();
    // The old group is taken out before the new one is drawn, so repeated choices don't stack
    // thumbnails. Called once at creation and again after each choice.
    if (thumbnail_) thumbnail_->removeSelf();
    auto group = d.newGroup(panel_.get());
    group->setPosition(-kPanelW / 2 + 96, -kPanelH / 2 + 88);
    auto back = d.newCircle(group.get(), 0, 0, 54);
    back->fill = engine::RadialGradient{engine::Color::hex(0x6A3FE0), engine::Color::hex(0x1E0F5C)};
    back->setStrokeColor(engine::Color::hex(0xF5B324));
    back->strokeWidth = 5;
    auto avatar = d.newImage(group.get(), sheet_, avatarFrame(*sheet_, link_.store().avatar));
    utility::fitImage(*avatar, 94, 94, true);
    thumbnail_ = group;
}

// Rebuilds the whole page from the record instead of updating cells. The page is clamped, so 0
// gives page 1 and 10 gives page 9. With 107 avatars at 12 a page, page 9 covers positions 97 to
// 107, which are avatars 96 to 106.
void ProfileScene::showPage(int page) {
    engine::Display& d = app().display();
    page_ = std::clamp(page, 1, kPages);
    if (grid_) grid_->removeSelf();
    grid_ = d.newGroup(panel_.get());
    // The old ring belonged to the removed grid, and a page without the chosen avatar makes no new
    // one, so the reference must be dropped here.
    outline_.reset();
    const int first = (page_ - 1) * kPerPage + 1;
    const int last = std::min(page_ * kPerPage, kOffered);
    const std::optional<int> chosen = avatarNumber(link_.store().avatar);
    for (int position = first; position <= last; ++position) {
        const int number = position - 1;
        // Slot 4 lands in column 1 of row 1, at (175, 150). Coordinates are cell centres, with the
        // first cell at the grid's origin.
        const int slot = position - first;
        const float cx = static_cast<float>(slot % AVATARS_PER_ROW) * ROW_WIDTH;
        const float cy = static_cast<float>(slot / AVATARS_PER_ROW) * 150;
        auto circle = d.newCircle(grid_.get(), cx, cy, 52);
        circle->fill =
            engine::RadialGradient{engine::Color::hex(0x9C7BFF), engine::Color::hex(0x2A1280)};
        circle->setStrokeColor(engine::Color::hex(0xF5B324));
        circle->strokeWidth = 3;
        circle->name = "avatar" + std::to_string(number);
        auto frame = sheet_->frameIndex(std::to_string(number));
        if (frame) {
            auto picture = d.newImage(grid_.get(), sheet_, *frame);
            picture->setPosition(cx, cy);
            picture->setScale(0.8f);
        }
        circle->onTap([this, number](const engine::TapEvent&) {
            chooseAvatar(number);
            return true;
        });
        if (chosen && *chosen == number) {
            // The chosen avatar wears a ruby ring with a soft glow, round like the avatar.
            auto glow = d.newCircle(grid_.get(), cx, cy, 66);
            glow->fill = engine::RadialGradient{engine::Color::hex(0xE0213F, 0.55f),
                                                engine::Color::hex(0xE0213F, 0.0f)};
            glow->isDecoration = true;
            // The glow is created after the circle and would cover it, so it is moved behind. Its
            // radius of 66 lets it show around the circle's 52.
            glow->toBack();
            outline_ = d.newCircle(grid_.get(), cx, cy, 57);
            outline_->fill = engine::Paint::none();
            outline_->setStrokeColor(kRed);
            outline_->strokeWidth = 5;
        }
    }
    grid_->setScale(kGridScale);
    // Shifting left by one scaled column, 210, puts the middle column on the panel's centre line.
    grid_->setPosition(-ROW_WIDTH * kGridScale, -kPanelH / 2 + kBarH + 200);

    const float arrowsY = kPanelH / 2 - 70;
    if (page_ > 1) {
        auto back = d.newImage(grid_.get(), "images/myprofile/back-button.png");
        back->name = "previousPage";
        back->setScale(1 / kGridScale);
        // Converts a panel position into the grid's own units: (474 + 194) / 1.2 is about 556.7.
        // The grid must already be scaled and placed, since its y is read here.
        back->setPosition(-40, (arrowsY - grid_->y) / kGridScale);
        back->onTap([this](const engine::TapEvent&) {
            showPage(page_ - 1);
            return true;
        });
    }
    if (last < kOffered) {
        auto next = d.newImage(grid_.get(), "images/myprofile/next-button.png");
        next->name = "nextPage";
        next->setScale(1 / kGridScale);
        next->setPosition(2 * ROW_WIDTH + 40, (arrowsY - grid_->y) / kGridScale);
        next->onTap([this](const engine::TapEvent&) {
            showPage(page_ + 1);
            return true;
        });
    }
    auto count = d.newText(
        grid_.get(), {.text = "Page " + std::to_string(page_) + " of " + std::to_string(kPages),
                      .font = kit::font(1),
                      .fontSize = 22,
                      .align = engine::TextAlign::center,
                      .x = ROW_WIDTH,
                      .y = (arrowsY - grid_->y) / kGridScale});
    count->setScale(1 / kGridScale);
    count->setFillColor(engine::Color::hex(0xC9B8FF));
}

void ProfileScene::chooseAvatar(int number) {
    // The record must be changed first, as both redraws below read the avatar from it. Nothing is
    // written to storage until saveProfile.
    link_.store().avatar = number;
    drawThumbnail();
    showPage(page_);
}

void ProfileScene::saveProfile() {
    // The close button and the back key can both get here; the flag lets only the first call
    // through for this scene object.
    if (saved_) return;
    saved_ = true;
    records::PlayerRecord& store = link_.store();
    // The stored name is passed as the previous one, so this must run before the record is
    // overwritten. Debug mode is then enabled before the debugger is told to show itself, and the
    // record is saved before the overlay goes.
    const SavedName saved = nameToSave(field_->text(), store.username, link_.debugUserName);
    store.username = saved.username;
    if (saved.debug) link_.enableDebug();
    link_.dispatch("debugger", saved.debug ? "show" : "hide", Json::object());
    link_.saveStore();
    app().scenes().hideOverlay();
}

void ProfileScene::hide(engine::ScenePhase phase) {
    // Waits for the final phase, so the listeners below run after the hide has finished and read
    // the record as saveProfile left it.
    if (phase != engine::ScenePhase::did) return;
    if (field_) field_->blur();
    link_.updateThumbnail();
    link_.dispatch("countlyListener", "updateUser", Json::object());
}

}  // namespace game::scenes
