/*
 * Carries what the minigames share: loading, curtains, timers, the back key and the payout.
 * create() prepares sounds and input, then calls the subclass's build(); play ends through
 * finish() or the back key, both of which hide the overlay. hide() works in two phases, first
 * stopping timers, tweens and play, then releasing sounds and paying. Once hiding_ is set,
 * schedule(), playSound() and particles() refuse new work, so nothing restarts during the way out.
 */
#include "game/minigames/minigame.h"

#include <algorithm>
#include <cmath>

#include "engine/app/app.h"
#include "engine/display/display.h"
#include "engine/input/input.h"
#include "engine/particles/particle_emitter.h"
#include "engine/scenes/scene_manager.h"
#include "engine/time/tweens.h"
#include "game/app/globals.h"
#include "game/core/operations.h"
#include "game/core/state.h"
#include "game/minigames/launch.h"
#include "game/utilities/developer_log.h"
#include "game/utilities/records.h"
#include "game/utilities/sounds.h"

namespace game::minigames {

MinigameScene::MinigameScene(const MinigameMachine& machine, Setup setup)
    : machine_(machine), setup_(std::move(setup)) {}

MinigameScene::~MinigameScene() = default;

// The level is read before build(), which may base its prizes on it. The blocker is added before
// build() too, so the minigame's own objects lie above it and it catches the touches they leave.
void MinigameScene::create(const engine::SceneParams&) {
    level_ = playerLevel();
    if (auto& sounds = globals().sounds) {
        for (const std::string& name : setup_.sounds) {
            sounds->loadSound(name, assetPath("sounds/" + name + "." + soundExtension()));
            // Records what was really requested, so releaseSounds() destroys these names and no
            // others.
            registeredSounds_.push_back(name);
        }
    }
    backKey_ = app().input().addKeyListener([this](const engine::KeyEvent& e) { return onKey(e); });

    // The whole screen belongs to the minigame: nothing reaches the machine below.
    auto blocker =
        app().display().newRect(&view(), engine::kContentWidth / 2, engine::kContentHeight / 2,
                                engine::kContentWidth, engine::kContentHeight);
    blocker->fill = engine::Paint::none();
    // The blocker paints nothing, so it is marked hit-testable explicitly in order to receive
    // touches.
    blocker->isHitTestable = true;
    blocker->onTouch([](const engine::TouchEvent&) { return true; });
    view().modal = true;
    build();
    buildCurtains();
}

namespace {
constexpr float kCurtainWidth = engine::kContentWidth / 2 + 14;  // the halves overlap a little
const engine::Color kVelvetTop = engine::Color::hex(0x2A1470);
const engine::Color kVelvetBottom = engine::Color::hex(0x0B0630);
const engine::Color kFold = engine::Color::hex(0x3B1A8F);
const engine::Color kGoldLight = engine::Color::hex(0xFFF3B0);
const engine::Color kGoldBody = engine::Color::hex(0xF5B324);
const engine::Color kGoldShade = engine::Color::hex(0xB86E00);

// One half of the curtain, drawn from its inner (gold-trimmed) edge at x = 0 outwards to
// `side` (-1: the left half, 1: the right half).
std::shared_ptr<engine::Group> curtainHalf(engine::Display& d, engine::Group* parent, float side) {
    auto half = d.newGroup(parent);
    const float h = engine::kContentHeight;
    auto velvet = d.newRect(half.get(), side * kCurtainWidth / 2, h / 2, kCurtainWidth, h);
    velvet->fill = engine::LinearGradient{kVelvetTop, kVelvetBottom, 90};
    // Folds: soft lighter pleats, lit from the upper left.
    for (int i = 0; i < 6; ++i) {
        // Multiplying by side mirrors the layout: the folds stand 40, 96 and so on up to 320 units
        // from the inner edge.
        const float x = side * (40.0f + 56.0f * static_cast<float>(i));
        auto fold = d.newRect(half.get(), x, h / 2, 22, h);
        fold->fill = engine::LinearGradient{engine::Color::mix(kFold, kGoldLight, 0.12f),
                                            kVelvetBottom, 90};
        fold->alpha = 0.55f;
        // The offset is not mirrored: in both halves the shadow falls to the right of its fold, in
        // keeping with light from the left.
        auto shade = d.newRect(half.get(), x + 15, h / 2, 8, h);
        shade->fill = engine::Color::rgb(0, 0, 0, 0.25f);
    }
    // The gold trim along the edge where the halves meet, with a jewel on it at eye height.
    auto trim = d.newRect(half.get(), side * 7, h / 2, 14, h);
    // The angle is turned by 180 degrees for the left half, so the two trims mirror each other
    // where they meet.
    trim->fill = engine::LinearGradient{kGoldLight, kGoldShade, side < 0 ? 180.0f : 0.0f};
    auto edge = d.newRect(half.get(), side * 15, h / 2, 2, h);
    edge->fill = engine::Color::hex(0x4A2500);
    auto setting = d.newCircle(half.get(), side * 4, h * 0.45f, 22);
    setting->fill = engine::RadialGradient{kGoldLight, kGoldShade};
    setting->setStrokeColor(engine::Color::hex(0x4A2500));
    setting->strokeWidth = 3;
    auto jewel = d.newCircle(half.get(), side * 4, h * 0.45f, 12);
    jewel->fill = engine::RadialGradient{engine::Color::hex(0xFF9CC8), engine::Color::hex(0xE23C9A)};
    return half;
}

// Eases from 0 to 1 with no jolt at either end: 0.25 gives about 0.16, 0.5 gives 0.5. Input
// outside the range is clamped first.
float smooth(float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}
}  // namespace

// Places the curtains in the view's parent, directly above the view, so they can cover it and stay
// visible while the view itself is hidden. Without a parent there are none, and transitionStep()
// then only switches the view.
void MinigameScene::buildCurtains() {
    engine::Group* layer = view().parent();
    if (!layer) return;
    engine::Display& d = app().display();
    curtains_ = std::make_shared<engine::Group>();
    curtains_->name = "curtains";
    size_t at = 0;
    while (at < layer->numChildren() && layer->child(at).get() != &view()) ++at;
    // If the view isn't found, the loop stops at the child count and the minimum keeps the index
    // within the layer.
    layer->insert(std::min(at + 1, layer->numChildren()), curtains_);
    leftCurtain_ = curtainHalf(d, curtains_.get(), -1);
    rightCurtain_ = curtainHalf(d, curtains_.get(), 1);
    curtains_->isVisible = false;  // open until a transition closes them
}

// In and out alike: over the first half the curtains close over what is there, over the second
// they part on what comes next; the minigame is seen only while it is more than half in.
void MinigameScene::transitionStep(float shown) {
    // The switch falls at 0.5, exactly when the curtains are fully closed, so the change is never
    // seen. At 0.25 or 0.75 closed is 0.5 and they are half drawn.
    view().isVisible = shown >= 0.5f;
    if (!curtains_) return;
    // Something may have been added to the layer since the last step, so the curtains are raised
    // again when they are no longer on top.
    if (auto* layer = curtains_->parent(); layer && layer->children().back() != curtains_)
        layer->bringToFront(*curtains_);
    const float closed = smooth(1 - std::abs(2 * shown - 1));
    curtains_->isVisible = closed > 0.001f;
    // Open, each half (and the jewel standing over its edge) is just off the screen.
    constexpr float kOff = 30;
    // Fully closed, the inner edges lie 14 units beyond the middle on either side, an overlap of
    // 28. Fully open, they rest 30 units off screen, enough to hide the jewel's setting, which
    // reaches 18 units past the edge plus its stroke.
    leftCurtain_->x = closed * (kCurtainWidth + kOff) - kOff;
    rightCurtain_->x = engine::kContentWidth + kOff - closed * (kCurtainWidth + kOff);
}

void MinigameScene::destroy() {
    if (curtains_) curtains_->removeSelf();
    curtains_.reset();
}

// Play begins only after the transition has finished, and not at all if hiding has already
// started.
void MinigameScene::show(engine::ScenePhase phase) {
    if (phase != engine::ScenePhase::did || hiding_) return;
    if (!setup_.traceTag.empty()) utility::printDebug(setup_.traceTag);
    began();
}

// The flags are set before anything is cancelled, so whatever runs during the clean-up can't
// schedule new work. Payment waits for the second phase, and since both finish() and the back key
// end up here, either way out pays the amount stored by then.
void MinigameScene::hide(engine::ScenePhase phase) {
    if (phase == engine::ScenePhase::will) {
        hiding_ = true;
        gameOver_ = true;
        for (const engine::TimerHandle& timer : pending_) timer.cancel();
        pending_.clear();
        // App-wide on purpose: a tween still running in the machine below stops too.
        app().tweens().cancelAll();
        stopPlay();
        return;
    }
    releaseSounds();
    pay();
    backKey_ = {};
}

// Other keys are passed on. The scene leaves on release, without curtains, and only if it is still
// the current overlay.
bool MinigameScene::onKey(const engine::KeyEvent& event) {
    if (!event.isBack) return false;
    // Press and release are both taken, so leaving the app never happens while we are up.
    if (event.phase != engine::KeyPhase::up || hiding_) return true;
    if (!setup_.backKeyLogLine.empty()) utility::print(setup_.backKeyLogLine);
    gameOver_ = true;
    if (scenes().overlay() == this) scenes().hideOverlay(engine::SceneEffect::none);
    return true;
}

// Ends play at once but keeps the scene up for the delay. If the back key hides it sooner, hide()
// cancels this timer; the overlay test keeps it from closing some other scene.
void MinigameScene::finish(double endDelayMs) {
    gameOver_ = true;
    schedule(endDelayMs, [this] {
        if (scenes().overlay() == this)
            scenes().hideOverlay(engine::SceneEffect::scene, kTransitionMs);
    });
}

void MinigameScene::releaseSounds() {
    if (auto& sounds = globals().sounds) {
        for (const std::string& name : registeredSounds_) sounds->destroySound(name);
    }
    registeredSounds_.clear();
}

// Pays once per scene object, whatever the number of hides.
void MinigameScene::pay() {
    if (paid_) return;
    paid_ = true;
    // The flow may open the next overlay; it runs once this one is fully gone.
    core::PayoutControl* payout = &machine_.payout;
    const double amount = amountWon_;
    // Goes to the app's timers directly, because schedule() refuses work while hiding. The
    // callback captures the payout and a copy of the amount instead of this, as the scene may be
    // gone when it runs.
    app().timers().after(0, [payout, amount] { payout->runPayout(core::Json(amount)); });
}

std::string MinigameScene::assetPath(const std::string& relative) const {
    return "minigames/" + setup_.name + "/" + relative;
}

void MinigameScene::playSound(const std::string& shortName) {
    if (hiding_) return;
    if (auto& sounds = globals().sounds) sounds->playSound(shortName);
}

bool MinigameScene::specialEffectsOn() const {
    return globals().storeTable.specialeffects;
}

engine::Random& MinigameScene::random() {
    return globals().random();
}

// Runs fn later unless the scene is hiding, in which case the returned handle is empty and fn
// never runs. Finished timers are dropped on each call, so repeating ones such as a rescheduled
// push don't pile up in pending_.
engine::TimerHandle MinigameScene::schedule(double delayMs, std::function<void()> fn) {
    if (hiding_) return {};
    std::erase_if(pending_, [](const engine::TimerHandle& t) { return !t.pending(); });
    engine::TimerOptions options;
    options.withOwner(lifetime());
    engine::TimerHandle handle = app().timers().after(delayMs, std::move(fn), options);
    pending_.push_back(handle);
    return handle;
}

// Shows only the given strips of a picture, each in its original place. A strip at y = 100 gets a
// clip at 100 with the picture at -100 inside it, so the picture's corner still falls on the
// group's origin.
std::shared_ptr<engine::Group> MinigameScene::bandedImage(engine::Group* parent,
                                                          const std::string& path, float x,
                                                          float y,
                                                          const std::vector<engine::RectF>& bands) {
    engine::Display& d = app().display();
    auto group = d.newGroup(parent);
    group->setPosition(x, y);
    for (const engine::RectF& band : bands) {
        auto clip = d.newContainer(group.get(), band.w, band.h);
        clip->setPosition(band.x, band.y);
        auto picture = d.newImage(clip.get(), path);
        picture->setAnchor(0, 0);
        picture->setPosition(-band.x, -band.y);
    }
    return group;
}

// Returns null when effects are switched off, the scene is hiding or the emitter can't be created,
// so callers must check the result.
std::shared_ptr<engine::DisplayObject> MinigameScene::particles(engine::Group* parent,
                                                                const std::string& definition,
                                                                const std::string& texture, float x,
                                                                float y, float scale) {
    if (!specialEffectsOn() || hiding_) return nullptr;
    auto emitter = engine::ParticleEmitter::create(app(), parent, definition, texture);
    if (!emitter) return nullptr;
    emitter->setPosition(x, y);
    emitter->setScale(scale);
    return emitter;
}

}  // namespace game::minigames
