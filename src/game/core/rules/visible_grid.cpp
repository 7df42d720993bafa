/*
 * Turns a drawn result grid into the cells seen once the reels rest, and lists of result icons
 * into the same compact views for the evaluation. Grid rows count from the bottom and visible rows
 * from the top, so both ways of building resting cells first flip each column and then let tall
 * icons spread downwards within it. The views carry raw pointers to the icons' specials, so the
 * owner of those specials has to outlive the grids and vectors built from them.
 */
#include "game/core/rules/visible_grid.h"

#include <algorithm>

namespace game::core {

std::vector<CellView> iconViews(const MachineDefinition& def) {
    std::vector<CellView> views;
    for (int i = 1; i <= def.iconCount(); ++i) views.emplace_back(i, def.icon(i).special.get());
    return views;
}

// The two spans run in parallel. Only the length of byIcon is tested, so rowsTall needs at least
// as many entries.
void restingGrid(std::span<const CellView> byIcon, std::span<const int> rowsTall,
                 const ResultGrid& grid, VisibleGrid& out) {
    const int rows = grid.rows();
    const int columns = grid.columns();
    // A grid that already has the right size is not cleared, because the first pass writes every
    // cell.
    if (out.rows() != rows || out.columns() != columns) out.reset(rows, columns);
    const auto icons = static_cast<int>(byIcon.size());
    for (int column = 1; column <= columns; ++column) {
        bool anyTall = false;
        for (int v = 1; v <= rows; ++v) {
            // With 3 rows, visible row 1 reads grid row 3 and visible row 3 reads grid row 1.
            const int value = grid.at(rows - v + 1, column);
            const bool known = value >= 1 && value <= icons;
            out.at(v, column) =
                known ? byIcon[static_cast<std::size_t>(value - 1)] : CellView(value, nullptr);
            anyTall |= known && rowsTall[static_cast<std::size_t>(value - 1)] > 1;
        }
        if (!anyTall) continue;
        // A tall icon covers the cells below it; covered cells no longer cover anything.
        for (int v = 1; v < rows; ++v) {
            const CellView tall = out.at(v, column);
            const int value = tall.value;
            const int height =
                value >= 1 && value <= icons ? rowsTall[static_cast<std::size_t>(value - 1)] : 1;
            if (height <= 1) continue;
            const int last = std::min(rows, v + height - 1);
            for (int k = v + 1; k <= last; ++k) out.at(k, column) = tall;
            // Skips the filled cells, whose copied value would otherwise make them cover further
            // rows. With 4 rows and an icon 3 tall at v = 1, last is 3, so row 4 keeps its own
            // icon.
            v = last;
        }
    }
}

VisibleGrid restingGrid(const MachineDefinition& def, const ResultGrid& grid) {
    std::vector<int> rowsTall;
    for (const ReelIcon& icon : def.reelData.reelIcons) rowsTall.push_back(icon.rowsTall);
    VisibleGrid out;
    restingGrid(iconViews(def), rowsTall, grid, out);
    return out;
}

VisibleGrid visibleGrid(std::span<const ResultIcon> icons, int rows, int columns) {
    VisibleGrid out(rows, columns);
    // Surplus icons are ignored, and cells without an icon keep the default view from the
    // constructor.
    const std::size_t n = std::min(icons.size(), out.cells().size());
    for (std::size_t i = 0; i < n; ++i)
        out.cells()[i] = CellView(icons[i].value, icons[i].special.get());
    return out;
}

std::vector<ResultIcon> restingCells(const MachineDefinition& def, const ResultGrid& grid) {
    const int rows = grid.rows();
    const int columns = grid.columns();
    std::vector<ResultIcon> cells(static_cast<std::size_t>(rows) * columns);
    auto at = [&](int visibleRow, int column) -> ResultIcon& {
        return cells[static_cast<std::size_t>(visibleRow - 1) * columns + (column - 1)];
    };
    for (int column = 1; column <= columns; ++column) {
        for (int v = 1; v <= rows; ++v) {
            const int value = grid.at(rows - v + 1, column);
            ResultIcon& icon = at(v, column);
            icon.value = value;
            icon.column = column;
            icon.rows = v + 1;
            // A value outside the icon range is kept, but with the default height and special.
            if (value >= 1 && value <= def.iconCount()) {
                icon.rowsTall = def.icon(value).rowsTall;
                icon.special = def.icon(value).special;
            }
        }
        // A tall icon covers the cells below it; covered cells no longer cover anything.
        for (int v = 1; v < rows; ++v) {
            const ResultIcon top = at(v, column);
            for (int k = 1; k < top.rowsTall && v + k <= rows; ++k) {
                ResultIcon& covered = at(v + k, column);
                covered.value = top.value;
                covered.special = top.special;
                // Height 1 stops this cell from covering others when the walk reaches it. Its
                // column and reel slot stay its own.
                covered.rowsTall = 1;
            }
        }
    }
    return cells;
}

std::vector<CellView> cellViews(const std::vector<ResultIcon>& icons) {
    std::vector<CellView> views;
    views.reserve(icons.size());
    for (const ResultIcon& icon : icons) views.emplace_back(icon.value, icon.special.get());
    return views;
}

}  // namespace game::core
