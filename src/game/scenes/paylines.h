#pragma once

#include <vector>

#include "engine/display/geometry.h"
#include "game/scenes/menu.h"

// The payline chart (scene "scenes/paylines"): every payline of the machine drawn on small
// grids of the reel window, one to a grid, from the machine's own files.
namespace game::scenes {

namespace paylines {

inline constexpr float kChartWidth = 720.0f / 3 - 2 * 50;  // 140
inline constexpr float kChartGapX = 24;
inline constexpr float kChartGapY = 56;

struct Chart {
    float left = 0, top = 0;
    int first = 0;  // 1-based number of its payline
};
struct Layout {
    float square = 0;  // side of a cell's square
    float chartHeight = 0;
    int perRow = 0;  // charts in a full row
    std::vector<Chart> charts;
};
// One payline a chart, in rows of three to five chosen so the last row is as full as it can
// be (four on a tie); a last row that is not full is centred. No columns or rows: no charts.
Layout layout(int columns, int rows, int paylineCount);

// The centres of the squares a payline names, column by column, relative to its chart's
// top-left corner. A cell outside the grid is skipped.
std::vector<engine::Vec2> points(const std::vector<int>& positions, int columns, int rows,
                                 float square);

}  // namespace paylines

class PaylinesScene : public engine::Scene {
  public:
    explicit PaylinesScene(ScreensLink& link) : link_(link) {}
    void create(const engine::SceneParams& params) override;
    void hide(engine::ScenePhase phase) override;

    int chartsDrawn() const { return charts_; }
    int linesDrawn() const { return lines_; }

  private:
    void close();

    ScreensLink& link_;
    int charts_ = 0;
    int lines_ = 0;
};

}  // namespace game::scenes
