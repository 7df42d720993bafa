#pragma once

#include <cstdint>
#include <type_traits>
#include <vector>

#include "engine/core/random.h"
#include "game/core/definition.h"
#include "game/core/types.h"

// Which icons land: the whole result grid is drawn when a spin starts, one row at a time, each
// row either a forced combination or cells drawn by the icons' weights.
namespace game::core {

// The developer switches that replace parts of the next grid; each is cleared by the row that
// uses it.
struct DeveloperSwitches {
    bool isDebugMinigame = false;
    bool isDebugFiveRow = false;
    bool isDebugFreeSpins = false;
    bool isDebugMegaWin = false;

    bool anyOn() const {
        return isDebugMinigame || isDebugFiveRow || isDebugFreeSpins || isDebugMegaWin;
    }
};

// The draw data of one machine, prepared once after loading. It keeps its own copies, so it
// does not depend on the definition staying alive.
class SymbolSelector {
  public:
    explicit SymbolSelector(const MachineDefinition& definition);

    // `getReelColumns`: a new result grid. Developer switches that a row uses are cleared in
    // `flags`; minigameOddsRunning is whether the minigame-odds boost runs now.
    ResultGrid getReelColumns(engine::Random& random, DeveloperSwitches& flags,
                              bool minigameOddsRunning);
    // The same for a flag table that holds the four switches among others (the scene's).
    template <class Flags>
    requires(!std::is_same_v<Flags, DeveloperSwitches>) ResultGrid
        getReelColumns(engine::Random& random, Flags& flags, bool minigameOddsRunning) {
        DeveloperSwitches switches{flags.isDebugMinigame, flags.isDebugFiveRow,
                                   flags.isDebugFreeSpins, flags.isDebugMegaWin};
        ResultGrid grid = getReelColumns(random, switches, minigameOddsRunning);
        flags.isDebugMinigame = switches.isDebugMinigame;
        flags.isDebugFiveRow = switches.isDebugFiveRow;
        flags.isDebugFreeSpins = switches.isDebugFreeSpins;
        flags.isDebugMegaWin = switches.isDebugMegaWin;
        return grid;
    }
    // The same into an existing grid, which is resized as needed (the simulation reuses one).
    void drawGrid(engine::Random& random, DeveloperSwitches& flags, bool minigameOddsRunning,
                  ResultGrid& grid);

    // One cell of column (from 1) by weight: the icons 1 .. maxReelNumber in shuffled order,
    // r from 1 to T - 1, the first icon whose weight covers r (so the icon shuffled last gives
    // up one unit). No wild-spread limit here.
    int weightedIcon(int column, engine::Random& random);
    // A filler for column: uniform over 1 .. maxReelNumber, without weights.
    int fillerIcon(int column, engine::Random& random) const;

    int rows() const { return rows_; }
    int columns() const { return static_cast<int>(columns_.size()); }

  private:
    struct Column {
        int maxReelNumber = 1;
        long long totalWeight = 0;
        std::vector<int> weighted;          // icons of the column with a weight above 0
        std::vector<long long> cumulative;  // running weight up to each icon, in icon order
        std::vector<uint8_t> byUnit;        // weight unit 1 .. T -> its icon (small weights)
        uint64_t spanInverse = 0;           // 2^64 / (T - 1), rounded up: division by multiplying
    };

    bool drawForcedRow(engine::Random& random, bool minigameOddsRunning, ResultGrid& grid, int row);
    int drawCell(engine::Random& random, DeveloperSwitches& flags, int row, int column,
                 bool& gridHasWildSpread);

    int rows_ = 0;
    std::vector<Column> columns_;
    std::vector<int> odds_;         // by icon number - 1
    std::vector<bool> wildSpread_;  // by icon number - 1
    std::vector<std::vector<int>> forcedCombos_;
    double forcedResultPercentage_ = 0;
    int minigameIcon_ = 0;
    int megaWinIcon_ = 1;
    int freeSpinsIcon_ = 0;
    int iconCount_ = 0;
};

// `getPreDefinedIcon` in its simulation mode: the plain record for grid cell (row, column).
ResultIcon resultIconAt(const MachineDefinition& definition, const ResultGrid& grid, int row,
                        int column);

// What a result icon does when it lands, by the first special kind that matches.
enum class LandingEffect { none, wildSpread, wild, scatter, diamonds };
LandingEffect landingEffect(const Special* special);

// The icon whose pay for a run across every column is largest (a later row must be strictly
// larger); 1 when none pays above 0. The developer mega-win switch lands it.
int megaWinIcon(const MachineDefinition& definition);
// The last icon whose special kind has `scatter`; 0 when none.
int lastScatterIcon(const MachineDefinition& definition);

}  // namespace game::core
