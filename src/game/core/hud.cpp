/*
 * Connects a HUD to its scene in both directions. installHud builds the object and fills the scene
 * state's function table with closures that forward to it, so a caller holding only the state can
 * drive the HUD. The sound, toast and overlay helpers go the other way: they try the scene's hook
 * first and then the app's shared service. The lookups for buttons, text fields and fonts answer
 * with null or an empty string on a miss.
 */
#include "game/core/hud.h"

#include "engine/app/app.h"
#include "engine/display/display.h"
#include "engine/scenes/scene_manager.h"
#include "game/app/globals.h"
#include "game/core/push_button.h"
#include "game/utilities/save_policy.h"
#include "game/utilities/sounds.h"
#include "game/utilities/toast.h"

namespace game::core {

Hud::Hud(HudLink link) : link_(std::move(link)) {
    // Filled in once here so that saveRecords can call the hook untested; the other hooks are
    // tested at each call.
    if (!link_.saveRecords) {
        link_.saveRecords = [] { globals().saves.saveAt(SaveOccasion::hudChange); };
    }
}

Hud::~Hud() = default;

std::shared_ptr<PushButton> Hud::button(const std::string& id) const {
    auto it = buttons_.find(id);
    return it == buttons_.end() ? nullptr : it->second;
}

std::shared_ptr<engine::Text> Hud::textField(const std::string& id) const {
    const auto& layer = state().groups.textFieldsGroup;
    if (!layer) return nullptr;
    // The first child with this name decides: if it is not a text object, the cast gives null and
    // the search ends.
    for (const auto& child : layer->children())
        if (child->name == id) return std::dynamic_pointer_cast<engine::Text>(child);
    return nullptr;
}

std::shared_ptr<engine::DisplayObject> Hud::moreDiamondsImage() const {
    // The member can still hold a picture already taken off the display, so a removed one counts
    // as none.
    return moreDiamonds_ && !moreDiamonds_->isRemoved() ? moreDiamonds_ : nullptr;
}

// Hooks the scene leaves empty fall back to the app's shared services.
void Hud::playTap() const {
    if (link_.playSound) {
        link_.playSound("tap");
    } else if (auto& sounds = globals().sounds) {
        PlaySoundParams once;
        once.volume = 1;
        sounds->playSound("tap", once);
    }
}

void Hud::toast(const std::string& text, double durationMs) const {
    if (link_.toast) {
        link_.toast(text, durationMs);
    } else if (auto& toasts = globals().toast) {
        toasts->show(text, durationMs);
    }
}

void Hud::mute() const {
    if (link_.mute) {
        link_.mute();
    } else if (auto& sounds = globals().sounds) {
        sounds->mute();
    }
}

void Hud::unmute() const {
    if (link_.unmute) {
        link_.unmute();
    } else if (auto& sounds = globals().sounds) {
        sounds->unMute();
    }
}

void Hud::saveRecords() const {
    link_.saveRecords();
}

bool Hud::showOverlay(const std::string& scene, bool fade) const {
    if (link_.showOverlay) return link_.showOverlay(scene, fade);
    // Screens that are not built yet are simply not there.
    auto& scenes = app().scenes();
    if (!scenes.hasScene(scene)) return false;
    engine::SceneOptions options;
    options.isModal = true;
    if (fade) options.effect = engine::SceneEffect::fade;
    return scenes.showOverlay(scene, std::move(options));
}

std::string Hud::font(size_t oneBased) const {
    const auto& fonts = globals().fonts;
    // Font numbers start at 1: with two fonts, 1 gives fonts[0], 2 gives fonts[1], and 0 or 3
    // gives an empty string.
    return oneBased >= 1 && oneBased <= fonts.size() ? fonts[oneBased - 1] : std::string();
}

std::shared_ptr<Hud> installHud(HudLink link) {
    // Taken before link is moved from; it stays valid because it refers into the state, not into
    // link.
    Functions& f = link.state->functions;
    auto hud = std::make_shared<Hud>(std::move(link));
    // The closures hold a plain pointer and do not keep the HUD alive, so the returned owner must
    // outlive every call through the table.
    Hud* h = hud.get();
    f.setupTopBar = [h] { h->setupTopBar(); };
    f.setupDiamondBar = [h] { h->setupDiamondBar(); };
    f.setupButtons = [h] { h->setupButtons(); };
    f.buttonTap = [h](const engine::TouchEvent& event) { return h->buttonTap(event); };
    f.setupTextFields = [h] { h->setupTextFields(); };
    f.updateTextFields = [h] { h->updateTextFields(); };
    f.updateBetAmount = [h](const std::string& direction) { h->updateBetAmount(direction); };
    f.getNextLevelDiamonds = [h] { return h->getNextLevelDiamonds(); };
    f.updateDiamondBar = [h] { h->updateDiamondBar(); };
    f.runDiamondPayout = [h](double x, double y, double total) {
        h->runDiamondPayout(x, y, total);
    };
    f.isDoubleDiamonds = [h] { return h->isDoubleDiamonds(); };
    f.isDoubleCredits = [h] { return h->isDoubleCredits(); };
    return hud;
}

}  // namespace game::core
