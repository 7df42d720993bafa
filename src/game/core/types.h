#pragma once

#include <span>
#include <string>
#include <vector>

#include "game/core/definition.h"

// Value types the machine's pieces pass to each other: the result grid, grid cells and the
// records of a payline evaluation.
namespace game::core {

struct Point {
    double x = 0;
    double y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

// The icon numbers drawn for one spin, by grid row and column (both from 1). Row 1 is the
// first row drawn; in play it comes to rest on the bottom visible row.
class ResultGrid {
  public:
    ResultGrid() = default;
    ResultGrid(int rows, int columns) { reset(rows, columns); }

    void reset(int rows, int columns) {
        rows_ = rows;
        columns_ = columns;
        cells_.assign(static_cast<std::size_t>(rows) * columns, 0);
    }
    void clear() { reset(0, 0); }

    int rows() const { return rows_; }
    int columns() const { return columns_; }
    bool empty() const { return cells_.empty(); }

    int at(int row, int column) const { return cells_[index(row, column)]; }
    int& at(int row, int column) { return cells_[index(row, column)]; }
    std::span<const int> row(int row) const {
        return {cells_.data() + index(row, 1), static_cast<std::size_t>(columns_)};
    }

    friend bool operator==(const ResultGrid&, const ResultGrid&) = default;

  private:
    std::size_t index(int row, int column) const {
        return static_cast<std::size_t>(row - 1) * columns_ + (column - 1);
    }

    int rows_ = 0;
    int columns_ = 0;
    std::vector<int> cells_;
};

// The data of a reel picture. A result icon has its icon number in `value`; a filler has
// value 0, no special, and never counts for anything. The display side wraps this with the
// picture itself.
struct ResultIcon {
    int value = 0;
    int column = 0;
    int rowsTall = 1;
    SpecialPtr special;  // shared with the machine data; replaced, never edited
    int rows = 0;        // the reel slot it rests in, once the column has stopped

    bool isFiller() const { return value == 0; }
};

// What the evaluation reads of one visible cell; the wild flag and multiplier are taken from
// the special once, since every payline through the cell asks for them.
struct CellView {
    CellView() = default;
    CellView(int value, const Special* special)
        : value(value),
          special(special),
          wild(special && special->wild),
          multiplier(special && special->multiplier ? *special->multiplier : 0) {}

    int value = 0;
    const Special* special = nullptr;
    bool wild = false;
    double multiplier = 0;  // 0 when the special has none

    bool isWild() const { return wild; }
};

// A payline that won, as the payout flow and the payline display use it.
struct WinningPayline {
    int payline = 0;               // number of the payline in the pay table, from 1
    int reelsInARow = 0;           // run length
    double paylineMultiplier = 1;  // at least 1
    int firstIconValue = 0;        // icon number the run pays as

    friend bool operator==(const WinningPayline&, const WinningPayline&) = default;
};

// A winning payline as the odds simulation reports it.
struct PaylineReport {
    int iconValue = 0;
    std::string reelsInARow;  // "x" and the run length, e.g. "x3"
    int paylineNum = 0;
    double multipler = 1;
    double payoutValue = 0;  // pay-table entry times the multiplier; no bet, no bonus factor

    friend bool operator==(const PaylineReport&, const PaylineReport&) = default;
};

}  // namespace game::core
