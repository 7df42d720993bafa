#pragma once

#include <span>
#include <vector>

#include "game/core/definition.h"
#include "game/core/types.h"

// The visible grid: what the rules read of each cell once the reels have stopped.
namespace game::core {

// Visible cells by visible row (1 at the top) and column (1 at the left). Cells are stored by
// grid position, row by row from the top left, which is how paylines name them.
class VisibleGrid {
  public:
    VisibleGrid() = default;
    VisibleGrid(int rows, int columns) { reset(rows, columns); }

    void reset(int rows, int columns) {
        rows_ = rows;
        columns_ = columns;
        cells_.assign(static_cast<std::size_t>(rows) * columns, CellView());
    }

    int rows() const { return rows_; }
    int columns() const { return columns_; }
    bool empty() const { return cells_.empty(); }

    const CellView& at(int row, int column) const { return cells_[index(row, column)]; }
    CellView& at(int row, int column) { return cells_[index(row, column)]; }
    // By grid position, from 1.
    const CellView& position(int p) const { return cells_[static_cast<std::size_t>(p - 1)]; }

    std::span<const CellView> cells() const { return cells_; }
    std::span<CellView> cells() { return cells_; }

  private:
    std::size_t index(int row, int column) const {
        return static_cast<std::size_t>(row - 1) * columns_ + (column - 1);
    }

    int rows_ = 0;
    int columns_ = 0;
    std::vector<CellView> cells_;
};

// The cell views of the machine's icons, made once (index icon number - 1).
std::vector<CellView> iconViews(const MachineDefinition& definition);

// The visible grid as the reels come to rest: grid row 1 on the bottom row, the last grid row
// on the top row, and an icon k cells tall covering the k - 1 cells below it with its value and
// special.
VisibleGrid restingGrid(const MachineDefinition& definition, const ResultGrid& grid);
// The same into an existing grid, from iconViews and each icon's rowsTall (index icon - 1).
void restingGrid(std::span<const CellView> byIcon, std::span<const int> rowsTall,
                 const ResultGrid& grid, VisibleGrid& out);

// The visible grid of the reel pictures at rest, listed by grid position (the scene's
// `tmpReelIcons`). Pointers into the icons' specials stay valid while the icons live.
VisibleGrid visibleGrid(std::span<const ResultIcon> icons, int rows, int columns);

// The resting cells as result icons, by grid position; `rows` is the reel slot (2 .. rows + 1).
std::vector<ResultIcon> restingCells(const MachineDefinition& definition, const ResultGrid& grid);

// What the evaluation reads of result icons (pointers stay valid while icons lives).
std::vector<CellView> cellViews(const std::vector<ResultIcon>& icons);

}  // namespace game::core
