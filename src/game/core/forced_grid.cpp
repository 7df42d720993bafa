/*
 * Lets a chosen grid of icons replace the result of one paid spin. Text is parsed into icon
 * numbers, arm checks them against the machine and stores them as a grid, and take hands that grid
 * out once.
 */
#include "game/core/forced_grid.h"

#include <charconv>


namespace game::core {

namespace {

bool isSeparator(char c) {
    return c == ',' || c == ';' || c == ' ' || c == '\t' || c == '\n';
}

}  // namespace

// Checks only that entries are integers; range and count are left to arm. Empty text gives an
// empty list, not an error.
std::optional<std::vector<int>> ForcedGrid::parse(std::string_view text, std::string& error) {
    std::vector<int> icons;
    size_t at = 0;
    while (at < text.size()) {
        if (isSeparator(text[at])) {
            ++at;
            continue;
        }
        size_t end = at;
        while (end < text.size() && !isSeparator(text[end])) ++end;
        const std::string_view entry = text.substr(at, end - at);
        int value = 0;
        const auto [ptr, ec] = std::from_chars(entry.data(), entry.data() + entry.size(), value);
        // Both tests are needed: ec catches non-numbers and values too large for int, while ptr
        // catches trailing characters, as in "12a", where parsing stops at the a.
        if (ec != std::errc() || ptr != entry.data() + entry.size()) {
            error.assign(1, '"').append(entry).append("\" is not an icon number");
            return std::nullopt;
        }
        icons.push_back(value);
        at = end;
    }
    return icons;
}

bool ForcedGrid::arm(const MachineDefinition& definition, std::span<const int> icons,
                     std::string& error) {
    const int rows = definition.derived.reelRows;
    const int columns = definition.derived.reelColumns;
    const auto cells = static_cast<size_t>(rows) * static_cast<size_t>(columns);
    if (rows < 1 || columns < 1) {
        error = "the machine has no reels";
        return false;
    }
    // A refusal here or below returns before grid_ is touched, so a grid armed earlier stays
    // armed.
    if (icons.size() != cells) {
        error = "needs " + std::to_string(cells) + " icon numbers (" + std::to_string(rows) +
                " rows of " + std::to_string(columns) + ", row by row from the top left), not " +
                std::to_string(icons.size());
        return false;
    }
    const int iconCount = definition.iconCount();
    for (size_t i = 0; i < icons.size(); ++i) {
        if (icons[i] < 1 || icons[i] > iconCount) {
            error = "icon " + std::to_string(icons[i]) + " at position " + std::to_string(i + 1) +
                    " is not on this machine (its icons are 1 to " + std::to_string(iconCount) +
                    ")";
            return false;
        }
    }
    // The top visible row is the last grid row the reels take in.
    ResultGrid grid(rows, columns);
    // On 3 rows of 5, the first number goes to row 3, column 1 and the fifteenth to row 1, column
    // 5.
    for (int row = 1; row <= rows; ++row)
        for (int column = 1; column <= columns; ++column)
            grid.at(rows - row + 1, column) =
                icons[static_cast<size_t>(row - 1) * static_cast<size_t>(columns) +
                      static_cast<size_t>(column - 1)];
    grid_ = std::move(grid);
    return true;
}

std::optional<ResultGrid> ForcedGrid::take(bool freeSpin) {
    // A free spin leaves the grid armed for the next paid spin.
    if (freeSpin || !grid_) return std::nullopt;
    std::optional<ResultGrid> grid = std::move(grid_);
    // A moved-from optional still holds a value, so without the reset the next paid spin would
    // take a grid again.
    grid_.reset();
    return grid;
}

}  // namespace game::core
