#include "game/core/machine/hud.h"

#include <filesystem>
#include <utility>

#include "engine/app/app.h"
#include "engine/display/display.h"
#include "engine/render/texture_cache.h"
#include "engine/scenes/scene_manager.h"
#include "game/core/events.h"
#include "game/core/machine/push_button.h"
#include "game/core/machine/series_plate.h"
#include "game/core/state.h"
#include "game/utilities/records.h"

namespace game::core {

namespace {
// The fonts of the series plates: the game's first two.
std::vector<std::string> fontsOf(const MachineEnvironment& environment) {
    return {environment.font(1), environment.font(2)};
}
}  // namespace

Hud::Hud(const HudLink& link) : link_(link) {
    watchFreeSpinSeries();
    prefetchOverlayPictures();
}

// The celebrations', the level-up's and the free-spin series' pictures take longer to decode
// than a frame may: decoded on the side while the machine is built, their first showing costs
// only the upload.
void Hud::prefetchOverlayPictures() {
    engine::TextureCache& textures = app().display().textures();
    textures.prefetch("images/fiveofakind.png");
    for (const char* folder : {"images/coinexplode/", "images/coinexplode/sparkles/",
                               "images/free-spins/", "images/level-up/", "images/particles/"}) {
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(textures.resolve(folder), ec))
            if (entry.path().extension() == ".png")
                textures.prefetch(folder + entry.path().filename().string());
    }
}

// The spins of a series end in one `roundOver`: the first one after a free spin closes the
// series and the plate shows what it paid; the next spin takes it away.
void Hud::watchFreeSpinSeries() {
    seriesSpin_ = link_.events.on<SpinStarted>([this](const SpinStarted& spin) {
        if (auto plate = seriesTotal_.lock()) plate->removeSelf();
        seriesRunning_ = spin.freeSpin;
        if (spin.freeSpin) {
            ++seriesPlayed_;
            showSeriesLook(true);
        }
    });
    seriesOver_ = link_.events.on<RoundOver>([this](const RoundOver& over) {
        showSeriesLook(false);
        seriesPlayed_ = 0;
        if (!std::exchange(seriesRunning_, false)) return;
        const auto& layer = state().groups.bigWin;
        if (!layer) return;
        const ReelWindow& window = definition().reelData.data;
        seriesTotal_ = series_plate::showSeriesTotal(
            app(), *layer, over.won, engine::kContentWidth / 2,
            static_cast<float>(window.reelLocationY + window.reelHeight / 2), fontsOf(link_.environment));
    });
}

Hud::~Hud() = default;

namespace {
// What cannot be used during a series stands back.
constexpr float kDimmedAlpha = 0.4f;
const char* const kIdleInSeries[] = {"lowerBetButton", "higherBetButton", "maxBetButton",
                                     "betButton", "paylineButton", "powerupsButton",
                                     "leaderboardsButton"};
// The series' plate stands over the bet's field (no bet is charged while it runs), centred on
// the field's panel, whose middle lies this far above the number.
constexpr float kPanelAboveNumber = 22;
constexpr const char* kSeriesWinLabel = "SERIES WIN";
}  // namespace

// A series looks like one: its plate stands over the bet's field and says which free spin this
// is of how many, the win field is labelled as the series' running total, and the buttons that
// do nothing until it ends are dimmed.
void Hud::showSeriesLook(bool on) {
    for (const char* id : kIdleInSeries)
        if (auto b = button(id)) b->alpha = on ? kDimmedAlpha : 1.0f;
    for (const char* id : {"totalBetLabel", "totalBetText"})
        if (auto field = textField(id)) field->alpha = on ? kDimmedAlpha : 1.0f;
    if (auto label = textField("winLabel")) {
        if (on && label->text() != kSeriesWinLabel) {
            winLabelText_ = label->text();
            label->setText(kSeriesWinLabel);
        } else if (!on && !winLabelText_.empty()) {
            label->setText(winLabelText_);
        }
    }
    if (!on) {
        if (auto plate = seriesPlate_.lock()) plate->removeSelf();
        seriesPlate_.reset();
        return;
    }
    const auto& layer = state().groups.textFieldsGroup;
    auto bet = textField("betAmountText");
    if (!layer || !bet) return;
    // The stored count still holds the spin under way.
    const auto left = static_cast<int>(std::max<int64_t>(0, link_.environment.device().freeSpins - 1));
    auto plate = seriesPlate_.lock();
    if (!plate) {
        plate = series_plate::newSeriesPlate(app(), *layer, bet->x, bet->y - kPanelAboveNumber,
                                              fontsOf(link_.environment));
        seriesPlate_ = plate;
    }
    series_plate::setSeriesPlate(*plate, seriesPlayed_, seriesPlayed_ + left);
}

std::shared_ptr<PushButton> Hud::button(const std::string& id) const {
    auto it = buttons_.find(id);
    return it == buttons_.end() ? nullptr : it->second;
}

std::shared_ptr<engine::Text> Hud::textField(const std::string& id) const {
    const auto& layer = state().groups.textFieldsGroup;
    if (!layer) return nullptr;
    // Names are compared in layer order and the first match is final, even when it is no text
    // object and the result is null.
    for (const auto& child : layer->children())
        if (child->name == id) return std::dynamic_pointer_cast<engine::Text>(child);
    return nullptr;
}

std::shared_ptr<engine::DisplayObject> Hud::moreDiamondsImage() const {
    // A picture removed from the display may still be held here, so callers get null for it.
    return moreDiamonds_ && !moreDiamonds_->isRemoved() ? moreDiamonds_ : nullptr;
}

void Hud::playTap() const {
    link_.environment.playSound("tap");
}

void Hud::toast(const std::string& text, double durationMs) const {
    link_.environment.toast(text, durationMs);
}

void Hud::mute() const {
    link_.environment.mute();
}

void Hud::unmute() const {
    link_.environment.unmute();
}

void Hud::saveRecords() const {
    link_.environment.saveRecords();
}

bool Hud::showOverlay(const std::string& scene, bool fade) const {
    return link_.environment.showOverlay(scene, fade);
}

std::string Hud::font(size_t oneBased) const {
    return link_.environment.font(oneBased);
}

}  // namespace game::core
