/*
 * Draws the machine's paylines as coloured lines over small grids and serves as the companion page
 * of the pay table, reached and left through link_.show. The geometry is kept apart from the
 * drawing: layout places the charts and points turns cell numbers into coordinates, both without a
 * display. PaylinesScene::create loads the files with the pay table's loader, draws the charts
 * into one group at their data size, and only then scales and centres that group from its measured
 * bounds.
 */
#include "game/scenes/paylines.h"

#include <algorithm>
#include <cmath>

#include "engine/app/app.h"
#include "engine/display/display.h"
#include "engine/scenes/scene_manager.h"
#include "game/core/definition.h"
#include "game/scenes/payinfo.h"
#include "game/utilities/developer_log.h"

namespace game::scenes {

namespace paylines {

// The square's side is rounded down, so a chart never exceeds kChartWidth. With 5 columns, 3 rows
// and 9 paylines the side is 28, the chart height 84, and (9 + 1) / 2 = 5 charts result; the fifth
// stands at left 188, top 134 and starts with payline 9.
Layout layout(int columns, int rows, int paylineCount) {
    Layout out;
    if (columns <= 0 || rows <= 0 || paylineCount <= 0) return out;
    out.square = std::floor(kChartWidth / static_cast<float>(columns));
    out.chartHeight = out.square * static_cast<float>(rows);
    const int charts = (paylineCount + 1) / 2;
    for (int c = 0; c < charts; ++c)
        out.charts.push_back({static_cast<float>(c % 3) * (kChartWidth + kChartGapX),
                              static_cast<float>(c / 3) * (out.chartHeight + kChartGapY),
                              2 * c + 1});
    return out;
}

// Cells are numbered from 1, row by row. With 5 columns and a side of 28, cell 8 is column 2, row
// 1, counted from 0, and its centre is (70, 42). Skipped cells make the result shorter than
// `positions`.
std::vector<engine::Vec2> points(const std::vector<int>& positions, int columns, int rows,
                                 float square) {
    std::vector<engine::Vec2> out;
    if (columns <= 0 || rows <= 0) return out;
    for (const int cell : positions) {
        if (cell < 1 || cell > columns * rows) continue;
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
constexpr float kMaxBlockWidth = 640;

engine::Color toColor(const colors::Rgb& c) {
    return engine::Color::rgb(static_cast<float>(c.r), static_cast<float>(c.g),
                              static_cast<float>(c.b));
}

}  // namespace

void PaylinesScene::create(const engine::SceneParams&) {
    engine::Display& d = app().display();
    if (link_.dispatch) link_.dispatch("adListener", "hide", Json{{"adType", "banner"}});
    auto bg = d.newImageRect(&view(), "images/pay-screens/bg.png", engine::kContentWidth,
                             engine::kContentHeight);
    bg->setAnchor(0, 0);
    bg->onTouch([](const engine::TouchEvent&) { return true; });

    const payinfo::PayData data = payinfo::loadPayData(
        app(), link_.levelPath, link_.machineData ? link_.machineData() : nullptr);
    parts::heading(d, &view(), "PAYLINES", 360, 78, 72);

    // Only these two files matter to the chart; absent machine data does not stop it.
    if (data.combos && data.reels) {
        const int columns = static_cast<int>(data.reels->reelData.size());
        const int rows = data.reels->data.totalReelsTall;
        const auto& lines = data.combos->paylines;
        const paylines::Layout layout =
            paylines::layout(columns, rows, static_cast<int>(lines.size()));
        auto block = d.newGroup(&view());
        const float s = layout.square;
        for (const paylines::Chart& chart : layout.charts) {
            ++charts_;
            auto group = d.newGroup(block.get());
            group->setPosition(chart.left, chart.top);
            // The frame is placed by its centre and is 10 larger than the grid, which leaves a
            // border of 5 on each side.
            auto frame = d.newRoundedRect(group.get(), s * columns / 2, s * rows / 2,
                                          s * columns + 10, s * rows + 10, 6);
            frame->fill = engine::Color{0.04f, 0.02f, 0.16f, 0.75f};
            frame->setStrokeColor(engine::Color::hex(0xB86E00));
            frame->strokeWidth = 2;
            for (int r = 0; r < rows; ++r)
                for (int c = 0; c < columns; ++c) {
                    auto square =
                        d.newRect(group.get(), (c + 0.5f) * s, (r + 0.5f) * s, s - 1, s - 1);
                    square->fill = engine::LinearGradient{engine::Color::hex(0xE4E0EE),
                                                          engine::Color::hex(0xB9B2CC), 90};
                }
            // The second condition covers an odd number of paylines: with 9 of them the last chart
            // starts at 9, and 10 is not drawn.
            for (int k = chart.first; k <= chart.first + 1 && k <= static_cast<int>(lines.size());
                 ++k) {
                const auto pts =
                    paylines::points(lines[static_cast<size_t>(k - 1)].positions, columns, rows, s);
                if (pts.empty()) continue;
                const engine::Color colour = toColor(
                    core::paylineColor(*data.combos, k).value_or(colors::Rgb{0.54, 0.17, 0.89}));
                // A payline with a single valid cell has no segment to draw but still gets its
                // number and counts in lines_. One without valid cells was skipped above.
                if (pts.size() >= 2) {
                    auto line = d.newLine(group.get(), pts);
                    line->setStrokeColor(colour);
                    line->strokeWidth = 4;
                }
                auto number = d.newText(group.get(), {.text = std::to_string(k),
                                                      .font = parts::font(1),
                                                      .fontSize = 19,
                                                      .align = engine::TextAlign::right});
                number->setAnchor(1, 0.5f);
                number->setPosition(-7, pts.front().y);
                number->setFillColor(colour);
                ++lines_;
            }
        }
        const engine::RectF box = block->localBounds();
        // An empty box would make the scale divide by zero.
        if (!box.empty()) {
            // The tightest limit wins: a box of 500 by 400 gives 1.28, 2.5 and 1.3, so 1.28. There
            // is no lower limit, as this chart shrinks to fit instead of scrolling.
            const float scale = std::min({kMaxBlockWidth / box.w, (kBottom - kTop) / box.h, 1.3f});
            block->setScale(scale);
            // The numbers stand left of the charts at negative x, so the box does not start at 0
            // and its scaled origin has to be subtracted.
            block->x = (engine::kContentWidth - box.w * scale) / 2 - box.x * scale;
            block->y = kTop + ((kBottom - kTop) - box.h * scale) / 2 - box.y * scale;
        }
    } else {
        // When both are absent, only winningCombos is reported.
        utility::print(data.combos ? "reelData JSON is MISSING" : "winningCombos JSON is MISSING");
    }

    auto back = d.newImage(&view(), "images/myprofile/back-button.png", engine::kContentWidth - 70,
                           engine::kContentHeight - 70);
    back->name = "backButton";
    back->onTap([this](const engine::TapEvent&) {
        if (link_.show) link_.show(kPayInfoScene, false, {});
        return true;
    });
    parts::closeButton(app(), &view(), engine::kContentWidth - 62, 62, [this] { close(); });
    keep(parts::backKey(app(), [this] { close(); }));
}

void PaylinesScene::close() {
    if (app().scenes().overlay() == this) app().scenes().hideOverlay();
}

// Undoes the banner's hiding from create, and waits for the did phase so that it comes back after
// the scene has gone.
void PaylinesScene::hide(engine::ScenePhase phase) {
    if (phase == engine::ScenePhase::did && link_.dispatch)
        link_.dispatch("adListener", "show", Json{{"adType", "banner"}});
}

}  // namespace game::scenes
