/*
 * Shows a spin's winning paylines one at a time, as boxes around the run and lines through the
 * columns after it. drawBoxes draws the first record at once and starts a repeating timer; both go
 * through drawRecord, which takes the geometry from layoutPayline and creates the shapes and the
 * throb. The records are read from the shared scene state at each draw. The reel pictures are
 * borrowed and changed in place, so their looks wait in looks_ until stop() writes them back;
 * drawBoxes drops kept looks without restoring them.
 */
#include "game/core/machine/payline_display.h"

#include <algorithm>

#include "engine/app/app.h"
#include "engine/display/display.h"
#include "engine/time/tweens.h"
#include "game/core/round/payout.h"
#include "game/core/state.h"
#include "game/core/turbo.h"
#include "game/utilities/colors.h"

namespace game::core::payline_display {

namespace {

// Each winning payline is shown this long before the next.
constexpr double kCycleMs = 2000;

// A grid position's row: its number divided by the columns, rounded up.
int rowOf(int position, int columns) {
    // Adding columns - 1 makes the integer division round up: with 5 columns, position 5 gives 9 /
    // 5 = 1 and position 6 gives 10 / 5 = 2.
    return (position + columns - 1) / columns;
}

}  // namespace

// Columns inside the run get a box, later ones get lines: with 5 columns and a run of 3 that is
// three boxes, then the entry into column 4, 4 to 5, and 5 to lineEnd. A payline of the wrong
// length or with a position outside the grid comes back empty with valid false.
Layout layoutPayline(const Grid& grid, const std::vector<int>& positions, int reelsInARow) {
    Layout layout;
    const int cells = grid.columns * grid.rows;
    if (grid.columns <= 0 || static_cast<int>(positions.size()) != grid.columns ||
        static_cast<int>(grid.columnCentres.size()) < grid.columns) {
        return layout;
    }
    for (int position : positions) {
        if (position < 1 || position > cells) return layout;
    }
    layout.valid = true;
    const float s = grid.cellHeight;
    const float w = grid.columnWidth;
    auto centre = [&](int i) {
        const int row = rowOf(positions[i], grid.columns);
        return engine::Vec2{grid.columnCentres[i], (row - 1) * s + s / 2};
    };
    for (int i = 0; i < grid.columns; ++i) {
        const int row = rowOf(positions[i], grid.columns);
        const engine::Vec2 c = centre(i);
        if (i < reelsInARow) {
            // The box is as wide as its column but 3 short of the cell at top and bottom: row 2 of
            // 100-high cells spans 103 to 197.
            layout.boxes.push_back(
                {i + 1, positions[i], {c.x - w / 2, (row - 1) * s + 3, w, s - 6}});
            continue;
        }
        // A run of 0 has no previous cell to come from; without i > 0, positions[i - 1] would read
        // before the start.
        if (i == reelsInARow && i > 0) {
            // Enters from the left edge of the column at the height where the line from the
            // previous cell would cross it.
            const int previousRow = rowOf(positions[i - 1], grid.columns);
            const engine::Vec2 previous = centre(i - 1);
            const float towards = row > previousRow ? 1.0f : (row < previousRow ? -1.0f : 0.0f);
            // With cells 100 high, going from row 1 (centre 50) down to row 2 starts the line at
            // height 100; staying in the row keeps it at 50. The 8 lets it begin a little left of
            // the column.
            layout.lines.push_back({{c.x - w / 2 - 8, previous.y + towards * s / 2}, c});
        }
        if (i + 1 < grid.columns) {
            layout.lines.push_back({c, centre(i + 1)});
        } else {
            // The last column's line runs level to the frame; a run over all columns never gets
            // here.
            layout.lines.push_back({c, {grid.lineEnd, c.y}});
        }
    }
    return layout;
}

}  // namespace game::core::payline_display

// ---------------------------------------------------------------------------------------------
// Drawing.

