/*
 * Turns icon numbers and result-grid cells into pictures placed over a reel column, and starts the
 * sounds and glow of a landing. Fillers and result icons share makePicture(); a filler then loses
 * its value, while a result icon takes the grid's record and sets off its landing effects. Those
 * effects run later through the app's timers, whose options tie them to the scene's lifetime.
 */
#include "game/core/machine/reel_icons.h"

#include "engine/app/app.h"
#include "engine/display/display.h"
#include "engine/time/timers.h"
#include "engine/time/tweens.h"
#include "game/core/rules/selection.h"
#include "game/core/state.h"
#include "game/utilities/records.h"

namespace game::core {

namespace {

// The scatter glow: 500 ms after landing, one pulse of brightness up to full and back.
constexpr double kScatterGlowDelayMs = 500;
constexpr double kScatterGlowMs = 800;
// Wild and diamond sounds follow the landing a moment later.
constexpr double kLandingSoundDelayMs = 250;

// The callback runs after this call has returned, so it holds the environment pointer and its own
// name, not the context reference. That pointer is plain: the owner in the timer options is what
// keeps it from being used after the scene is gone.
void playLater(const ReelContext& context, double delayMs, std::string name) {
    context.app->timers().after(
        delayMs,
        [environment = context.environment, name = std::move(name)] {
            environment->playMachineSound(name, false);
        },
        machineTimerOptions(context));
}

// Columns count from 1 and are not checked here, so the caller must pass one that exists in
// reelData.
ReelPicture makePicture(const ReelContext& context, engine::Group& parent, int column,
                        int iconNumber) {
    ReelPicture picture;
    picture.icon.value = iconNumber;
    picture.icon.column = column;
    // A number outside the definition's icons keeps the default height instead of being looked up.
    if (iconNumber >= 1 && iconNumber <= context.definition->iconCount())
        picture.icon.rowsTall = context.definition->icon(iconNumber).rowsTall;
    picture.image =
        context.app->display().newImage(&parent, context.sheet, std::to_string(iconNumber));
    // With the anchor at the middle of the top edge, y is the top of the picture, so a tall icon
    // reaches down over the cells below it.
    picture.image->setAnchor(0.5f, 0.0f);
    picture.image->x =
        static_cast<float>(context.definition->reelData.reelData[column - 1].reelXPosition);
    return picture;
}

// The column may scroll the picture away during the delay, so the timer and the tween's end hold
// it weakly and check again.
void glowScatter(const ReelContext& context, const std::shared_ptr<engine::Image>& image) {
    std::weak_ptr<engine::Image> weak = image;
    engine::App* app = context.app;
    app->timers().after(
        kScatterGlowDelayMs,
        [app, weak] {
            auto picture = weak.lock();
            if (!picture || picture->isRemoved()) return;
            // This replaces a blur still on the picture; unblurPicture() then leaves the glow
            // alone, because the filter's kind has changed.
            picture->filter = engine::Filter::brightness(0);
            engine::TweenProps props;
            props.filterIntensity = 1;
            engine::TweenOptions options;
            options.timeMs = kScatterGlowMs;
            options.easing = engine::Easing::continuousLoop;
            options.tag = "bonusTag";
            options.onComplete = [weak] {
                if (auto p = weak.lock()) p->filter = engine::Filter::none();
            };
            app->tweens().to(picture, props, options);
        },
        machineTimerOptions(context));
}

}  // namespace

engine::TimerOptions machineTimerOptions(const ReelContext& context) {
    engine::TimerOptions options;
    if (auto owner = context.lifetime.lock()) {
        options.withOwner(owner);
    } else {
        // Returning plain options here would make a timer with no owner, free to fire on pointers
        // that have gone with the scene.
        options.hasOwner = true;  // the machine is gone: the timer never fires
    }
    return options;
}

void blurPicture(engine::Image& image) {
    image.filter = engine::Filter::blurVertical(kReelBlurSize, kReelBlurSigma);
}

void unblurPicture(engine::Image& image) {
    if (image.filter.kind == engine::FilterKind::blurVertical)
        image.filter = engine::Filter::none();
}

ReelPicture makeFillerIcon(const ReelContext& context, engine::Group& parent, int column,
                           bool transparent, bool blurred) {
    const int iconNumber = context.selector->fillerIcon(column, context.environment->random());
    // The number picks the sheet frame and the height, so the value can be cleared only after the
    // picture is made.
    ReelPicture picture = makePicture(context, parent, column, iconNumber);
    // A filler only shows; it never counts for anything.
    picture.icon.value = 0;
    picture.icon.special = nullptr;
    if (transparent) {
        // Stands in for a cell covered by the tall filler above it.
        picture.image->alpha = 0;
        // The hidden pick may itself be a tall icon, but it stands for one cell.
        picture.icon.rowsTall = 1;
    }
    if (blurred && context.environment->specialEffectsOn()) blurPicture(*picture.image);
    return picture;
}

ReelPicture makeResultIcon(const ReelContext& context, const ResultGrid& grid, engine::Group& parent,
                           int column, int row) {
    // The column has no lower check. A filler given here starts no landing effects.
    if (row < 1 || row > grid.rows() || column > grid.columns())
        return makeFillerIcon(context, parent, column, false, true);
    const ResultIcon record = resultIconAt(*context.definition, grid, row, column);
    ReelPicture picture = makePicture(context, parent, column, record.value);
    // The whole record replaces what makePicture() filled in. It must be in place before
    // startLandingEffects(), which chooses by its special.
    picture.icon = record;
    if (context.environment->specialEffectsOn()) blurPicture(*picture.image);
    startLandingEffects(context, picture);
    return picture;
}

void startLandingEffects(const ReelContext& context, const ReelPicture& picture) {
    switch (landingEffect(picture.icon.special.get())) {
        case LandingEffect::wildSpread:
            playLater(context, kLandingSoundDelayMs, "wild");
            break;
        case LandingEffect::wild:
            playLater(context, kLandingSoundDelayMs, "wild");
            break;
        case LandingEffect::scatter:
            // Counted from the columns at rest, not as pictures scroll in: an instant stop makes
            // a column take its cells in again.
            if (context.definition->machineData.reels.scatterIconsNeeded <= 0) break;
            // Only the glow depends on special effects; the sound plays either way, at the moment
            // the glow begins.
            if (context.environment->specialEffectsOn()) glowScatter(context, picture.image);
            playLater(context, kScatterGlowDelayMs, "scatter");
            break;
        case LandingEffect::diamonds:
            playLater(context, kLandingSoundDelayMs, "diamonds");
            break;
        case LandingEffect::none:
            break;
    }
}

}  // namespace game::core
