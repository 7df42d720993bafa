#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "game/core/definition.h"
#include "game/core/types.h"

// A grid a developer chooses for the next paid spin (the --force-grid option, the developer
// panel). The reels land on it and the same rules as in play read it, so its wilds, wild
// spreads, bonus coins, scatters and minigame icons all do what they do when drawn.
namespace game::core {

class ForcedGrid {
  public:
    // Icon numbers separated by commas, semicolons or blanks. Empty, with the reason in error,
    // when an entry is not a whole number.
    static std::optional<std::vector<int>> parse(std::string_view text, std::string& error);

    // Arms icons for the next paid spin. They are listed as the player sees the reels at rest:
    // by grid position, row by row from the top left (for 5 columns and 3 rows: the top row's
    // five icons, then the middle row's, then the bottom row's). An icon several cells tall
    // covers the cells below it, as in play. False, with the reason in error, when the count is
    // not the machine's number of cells or an icon number is not one of the machine's icons.
    bool arm(const MachineDefinition& definition, std::span<const int> icons, std::string& error);
    void disarm() { grid_.reset(); }
    bool armed() const { return grid_.has_value(); }
    // The armed grid as the reels take it in (grid row 1 lands on the bottom row).
    const std::optional<ResultGrid>& grid() const { return grid_; }

    // The grid the spin that starts now lands: the armed one, once, for the first spin that
    // is not a free spin; free spins of a series keep drawing by the odds.
    std::optional<ResultGrid> take(bool freeSpin);

  private:
    std::optional<ResultGrid> grid_;
};

// Arms the running machine's next paid spin with text's icons (see ForcedGrid::arm). Works in
// debug mode only and once the machine has loaded; returns what was wrong, empty on success.
// The machine scene keeps the grid (scene.cpp).
std::string forceNextGrid(std::string_view text);

}  // namespace game::core
