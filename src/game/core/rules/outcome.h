#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "engine/core/random.h"
#include "game/core/definition.h"
#include "game/core/rules/paylines.h"
#include "game/core/rules/selection.h"
#include "game/core/rules/visible_grid.h"
#include "game/core/types.h"

// What a spin comes to once its reels have stopped: the special icons' follow-ups (badges,
// bonus count, minigame mark, diamonds, the wild spread's orbs), the scatters and the free
// spins they win, and the paylines walked over the grid the orbs leave. Computed from the
// visible grid alone; play presents it and the odds simulation counts it.
namespace game::core {

// A visible cell: column from 1 at the left, row from 1 at the top.
struct GridCell {
    int column = 0;
    int row = 0;
    friend bool operator==(const GridCell&, const GridCell&) = default;
};

// What play knows of the spin that the rules do not: the bet and the double-diamonds boost.
struct SpinStake {
    double betAmount = 0;
    bool doubleDiamonds = false;
};

// A diamond icon's pay: the bet, twice that for a chest, twice again under double diamonds.
struct DiamondAward {
    GridCell cell;
    bool chest = false;
    double diamonds = 0;
    friend bool operator==(const DiamondAward&, const DiamondAward&) = default;
};

// One orb of the wild spread. The badges are drawn when the reels stop (drawing 0) and again
// as each orb lands (drawing k after the k-th orb, in this list's order); every drawing throws
// one orb from each cell that is still a wild spread. The orbs of one drawing pick their
// targets one after another before any of them lands, and land in the same order.
struct OrbThrow {
    GridCell source;
    GridCell target;          // turned wild as the orb picks it; the source when all were wild
    int drawing = 0;          // the badge drawing that threw it
    bool spreadEnds = false;  // as it landed, the source became a plain wild too
    friend bool operator==(const OrbThrow&, const OrbThrow&) = default;
};

struct SpinOutcome {
    VisibleGrid landed;  // as the reels came to rest
    VisibleGrid grid;    // after the diamonds were paid and the orbs landed: what pays

    int scatterIcons = 0;     // scatters landed (none when scatters win nothing)
    double freeSpinsWon = 0;  // `freeSpinsFromScatters` when the scatters reach the count
    // Bonus badges, counted again at every drawing of the badges, and the win's factor.
    int bonusIcons = 0;
    double bonusFactor = 1;  // 2 x bonusIcons, 1 without
    bool minigame = false;   // a minigame icon that turns came to rest: a minigame is owed
    std::vector<DiamondAward> diamonds;
    double diamondsWon = 0;
    std::vector<OrbThrow> orbs;

    std::vector<WinningPayline> winningPaylines;
    bool isFiveInARow = false;     // a run of exactly five was judged, paying or not
    double paylinePay = 0;         // the records' pay in bets: no bet, no bonus factor
    double totalSpinWinnings = 0;  // `getPaylineWinnings`: paylinePay x bet x bonus factor

    // How many times the badges are drawn.
    int badgeDrawings() const { return 1 + static_cast<int>(orbs.size()); }
};

// The grid as the badges see it at one drawing (0 .. badgeDrawings() - 1): the diamonds paid,
// the targets of every orb that has picked by then made wild, and the sources whose spread has
// ended. The last drawing sees outcome.grid. For the presentation, which redraws the badges.
VisibleGrid gridAtDrawing(const SpinOutcome& outcome, int drawing);

// The special kinds of a cell that the badges act on, by the first that matches.
enum class BadgeKind { none, wildSpread, wild, bonus, minigame, diamonds, scatter };
BadgeKind badgeKind(const Special* special);

// A machine's rules, prepared once after loading; play and the odds simulation resolve every
// spin through one of these. It keeps a reference to the definition, which must outlive it.
class MachineRules {
  public:
    explicit MachineRules(const MachineDefinition& definition);

    const MachineDefinition& definition() const { return *definition_; }
    const PaylineRules& paylines() const { return paylines_; }

    // The visible grid as the reels come to rest on a result grid.
    void restingGrid(const ResultGrid& grid, VisibleGrid& out) const;

    // The spin's outcome from its visible grid. The orbs draw their targets and ends from
    // random, in the order they fly; nothing else is drawn.
    void resolveSpin(const VisibleGrid& grid, engine::Random& random, const SpinStake& stake,
                     SpinOutcome& outcome) const;

  private:
    struct Spreader {
        GridCell cell;
        int drawing = 0;
    };
    void drawBadges(int drawing, const SpinStake& stake, SpinOutcome& outcome,
                    std::vector<Spreader>& thrown) const;
    void payDiamonds(GridCell cell, const SpinStake& stake, SpinOutcome& outcome) const;
    GridCell pickOrbTarget(const VisibleGrid& grid, GridCell source, engine::Random& random) const;
    // The cell's special is its icon's in nearly every cell: then the kinds come from a table.
    bool isIconSpecial(const CellView& cell) const {
        return cell.value >= 1 && cell.value <= static_cast<int>(byIcon_.size()) &&
               cell.special == byIcon_[static_cast<std::size_t>(cell.value - 1)].special;
    }
    BadgeKind kindOf(const CellView& cell) const {
        return isIconSpecial(cell) ? iconBadge_[static_cast<std::size_t>(cell.value - 1)]
                                   : badgeKind(cell.special);
    }

    const MachineDefinition* definition_;
    PaylineRules paylines_;
    std::vector<CellView> byIcon_;
    std::vector<int> rowsTall_;
    std::vector<BadgeKind> iconBadge_;  // by icon number - 1
    std::vector<uint8_t> iconScatter_;  // by icon number - 1: lands as a scatter
    int scatterIconsNeeded_ = 0;
    double freeSpinsFromScatters_ = 0;
};

// The outcome of one spin on a definition, for a single use (play resolves once per spin).
SpinOutcome resolveSpin(const MachineDefinition& definition, const VisibleGrid& grid,
                        engine::Random& random, const SpinStake& stake = {});

// More orbs than this in one spin only come from a machine with many wild spreads on screen;
// the spread stops there rather than run on.
inline constexpr std::size_t kMaxOrbsPerSpin = 4096;

// The cell views of an orb's wild and of a diamond icon that has paid; shared by every grid.
const Special& orbWildSpecial();
const Special& paidDiamondSpecial();

}  // namespace game::core
