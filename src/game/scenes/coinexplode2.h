#pragma once

// The mega-win celebration (scene "scenes/coinexplode2"): sparkles, spotlights, the count to the
// win, a tap to finish. It credits nothing; its closing hands control back to the payout flow.
#include <memory>
#include <string>

#include "engine/scenes/scene.h"
#include "engine/time/timers.h"
#include "game/core/round/celebrations.h"

namespace engine {
class Text;
}

namespace game::scenes::coinexplode2 {

// How the count runs up to the total.
struct CountPlan {
    double total = 0;  // the credits won, rounded down
    double runningMs = 0;
    int steps = 0;
    double step = 0;  // added each 50 ms
};
CountPlan countPlan(double creditsWon);

// The overlay. Parameters `tier` (unused) and `creditsWon`; the round carries on once it has
// hidden.
class CoinExplodeScene : public engine::Scene {
  public:
    explicit CoinExplodeScene(core::CelebrationsGone& round) : round_(round) {}
    void create(const engine::SceneParams& params) override;
    void show(engine::ScenePhase phase) override;
    void hide(engine::ScenePhase phase) override;

    // For tests: what the count shows and whether the overlay has begun to finish.
    std::string shownText() const;
    bool finishing() const { return finishing_; }

  private:
    void addSparkle();
    void finish();
    void showCount(const std::string& text);  // the count is complete or was tapped: exact total,
                                              // hide 2500 ms later

    core::CelebrationsGone& round_;
    CountPlan plan_;
    double shown_ = 0;
    int sparkle_ = 0;
    bool finishing_ = false;
    std::shared_ptr<engine::Text> count_, shadow_;
    engine::TimerHandle sparkles_, counter_, hideTimer_;
};

}  // namespace game::scenes::coinexplode2
