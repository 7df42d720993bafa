#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/connection.h"
#include "engine/core/random.h"
#include "engine/display/display_object.h"
#include "engine/time/timers.h"
#include "game/core/definition.h"

namespace engine {
class ParticleEmitter;
}

namespace game::core::payout {
struct MachineLink;
}

// What special icons do once all reels have stopped: badges over wilds, bonus and scatter
// icons, the wild spread's orbs, the minigame mark and the diamonds paid by diamond icons.
namespace game::core::specials {

struct Cell {
    int column = 0;
    int row = 0;  // visible row, 1 at the top
    bool operator==(const Cell&) const = default;
};

// The cell an orb turns wild: drawn uniformly over the visible cells, drawn again while it hits
// a wild; after as many draws as there are visible cells the spreading icon itself is taken.
Cell pickOrbTarget(int columns, int rows, const std::function<bool(Cell)>& isWild, Cell source,
                   engine::Random& random);

// Whether the spread ends with this orb: the source becomes a plain wild with chance 1 in 3.
inline bool spreadEnds(engine::Random& random) {
    return random.random(1, 3) == 1;
}

// The diamonds a diamond icon pays: the bet, twice that for a chest, twice again under
// double diamonds.
inline double diamondsFor(double bet, bool chest, bool doubleDiamonds) {
    return bet * (chest ? 2 : 1) * (doubleDiamonds ? 2 : 1);
}

// The font size of an amount on a diamond icon: from 100 down by 2 until fits(size) says the
// text is no wider than a column (never below 2).
float fittedFontSize(const std::function<bool(float)>& fits);

// The badges as the machine runs them: drawn by reelsStopped before the visible grid is built,
// and again whenever a wild orb lands.
class Badges {
  public:
    explicit Badges(std::shared_ptr<payout::MachineLink> link) : link_(std::move(link)) {}
    ~Badges();

    void drawBadges();
    // The next spin's start: badges, orbs, flips and icon effects go, pictures are put back.
    void clear();

  private:
    struct Touched {
        std::weak_ptr<engine::DisplayObject> picture;
        float x, y, xScale, yScale, rotation;
    };
    void throwOrb(Cell source);
    void orbLanded(Cell source, Cell target, bool last);
    void flipWilds();
    void flipScatters();
    void pulseBonuses();
    void turnIcon(const std::shared_ptr<engine::DisplayObject>& picture);
    void makeWild(Cell cell);
    void replaceSpecial(Cell cell, const SpecialPtr& special);
    void remember(const std::shared_ptr<engine::DisplayObject>& picture);
    void particles(const std::string& effect, float x, float y);
    engine::Vec2 centre(Cell cell) const;
    std::shared_ptr<engine::DisplayObject> picture(Cell cell) const;

    std::shared_ptr<payout::MachineLink> link_;
    std::vector<std::weak_ptr<engine::DisplayObject>> wildBadges_, bonusBadges_, scatterBadges_;
    std::vector<std::weak_ptr<engine::DisplayObject>> scatterIcons_;
    engine::TimerHandle wildTimer_, bonusTimer_, scatterTimer_;
    std::vector<Touched> touched_;
    std::vector<engine::Connection> turning_;
    std::map<std::string, std::weak_ptr<engine::ParticleEmitter>> emitters_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace game::core::specials
