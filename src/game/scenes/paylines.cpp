/*
 * Draws a small grid for each payline and fits the whole set on the screen. `create` loads the
 * machine's pay data, uses `points` to drop paylines with no cell in the window, and gives the
 * number left to `layout`, which works in unscaled units. Each chart then combines its layout slot
 * with a second call to `points` at the real square size. All charts share one group, scaled and
 * centred last, once its bounds are known. The banner ad is hidden on creation and asked back
 * after the hide, so those two calls belong together.
 */
#include "game/scenes/paylines.h"

#include <algorithm>
#include <cmath>

#include "engine/app/app.h"
#include "engine/display/display.h"
#include "engine/scenes/scene_manager.h"
#include "game/core/definition.h"
#include "game/scenes/payinfo.h"
#include "game/ui/kit.h"
#include "game/utilities/developer_log.h"

namespace game::scenes {

namespace paylines {

// Positions are the charts' top-left corners before the scene scales the block. A zero or negative
// argument returns the empty layout, which also keeps the division by columns from meeting a zero.
Layout layout(int columns, int rows, int paylineCount) {
    Layout out;
    if (columns <= 0 || rows <= 0 || paylineCount <= 0) return out;
    // Rounding down keeps the sides whole: 5 columns give 140 / 5 = 28, while 3 columns give 46,
    // so that grid is 138 wide and falls slightly short of its 140 slot.
    out.square = std::floor(kChartWidth / static_cast<float>(columns));
    out.chartHeight = out.square * static_cast<float>(rows);
    int perRow = std::min(paylineCount, 4);
    if (paylineCount > 4) {
        int emptiest = paylineCount;
        // The strict comparison below makes the order 4, 3, 5 the tie-break. For 9 paylines, 4
        // leaves three gaps in the last row and 3 leaves none, so rows of 3 win; for 7, the gaps
        // are 1, 2 and 3, so 4 stays. The outer remainder turns a full last row into 0 gaps
        // instead of a whole row of them.
        for (const int candidate : {4, 3, 5}) {
            const int empty = (candidate - paylineCount % candidate) % candidate;
            if (empty < emptiest) {
                emptiest = empty;
                perRow = candidate;
            }
        }
    }
    out.perRow = perRow;
    const float pitchX = kChartWidth + kChartGapX;
    for (int c = 0; c < paylineCount; ++c) {
        const int row = c / perRow, inRow = c % perRow;
        const int rowCount = std::min(perRow, paylineCount - row * perRow);
        // Half the width of the absent charts centres a short row: 7 charts in rows of 4 leave one
        // gap in the second row, which moves right by 164 / 2 = 82. Full rows move by 0.
        const float shift = static_cast<float>(perRow - rowCount) * pitchX / 2;
        out.charts.push_back({shift + static_cast<float>(inRow) * pitchX,
                              static_cast<float>(row) * (out.chartHeight + kChartGapY), c + 1});
    }
    return out;
}

// Points keep the order of the list, duplicates included. Skipped cells make the result shorter,
// so an index into it need not match an index into `positions`.
std::vector<engine::Vec2> points(const std::vector<int>& positions, int columns, int rows,
                                 float square) {
    std::vector<engine::Vec2> out;
    if (columns <= 0 || rows <= 0) return out;
    for (const int cell : positions) {
        if (cell < 1 || cell > columns * rows) continue;
        // Cells count from 1 along a row, then down. With 5 columns, cell 7 is column 1, row 1
        // counted from 0, and at a square of 28 its centre is (42, 42).
        const int column = (cell - 1) % columns, row = (cell - 1) / columns;
        out.push_back({(static_cast<float>(column) + 0.5f) * square,
                       (static_cast<float>(row) + 0.5f) * square});
    }
    return out;
}

}  // namespace paylines

namespace {

constexpr float kTop = 150, kBottom = 1150;
// The charts are drawn larger than their data size so the numbers read on a phone.
constexpr float kMaxBlockWidth = 620;

// Channels pass through unscaled, so they are fractions such as the fallback's 0.54, not values up
// to 255.
engine::Color toColor(const colors::Rgb& c) {
    return engine::Color::rgb(static_cast<float>(c.r), static_cast<float>(c.g),
                              static_cast<float>(c.b));
}

}  // namespace

void PaylinesScene::create(const engine::SceneParams&) {
    engine::Display& d = app().display();
    link_.dispatch("adListener", "hide", Json{{"adType", "banner"}});
    auto bg = d.newImageRect(&view(), "images/pay-screens/bg.png", engine::kContentWidth,
                             engine::kContentHeight);
    bg->setAnchor(0, 0);
    bg->onTouch([](const engine::TouchEvent&) { return true; });

    const payinfo::PayData data = payinfo::loadPayData(
        app(), link_.levelPath, link_.machineData());
    kit::heading(d, &view(), "PAYLINES", 360, 78, 72);

    if (data.combos && data.reels) {
        const int columns = static_cast<int>(data.reels->reelData.size());
        const int rows = data.reels->data.totalReelsTall;
        const auto& lines = data.combos->paylines;
        // Lines that name no cell of the window get no chart.
        std::vector<int> drawn;
        // Only whether a point comes back matters here, so a square of 1 will do. The list keeps
        // 1-based payline numbers: if the second of three has no valid cell, it holds 1 and 3, and
        // the second chart is still labelled 3.
        for (size_t k = 0; k < lines.size(); ++k)
            if (!paylines::points(lines[k].positions, columns, rows, 1).empty())
                drawn.push_back(static_cast<int>(k) + 1);
        const paylines::Layout layout =
            paylines::layout(columns, rows, static_cast<int>(drawn.size()));
        auto block = d.newGroup(&view());
        const float s = layout.square;
        const float gridW = s * static_cast<float>(columns), gridH = s * static_cast<float>(rows);
        for (const paylines::Chart& chart : layout.charts) {
            // `chart.first` counts charts, not paylines, so it has to go through `drawn` to find
            // the payline number; that line's data sits at `k - 1`.
            const int k = drawn[static_cast<size_t>(chart.first - 1)];
            ++charts_;
            const engine::Color colour = toColor(
                core::paylineColor(*data.combos, k).value_or(colors::Rgb{0.54, 0.17, 0.89}));
            const auto pts =
                paylines::points(lines[static_cast<size_t>(k - 1)].positions, columns, rows, s);
            auto group = d.newGroup(block.get());
            group->setPosition(chart.left, chart.top);
            // A small reel window: a gold frame around night-indigo cells.
            auto rim = d.newRoundedRect(group.get(), gridW / 2, gridH / 2, gridW + 12, gridH + 12, 7);
            rim->fill = engine::LinearGradient{kit::kGoldLight, kit::kGoldShade, 90};
            rim->setStrokeColor(kit::kOutline);
            rim->strokeWidth = 2;
            auto well = d.newRect(group.get(), gridW / 2, gridH / 2, gridW + 2, gridH + 2);
            well->setFillColor(kit::kNight);
            // The positions are read unfiltered here, so they need their own range check: a cell
            // outside the grid would write past the vector.
            std::vector<bool> lit(static_cast<size_t>(columns * rows), false);
            for (const int cell : lines[static_cast<size_t>(k - 1)].positions)
                if (cell >= 1 && cell <= columns * rows) lit[static_cast<size_t>(cell - 1)] = true;
            for (int r = 0; r < rows; ++r)
                for (int c = 0; c < columns; ++c) {
                    auto square =
                        d.newRect(group.get(), (c + 0.5f) * s, (r + 0.5f) * s, s - 2, s - 2);
                    if (lit[static_cast<size_t>(r * columns + c)])
                        square->fill = engine::LinearGradient{
                            engine::Color{colour.r, colour.g, colour.b, 0.55f},
                            engine::Color{colour.r * 0.5f, colour.g * 0.5f, colour.b * 0.5f, 0.55f},
                            90};
                    else
                        square->fill = engine::LinearGradient{engine::Color::hex(0x3B2A8F),
                                                              engine::Color::hex(0x22135E), 90};
                }
            if (pts.size() >= 2) {
                // A dark casing under the colour keeps the line clear of the cells.
                auto casing = d.newLine(group.get(), pts);
                casing->setStrokeColor(engine::Color::hex(0x05021A, 0.8f));
                casing->strokeWidth = 7;
                auto line = d.newLine(group.get(), pts);
                line->setStrokeColor(colour);
                line->strokeWidth = 4;
            }
            // Dots also mark a payline with a single valid cell, which gets no line.
            for (const auto& p : pts) {
                auto dot = d.newCircle(group.get(), p.x, p.y, 3.5f);
                dot->setFillColor(engine::Color{1, 1, 1, 0.9f});
            }
            // Its number on a gold tab over the frame's top-left corner.
            auto tab = d.newCircle(group.get(), -2, -2, 14);
            tab->fill = engine::LinearGradient{kit::kGoldLight, kit::kGoldShade, 90};
            tab->setStrokeColor(kit::kOutline);
            tab->strokeWidth = 2;
            auto number = d.newText(group.get(), {.text = std::to_string(k),
                                                  .font = kit::font(2),
                                                  .fontSize = 22,
                                                  .align = engine::TextAlign::center,
                                                  .x = -2,
                                                  .y = -1});
            number->setFillColor(engine::Color::hex(0x3A1A00));
            kit::fitText(*number, 24, 24);
            ++lines_;
        }
        const engine::RectF box = block->localBounds();
        if (!box.empty()) {
            // The tightest limit wins, and 1.3 stops a few charts from growing huge. A box 640
            // wide and 500 high gives 0.97, 2 and 1.3, so the width decides. The offsets below
            // subtract the scaled `box.x` and `box.y` because the content need not start at the
            // group's origin: the number tabs reach above and left of it.
            const float scale = std::min({kMaxBlockWidth / box.w, (kBottom - kTop) / box.h, 1.3f});
            block->setScale(scale);
            block->x = (engine::kContentWidth - box.w * scale) / 2 - box.x * scale;
            block->y = kTop + ((kBottom - kTop) - box.h * scale) / 2 - box.y * scale;
        }
    } else {
        // Combos are tested first, so when both are absent the message names winningCombos.
        utility::print(data.combos ? "reelData JSON is MISSING" : "winningCombos JSON is MISSING");
    }

    auto back = d.newImage(&view(), "images/myprofile/back-button.png", engine::kContentWidth - 70,
                           engine::kContentHeight - 70);
    back->name = "backButton";
    back->onTap([this](const engine::TapEvent&) {
        link_.show(kPayInfoScene, false, {});
        return true;
    });
    kit::closeButton(app().display(), &view(), engine::kContentWidth - 62, 62, [this] { close(); });
    keep(kit::backKey(app(), [this] { close(); }));
}

void PaylinesScene::close() {
    // The check keeps a late call from hiding another overlay that has taken this one's place.
    if (app().scenes().overlay() == this) app().scenes().hideOverlay();
}

void PaylinesScene::hide(engine::ScenePhase phase) {
    if (phase == engine::ScenePhase::did)
        link_.dispatch("adListener", "show", Json{{"adType", "banner"}});
}

}  // namespace game::scenes
