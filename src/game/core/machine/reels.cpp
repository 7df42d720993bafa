/*
 * Scrolls the reel columns and brings each one to rest on the drawn result. After build() has
 * filled the slots, startSpinning() sets the columns running and moveReels() installs the handler
 * that calls advance() on each frame. A picture that leaves the window at the bottom is traded for
 * a new one on top: a filler while the column runs free, a result row once a stop is requested.
 * The last trade snaps and bounces the column, then reports it to the ColumnStops. Pictures live
 * here and their icons in the scene state's reelImages, so both lists must change together, slot
 * for slot.
 */
#include "game/core/machine/reels.h"

#include <algorithm>
#include <cmath>

#include "engine/app/app.h"
#include "engine/display/display.h"
#include "engine/time/timers.h"
#include "engine/time/tweens.h"
#include "game/core/state.h"
#include "game/utilities/records.h"

namespace game::core {

namespace {

constexpr double kFreeSpinSpeedFactor = 1.5;
// The drumroll's glow: it comes up over this long, then pulses between the two opacities.
constexpr double kGlowRiseMs = 180;
constexpr double kGlowPulseMs = 560;
constexpr float kGlowLow = 0.55f, kGlowHigh = 1.0f;

}  // namespace

// The ColumnStops is kept by reference and must outlive this object.
Reels::Reels(ReelContext context, ColumnStops& stops)
    : context_(std::move(context)), stops_(stops) {}

Reels::~Reels() = default;

// Must run before a spin: it sizes the per-column lists that advance() and the stop code index
// without checking. The order of creation sets the layers, with the strip over the debug
// rectangles and the glows over the strip.
void Reels::build(engine::Group& parent) {
    const MachineDefinition& def = *context_.definition;
    const ReelWindow& data = def.reelData.data;
    engine::Display& display = context_.app->display();
    rows_ = def.derived.reelRows;
    cellHeight_ = def.derived.cellHeight;
    windowHeight_ = data.reelHeight;

    window_ =
        display.newContainer(&parent, engine::kContentWidth, static_cast<float>(data.reelHeight));
    window_->setAnchor(0, 0);
    window_->setPosition(0, static_cast<float>(data.reelLocationY));
    const int columnCount = static_cast<int>(def.reelData.reelData.size());
    if (data.debugShowBackroundColor) {
        for (const ReelColumn& column : def.reelData.reelData) {
            auto rect = display.newRect(window_.get(), static_cast<float>(column.reelXPosition),
                                        static_cast<float>(data.reelHeight / 2),
                                        static_cast<float>(data.reelWidth),
                                        static_cast<float>(data.reelHeight));
            rect->setFillColor(engine::Color::rgb(1, 1, 0));
            rect->alpha = 0.6f;
        }
    }
    strip_ = display.newGroup(window_.get());
    glows_.clear();
    for (const ReelColumn& column : def.reelData.reelData) {
        auto glow = display.newImageRect(window_.get(), "images/reel-glow.png",
                                         static_cast<float>(data.reelWidth),
                                         static_cast<float>(data.reelHeight));
        glow->setPosition(static_cast<float>(column.reelXPosition),
                          static_cast<float>(data.reelHeight / 2));
        glow->alpha = 0;
        glow->isVisible = false;
        glows_.push_back(glow);
    }
    glowRise_.assign(glows_.size(), 0.0f);

    Tables& tables = context_.state->tables;
    tables.reelsToSpin.assign(columnCount, false);
    stopRequests_.assign(columnCount, 0);
    tables.reelImages.assign(columnCount, {});
    pictures_.assign(columnCount, {});
    for (int column = 1; column <= columnCount; ++column) {
        // A filler three cells tall in slot 2 sets this to 2, so slots 3 and 4 are made
        // transparent while it counts down to 0.
        int covered = 0;  // slots still under a tall filler above them
        for (int slot = 1; slot <= rows_ + 1; ++slot) {
            const bool transparent = covered > 0;
            ReelPicture picture = makeFillerIcon(context_, *strip_, column, transparent, false);
            // With cells 100 high, slot 1 lies at -100, just above the window, slot 2 at 0 and
            // slot 3 at 100.
            picture.image->y = static_cast<float>((slot - 2) * cellHeight_);
            covered = transparent ? covered - 1 : picture.icon.rowsTall - 1;
            picture.icon.rows = slot;
            icons(column).push_back(picture.icon);
            pictures_[column - 1].push_back(std::move(picture.image));
        }
    }
}

std::shared_ptr<engine::Image> Reels::pictureAt(int column, int slot) const {
    if (column < 1 || column > columns()) return nullptr;
    const Pictures& pictures = pictures_[column - 1];
    if (slot < 1 || slot > static_cast<int>(pictures.size())) return nullptr;
    return pictures[slot - 1];
}

// A column at rest ignores the request. Asking again while a column is already taking result rows
// sends it back to row 1, and it takes them all in once more.
void Reels::requestStop(int column) {
    const auto& spinning = context_.state->tables.reelsToSpin;
    if (column < 1 || column > columns() || column > static_cast<int>(spinning.size())) return;
    if (!spinning[column - 1]) return;
    stopRequests_[column - 1] = 1;
}

int Reels::stopRequest(int column) const {
    if (column < 1 || column > static_cast<int>(stopRequests_.size())) return 0;
    return stopRequests_[column - 1];
}

// A stopped column keeps its request at rows_ + 1. Left uncleared, it would make the column stop
// again at its first new picture in the next spin.
void Reels::startSpinning() {
    stopRequests_.assign(pictures_.size(), 0);
    context_.state->tables.reelsToSpin.assign(pictures_.size(), true);
}

std::vector<ResultIcon>& Reels::icons(int column) {
    return context_.state->tables.reelImages[column - 1];
}

void Reels::moveReels(double speed) {
    // The free-spin factor is read once here, so a change in the count does not alter the speed
    // until the next call.
    speed_ = speed * (context_.environment->device().freeSpins > 0 ? kFreeSpinSpeedFactor : 1.0);
    drumrollSounded_ = false;
    glowClockMs_ = 0;
    frameHandler_ = context_.app->addFrameListener(
        [this](const engine::FrameEvent& event) { advance(event.ratio); });
}

void Reels::removeFrameHandler() {
    frameHandler_.disconnect();
    // With the handler gone updateGlows() no longer runs, so a glow still lit has to be hidden
    // here.
    for (const auto& glow : glows_) glow->isVisible = false;
}

std::shared_ptr<engine::Image> Reels::glowAt(int column) const {
    if (column < 1 || column > static_cast<int>(glows_.size())) return nullptr;
    return glows_[column - 1];
}

// The drumroll lasts from its first sound until the last column lands, through the pauses
// while a column lands one scatter short; a quick stop (enough scatters landed) ends it.
bool Reels::drumrollRunning() {
    // Latches for the rest of the spin, until moveReels() clears it.
    if (stops_.isDrumroll()) drumrollSounded_ = true;
    const int needed = context_.definition->machineData.reels.scatterIconsNeeded;
    // With 3 scatters needed this holds only while exactly 2 have landed; a third ends it. The
    // check on needed keeps out machines where scatters do not count.
    return drumrollSounded_ && needed > 0 && stops_.landedScatters() == needed - 1;
}

void Reels::updateGlows(double elapsedMs) {
    if (glows_.empty()) return;
    // Asked on every frame, even with no glow showing, because the call is also what notes the
    // first drumroll.
    const bool drumroll = drumrollRunning();
    glowClockMs_ += elapsedMs;
    // The wave is 0 at the start, 1 after 280 ms and 0 again at 560 ms, which moves the pulse from
    // 0.55 to 1 and back. One clock serves all columns, so their glows beat together.
    const double wave = 0.5 - 0.5 * std::cos(glowClockMs_ / kGlowPulseMs * 2 * 3.14159265358979);
    const float pulse = kGlowLow + (kGlowHigh - kGlowLow) * static_cast<float>(wave);
    const auto& spinning = context_.state->tables.reelsToSpin;
    for (size_t i = 0; i < glows_.size(); ++i) {
        engine::Image& glow = *glows_[i];
        const bool on = drumroll && i < spinning.size() && spinning[i];
        if (!on) {
            glow.isVisible = false;
            glow.alpha = 0;
            // Starting again from 0 lets the next glow fade in; the clock runs on meanwhile, so
            // the pulse itself may be at any height then.
            glowRise_[i] = 0;
            continue;
        }
        float& rise = glowRise_[i];
        // A 60 Hz frame adds about 0.09, so a glow is fully up after some 11 frames.
        rise = std::min(1.0f, rise + static_cast<float>(elapsedMs / kGlowRiseMs));
        glow.isVisible = true;
        glow.alpha = pulse * rise;
    }
}

void Reels::advance(double ratio) {
    // One picture enters a column per frame at most, so a long frame (a stall) must not carry
    // the strip a whole cell: it would open a gap at the top of the window.
    const float displacement = static_cast<float>(std::min(speed_ * ratio, cellHeight_ * 0.95));
    // A ratio of 1 is a sixtieth of a second. The glow follows real time here, without the cap put
    // on the displacement.
    updateGlows(ratio * 1000.0 / 60.0);
    Tables& tables = context_.state->tables;
    for (int column = 1; column <= columns(); ++column) {
        // A column at rest must be left alone, since its bounce tweens are moving the same y.
        if (!tables.reelsToSpin[column - 1]) continue;
        Pictures& pictures = pictures_[column - 1];
        for (const auto& picture : pictures) picture->y += displacement;
        // y is the top edge, so the lowest picture is wholly out of sight by now. The list is not
        // empty: build() fills rows_ + 1 slots, and each trade removes one picture and adds one.
        if (pictures.back()->y > windowHeight_) {
            if (stopRequests_[column - 1] > 0) {
                newPreSelectedReelIcon(column);
            } else {
                newReelIcon(column);
            }
        }
    }
}

void Reels::newReelIcon(int column) {
    if (column < 1 || column > columns()) return;
    shiftDown(column);
    placeOnTop(column, makeFillerIcon(context_, *strip_, column, false, true));
}

// With 3 rows, requests 1, 2 and 3 bring in those result rows and request 4 brings a closing
// filler and stops the column. Each arrival pushes the others down, so result row 1 ends in the
// bottom slot, row 3 in slot 2, and the filler in the hidden slot 1.
void Reels::newPreSelectedReelIcon(int column) {
    if (column < 1 || column > columns()) return;
    int& request = stopRequests_[column - 1];
    const int row = request;
    shiftDown(column);
    placeOnTop(column, row <= rows_ ? makeResultIcon(context_, stops_.drawnGrid(), *strip_, column, row)
                                    : makeFillerIcon(context_, *strip_, column, false, true));
    if (row - 1 >= rows_) {
        stopColumn(column);
    } else {
        request = row + 1;
    }
}

// Overwrites whatever filter a picture has, a scatter glow included.
void Reels::blurAll() {
    for (const Pictures& pictures : pictures_)
        for (const auto& picture : pictures) blurPicture(*picture);
}

void Reels::shiftDown(int column) {
    Pictures& pictures = pictures_[column - 1];
    std::vector<ResultIcon>& slots = icons(column);
    // The column must hold a picture here; only the icon list is checked for being empty.
    pictures.back()->removeSelf();
    pictures.pop_back();
    if (!slots.empty()) slots.pop_back();
}

void Reels::placeOnTop(int column, ReelPicture picture) {
    Pictures& pictures = pictures_[column - 1];
    std::vector<ResultIcon>& slots = icons(column);
    // Measuring from the picture below, not from a fixed height, carries the overshoot of the
    // scroll along and leaves no gap. With cells 100 high and that picture at 5, a single-cell
    // icon goes to -95 and a double one to -195.
    const float below = pictures.empty() ? 0.0f : pictures.front()->y;
    picture.image->y = below - static_cast<float>(picture.icon.rowsTall * cellHeight_);
    pictures.insert(pictures.begin(), std::move(picture.image));
    slots.insert(slots.begin(), picture.icon);
    // Every icon has moved down a slot, so the slot numbers they carry are written again.
    for (size_t i = 0; i < slots.size(); ++i) slots[i].rows = static_cast<int>(i) + 1;
}

void Reels::stopColumn(int column) {
    // Cleared first, so that advance() no longer scrolls the column while it bounces.
    context_.state->tables.reelsToSpin[column - 1] = false;
    if (auto glow = glowAt(column)) glow->isVisible = false;
    for (const auto& picture : pictures_[column - 1]) unblurPicture(*picture);
    coverUnderTallIcons(column);
    snapAndBounce(column);
}

// Makes the cells under a tall icon read as that icon and hides their own pictures. A height of 3
// in slot 2 covers slots 3 and 4. Slot 1 is left out because its picture rests wholly above the
// window.
void Reels::coverUnderTallIcons(int column) {
    Pictures& pictures = pictures_[column - 1];
    std::vector<ResultIcon>& slots = icons(column);
    const int last = static_cast<int>(std::min(slots.size(), pictures.size()));
    for (int slot = 2; slot <= rows_; ++slot) {
        const ResultIcon tall = slots[slot - 1];
        if (tall.rowsTall <= 1) continue;
        // The cap at last lets a tall icon hang over the window's lower edge without running past
        // the lists.
        for (int under = slot + 1; under <= std::min(slot + tall.rowsTall - 1, last); ++under) {
            pictures[under - 1]->alpha = 0;
            ResultIcon& covered = slots[under - 1];
            covered.value = tall.value;
            covered.special = tall.special;
            // The outer loop reaches this cell next; with a height above 1 it would go on to cover
            // cells of its own.
            covered.rowsTall = 1;
        }
    }
}

void Reels::snapAndBounce(int column) {
    const ReelWindow& data = context_.definition->reelData.data;
    const double bounceMs = data.bounceTime;
    const Pictures& pictures = pictures_[column - 1];
    const std::vector<ResultIcon>& slots = icons(column);
    engine::Tweens& tweens = context_.app->tweens();
    for (int slot = 1; slot <= static_cast<int>(pictures.size()); ++slot) {
        const auto& picture = pictures[slot - 1];
        const int tall = slot <= static_cast<int>(slots.size()) ? slots[slot - 1].rowsTall : 1;
        // Slot 1 is lifted by its full height, so with cells 100 high a double filler rests at
        // -200 and its bottom edge meets the window's top.
        const float rest = slot == 1 ? static_cast<float>(-tall * cellHeight_)
                                     : static_cast<float>((slot - 2) * cellHeight_);
        picture->y = rest;
        engine::TweenProps down;
        down.y = rest + static_cast<float>(data.bounceDistance);
        engine::TweenOptions downOptions;
        downOptions.timeMs = bounceMs;
        downOptions.easing = engine::Easing::outSine;
        tweens.to(picture, down, downOptions);
        engine::TweenProps back;
        back.y = rest;
        engine::TweenOptions backOptions;
        backOptions.timeMs = bounceMs;
        // Both tweens drive y, so the way back waits exactly as long as the way down lasts.
        backOptions.delayMs = bounceMs;
        backOptions.easing = engine::Easing::inSine;
        tweens.to(picture, back, backOptions);
    }
    // Fires when the way back is due to end. The callback uses this object, so the timer is bound
    // to the scene's lifetime.
    context_.app->timers().after(
        2 * bounceMs, [this, column] { stops_.columnAtRest(column); },
        machineTimerOptions(context_));
}

}  // namespace game::core