namespace game::core::payline_display {

namespace {

engine::Color toColor(const colors::Rgb& rgb) {
    return engine::Color::rgb(static_cast<float>(rgb.r), static_cast<float>(rgb.g),
                              static_cast<float>(rgb.b));
}

}  // namespace

// A group at the back of the reel window, under the reel pictures; null without a window.
std::shared_ptr<engine::Group> PaylineDisplay::boxesLayer(engine::Display& display) {
    auto badges = link_->state.groups.bonusesGroup;
    engine::Group* window = badges ? badges->parent() : nullptr;
    if (!window) return nullptr;
    auto layer = display.newGroup(nullptr);
    window->insert(0, layer);
    // Needs its own handle: this group hangs under the window, so removing the lines' group would
    // leave it behind.
    boxes_ = layer;
    return layer;
}

void PaylineDisplay::removeDrawing() {
    if (auto old = drawing_.lock()) old->removeSelf();
    if (auto old = boxes_.lock()) old->removeSelf();
}

Grid PaylineDisplay::grid() const {
    const MachineDefinition& def = link_->definition;
    Grid g;
    g.columns = link_->state.number.reelColumns;
    g.rows = link_->state.number.reelRows;
    g.cellHeight = static_cast<float>(def.derived.cellHeight);
    g.columnWidth = static_cast<float>(def.reelData.data.reelWidth);
    for (const ReelColumn& column : def.reelData.reelData) {
        g.columnCentres.push_back(static_cast<float>(column.reelXPosition));
    }
    // The last line stops where the machine's frame begins: the last column's right edge.
    if (!g.columnCentres.empty()) g.lineEnd = g.columnCentres.back() + g.columnWidth / 2;
    return g;
}

// The first look kept wins. When the cycle comes round again the picture may be dimmed or in
// mid-throb, and keeping that would make stop() restore the wrong look.
void PaylineDisplay::remember(const std::shared_ptr<engine::DisplayObject>& picture) {
    for (const Look& look : looks_) {
        if (look.picture.lock() == picture) return;
    }
    looks_.push_back({picture, picture->y, picture->xScale, picture->yScale, picture->alpha});
}

// A pulse cut short by the next spin would otherwise leave its icon enlarged, and dimmed icons
// would scroll away dim.
void PaylineDisplay::stop() {
    cycle_.cancel();
    removeDrawing();
    current_ = 0;
    for (const Look& look : looks_) {
        if (auto p = look.picture.lock()) {
            p->y = look.y;
            p->xScale = look.xScale;
            p->yScale = look.yScale;
            p->alpha = look.alpha;
        }
    }
    looks_.clear();
}

void PaylineDisplay::drawBoxes(const std::vector<ResultIcon>& tmpReelIcons) {
    cycle_.cancel();
    looks_.clear();
    cells_ = tmpReelIcons;
    current_ = 1;
    shown_ = drawRecord(current_);
    engine::TimerOptions options;
    // The callback captures a bare this, so the timer is owned by alive_, which goes with the
    // display.
    options.withOwner(alive_);
    cycle_ = link_->app.timers().every(
        turbo::scaled(kCycleMs), 0,
        [this](int) {
            const int records = static_cast<int>(link_->state.tables.winningPaylines.size());
            // Counted at each firing because the table belongs to the scene state; when it is
            // empty the last drawing stays.
            if (records == 0) return;
            // A record that could not be drawn holds the display where it is.
            if (shown_) current_ = recordAt(current_, records);
            shown_ = drawRecord(current_);
        },
        options);
}

// Draws record k (1-based) in place of the last one. The checks that can refuse it come before
// removeDrawing, so a false return leaves the previous drawing on screen.
bool PaylineDisplay::drawRecord(int k) {
    SceneState& state = link_->state;
    const auto& records = state.tables.winningPaylines;
    if (k < 1 || k > static_cast<int>(records.size())) return false;
    const WinningPayline& record = records[k - 1];
    const WinningCombos& combos = link_->definition.winningCombos;
    // The colour follows the record's place in the winning list, not its payline number.
    const std::optional<colors::Rgb> rgb = paylineColor(combos, k);
    if (!rgb || record.payline < 1 || record.payline > static_cast<int>(combos.paylines.size())) {
        return false;
    }
    const Grid g = grid();
    const Layout layout =
        layoutPayline(g, combos.paylines[record.payline - 1].positions, record.reelsInARow);
    auto parent = state.groups.bonusesGroup;
    if (!layout.valid || !parent) return false;

    engine::App& app = link_->app;
    engine::Display& display = app.display();
    removeDrawing();
    auto group = display.newGroup(parent.get());
    drawing_ = group;
    const engine::Color colour = toColor(*rgb);
    // The box of a pulsing icon lies under the reel pictures, so the icon grows over its
    // border instead of being cut by it; the other boxes (special icons, which may fill their
    // cell) and the lines stay above the reels.
    std::shared_ptr<engine::Group> under = boxesLayer(display);
    if (!under) under = group;

    auto pictureOfPosition = [&](int position) -> std::shared_ptr<engine::DisplayObject> {
        if (position < 1 || position > static_cast<int>(cells_.size())) {
            return nullptr;
        }
        const ResultIcon& cell = cells_[position - 1];
        return link_->surface.pictureAt(cell.column, cell.rows);
    };
    std::vector<int> boxed;
    const ReelTimings& reels = link_->definition.machineData.reels;
    for (const Box& box : layout.boxes) {
        // The size test must stand before the special test, since it guards that index into
        // cells_; layoutPayline has already ruled out positions below 1.
        const bool pulses = reels.throbWinningPayline &&
                            box.position <= static_cast<int>(cells_.size()) &&
                            !cells_[box.position - 1].special;
        auto frame =
            display.newRoundedRect(pulses ? under.get() : group.get(), box.rect.x + box.rect.w / 2,
                                   box.rect.y + box.rect.h / 2, box.rect.w, box.rect.h, 4);
        frame->fill = engine::Paint::none();
        frame->strokeWidth = 7;
        frame->strokeColor = colour;
        boxed.push_back(box.position);
        auto picture = pictureOfPosition(box.position);
        if (!picture) continue;
        remember(picture);
        // A record shown earlier may have dimmed this icon to 0.2, so it is brought back to full
        // once its look is kept.
        picture->alpha = 1;
        if (pulses) {
            const float x0 = picture->xScale, y0 = picture->yScale, top = picture->y;
            engine::TweenProps up;
            up.xScale = x0 * 1.2f;
            up.yScale = y0 * 1.2f;
            up.y = top - 8;
            engine::TweenProps back;
            back.xScale = x0;
            back.yScale = y0;
            back.y = top;
            engine::TweenOptions rise;
            rise.timeMs = 500;
            rise.easing = engine::Easing::outSine;
            rise.tag = "bonusTag";
            rise.decoration = true;  // the throb repeats with the cycle while at rest
            engine::TweenOptions fall = rise;
            // The fall waits out the 500 ms rise, so the icon peaks at 1.2 times its scale and is
            // back at rest after 1000 ms.
            fall.delayMs = 500;
            fall.easing = engine::Easing::inSine;
            app.tweens().to(picture, up, rise);
            app.tweens().to(picture, back, fall);
        }
    }
    const float lineWidth = static_cast<float>(link_->definition.machineData.paylineStrokeWidth);
    for (const Segment& segment : layout.lines) {
        auto line = display.newLine(group.get(), {segment.from, segment.to});
        line->strokeColor = colour;
        line->strokeWidth = lineWidth > 0 ? lineWidth : 1;
    }
    if (reels.dimNonWinningReelIcons) {
        for (int position = 1; position <= static_cast<int>(cells_.size()); ++position) {
            if (std::find(boxed.begin(), boxed.end(), position) != boxed.end()) continue;
            if (cells_[position - 1].special) continue;
            auto picture = pictureOfPosition(position);
            // A picture at alpha 0 stays hidden; dimming it would make it appear. Setting 0.2
            // outright, not multiplying, keeps repeated draws from fading an icon further.
            if (picture && picture->alpha > 0) {
                remember(picture);
                picture->alpha = 0.2f;
            }
        }
    }
    return true;
}

}  // namespace game::core::payline_display
