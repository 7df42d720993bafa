/*
 * Builds the settings list from the machine data and connects its switches to the player's record.
 * `create` turns the data into rows with `readRows`, and a switch takes its first position from
 * `startsOn` and its id from the row's key. A press carries that id to `apply`, which writes
 * through `storeValue`, saves, and then acts on the sound. `storedValue` and `storeValue` must
 * therefore know the same keys.
 */
#include "game/scenes/settings.h"

#include "engine/app/app.h"
#include "engine/display/display.h"
#include "engine/scenes/scene_manager.h"
#include "engine/widgets/scroll_view.h"
#include "engine/widgets/switch.h"
#include "game/core/turbo.h"
#include "game/ui/kit.h"
#include "game/utilities/developer_log.h"

namespace game::scenes {

namespace settings {

std::vector<Row> readRows(const Json* machineData) {
    std::vector<Row> rows;
    // Absent data or an absent `settings` entry is a normal case and gives no rows without a
    // message; only a value of the wrong type is logged.
    if (!machineData || !machineData->is_object()) return rows;
    auto it = machineData->find("settings");
    if (it == machineData->end()) return rows;
    if (!it->is_array()) {
        utility::print("settings of machineData is not a list; no settings are shown");
        return rows;
    }
    for (const Json& entry : *it) {
        // Bad fields do not drop a row: an object with neither name nor title still takes its
        // place in the list, with empty strings.
        if (!entry.is_object()) continue;
        Row row;
        if (auto name = entry.find("name"); name != entry.end() && name->is_string())
            row.name = name->get<std::string>();
        if (auto title = entry.find("title"); title != entry.end() && title->is_string())
            row.title = title->get<std::string>();
        auto flag = entry.find("boolean");
        row.hasSwitch = flag != entry.end() && flag->is_boolean() && flag->get<bool>();
        rows.push_back(std::move(row));
    }
    return rows;
}

std::optional<bool> storedValue(const records::PlayerRecord& store, const std::string& key) {
    if (key == "sounds") return store.soundeffects;
    if (key == "notifications") return store.notifications;
    if (key == "specialeffects") return store.specialeffects;
    // Turbo is read from its own module, not from the `store` passed in, although `storeValue`
    // writes it to that record.
    if (key == core::turbo::kSetting) return core::turbo::on();
    return std::nullopt;
}

bool storeValue(records::PlayerRecord& store, const std::string& key, bool on) {
    if (key == "sounds") {
        store.soundeffects = on;
    } else if (key == "notifications") {
        store.notifications = on;
    } else if (key == "specialeffects") {
        store.specialeffects = on;
    } else if (key == core::turbo::kSetting) {
        store.setOther(core::turbo::kSetting, on);
    } else {
        return false;
    }
    return true;
}

bool startsOn(records::PlayerRecord& store, const std::string& key) {
    // A key with no stored value falls back to true, so a switch with an unknown key shows on.
    return storedValue(store, key).value_or(true);
}

}  // namespace settings

namespace {

constexpr float kListX = 50, kListY = 75, kListW = 620, kListH = 980;
constexpr float kRowH = 150;
const engine::Color kCream = engine::Color::hex(0xFFF3D6);

}  // namespace

void SettingsScene::create(const engine::SceneParams&) {
    engine::Display& d = app().display();
    const float w = engine::kContentWidth, h = engine::kContentHeight;
    auto veil = d.newRect(&view(), w / 2, h / 2, w, h);
    veil->fill = engine::Color::rgb(0, 0, 0);
    veil->alpha = 0.6f;
    d.newImage(&view(), "machines/" + link_.levelPath + "/images/modalBG.png", w / 2,
               kListY + kListH / 2);

    // The rows go into this view's content and scroll, while the heading and close button belong
    // to the scene's view and stay put.
    list_ = engine::ScrollView::create(
        app(), &view(), {.x = kListX, .y = kListY, .width = kListW, .height = kListH});
    const std::vector<settings::Row> rows =
        settings::readRows(link_.machineData());
    auto sheet = d.loadSpriteSheet("images/settings/toggles.json", "images/settings/toggles.png");
    records::PlayerRecord& store = link_.store();
    kit::heading(d, &view(), "SETTINGS", w / 2, 205, 64);
    float top = 185;  // below the heading, inside the panel's gold frame
    int index = 0;
    for (const settings::Row& row : rows) {
        ++index;
        // Rows alternate between two tones of the panel's indigo glass.
        auto band = kit::rowBand(d, &list_->content(), kListW / 2, top + kRowH / 2, kListW - 90,
                                 kRowH - 16, index % 2 == 0);
        auto title = d.newText(
            &list_->content(),
            {.text = row.title, .font = kit::font(1), .fontSize = 30, .wrapWidth = 370});
        title->setAnchor(0, 0.5f);
        title->setPosition(68, top + kRowH / 2);
        title->setFillColor(kCream);
        // A long title wraps at 370 and may outgrow its row, so it is shrunk to 120 high: a height
        // of 160 gives a scale of 0.75.
        if (title->height > kRowH - 30) title->setScale((kRowH - 30) / title->height);
        if (row.hasSwitch) {
            auto toggle = engine::Switch::create(
                app(), &list_->content(),
                {.id = row.name,
                 .initialOn = settings::startsOn(store, row.name),
                 .sheet = sheet,
                 .onPress = [this](engine::Switch& s, bool on) { apply(s.id(), on); }});
            toggle->setPosition(kListW - 68 - 60, top + kRowH / 2);
            switches_.push_back(toggle);
            // The whole row is the switch's label: a tap on its text flips it too.
            std::weak_ptr<engine::Switch> weak = toggle;
            // The handlers hold the switch weakly, so they do not extend its life and a tap does
            // nothing once it is gone. `switches_` keeps the owning reference.
            auto flip = [weak](const engine::TapEvent&) {
                if (auto s = weak.lock()) s->press();
                return true;
            };
            for (const auto& part : band->children())
                if (part->name == "band") part->onTap(flip);
            title->onTap(flip);
        }
        top += kRowH;
    }
    // `top` now lies below the last row, and 40 is added as bottom margin. Five rows give 185 +
    // 750 + 40 = 975, within the 980 view; a sixth makes 1125 and needs scrolling.
    list_->setContentSize(kListW, top + 40);

    const engine::Vec2 spot = kit::closeSpot(w / 2, kListY + kListH / 2, 640, 900);
    kit::closeButton(app().display(), &view(), spot.x, spot.y, [this] { close(); });
    keep(kit::backKey(app(), [this] { close(); }));
}

void SettingsScene::apply(const std::string& key, bool on) {
    // An unknown key stops here, so its switch can move but nothing is saved and the sound is left
    // alone.
    if (!settings::storeValue(link_.store(), key, on)) return;
    link_.saveStore();
    if (key == "sounds") {
        if (on)
            link_.unmute();
        else
            link_.mute();
    }
}

// With duplicate keys the first row's switch is returned; a row without a switch gives null. The
// pointer stays owned by the scene.
engine::Switch* SettingsScene::switchFor(const std::string& key) const {
    for (const auto& s : switches_)
        if (s->id() == key) return s.get();
    return nullptr;
}

void SettingsScene::close() {
    // Acts only while this scene is the current overlay, so a late call cannot hide its successor.
    if (app().scenes().overlay() == this) app().scenes().hideOverlay();
}

}  // namespace game::scenes
