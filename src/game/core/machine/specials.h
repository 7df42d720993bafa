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
#include "game/core/rules/outcome.h"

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

// The font size of an amount on a diamond icon: from 100 down by 2 until fits(size) says the
// text is no wider than a column (never below 2).
float fittedFontSize(const std::function<bool(float)>& fits);

// The badges as the machine shows a spin's outcome: drawn when the reels have stopped and again
// whenever a wild orb lands. What they show (the orbs' targets, the diamonds, the bonus count)
// comes from the outcome; they decide nothing.
class Badges {
  public:
    explicit Badges(std::shared_ptr<payout::MachineLink> link) : link_(std::move(link)) {}
    ~Badges();

    void drawBadges(const SpinOutcome& outcome, const std::vector<ResultIcon>& visible);
    // The next spin's start: badges, orbs, flips and icon effects go, pictures are put back.
    void clear();

  private:
    struct Touched {
        std::weak_ptr<engine::DisplayObject> picture;
        float x, y, xScale, yScale, rotation;
    };
    void draw(int drawing);
    void showDiamonds(engine::Group& badges, engine::Vec2 c, double amount, float columnWidth);
    void throwOrb(size_t index);
    void orbLanded(size_t index);
    void flipWilds();
    void flipScatters();
    void pulseBonuses();
    void turnIcon(const std::shared_ptr<engine::DisplayObject>& picture);
    void makeWild(Cell cell);
    void replaceSpecial(Cell cell, const SpecialPtr& special);
    void remember(const std::shared_ptr<engine::DisplayObject>& picture);
    void particles(const std::string& effect, float x, float y);
    // Growing scatters leave the reel window's clip while they grow, so that an icon of the
    // top or bottom row is not cut at the window's edge, and come back when the grow is over.
    std::shared_ptr<engine::Group> raisedLayer();
    void liftScatters();
    void lift(const std::shared_ptr<engine::DisplayObject>& picture, engine::Group& raised);
    void dropLifted();
    engine::Vec2 centre(Cell cell) const;
    std::shared_ptr<engine::DisplayObject> picture(Cell cell) const;

    std::shared_ptr<payout::MachineLink> link_;
    SpinOutcome outcome_;
    VisibleGrid shown_;  // the grid as the badges show it now
    int landedOrbs_ = 0;
    int orbsInFlight_ = 0;  // thrown and not yet landed (`orbIcons`)
    std::vector<SpecialPtr> keep_;
    std::vector<std::weak_ptr<engine::DisplayObject>> wildBadges_, bonusBadges_, scatterBadges_;
    std::vector<std::weak_ptr<engine::DisplayObject>> scatterIcons_;
    engine::TimerHandle wildTimer_, bonusTimer_, scatterTimer_;
    std::vector<Touched> touched_;
    struct Lifted {
        std::weak_ptr<engine::DisplayObject> picture;
        std::weak_ptr<engine::DisplayObject> home;  // the group it came from
        size_t index = 0;
        float x, y, xScale, yScale;  // its place and size there
    };
    std::vector<Lifted> lifted_;
    std::shared_ptr<engine::Group> raised_;
    engine::TimerHandle liftTimer_, dropTimer_;
    std::vector<engine::Connection> turning_;
    std::map<std::string, std::weak_ptr<engine::ParticleEmitter>> emitters_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace game::core::specials
