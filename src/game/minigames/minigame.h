#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/connection.h"
#include "engine/display/geometry.h"
#include "engine/input/events.h"
#include "engine/scenes/scene.h"
#include "engine/time/timers.h"
#include "game/core/round/minigame_launch.h"

namespace engine {
class DisplayObject;
class Group;
class Random;
}  // namespace engine

namespace game::core {
class PayoutControl;
struct SceneState;
}  // namespace game::core

namespace game::minigames {

// What a minigame reaches of the machine: its flags, and the payout flow it hands its prize to.
struct MinigameMachine {
    core::SceneState& state;
    core::PayoutControl& payout;
};

// The way of a minigame's overlay in and out: curtains close over the screen and part again on
// what comes next (the minigame, or the machine once it has gone).
inline constexpr double kTransitionMs = core::kMinigameCurtainsMs;

// What every minigame scene keeps, whatever its game: built anew at each showing; its level,
// sounds and back-key handler taken at load; a full-screen modal view; particles only with
// special effects on; its trace tag once visible; the end delay and the fade; the back key
// ending it at once with what was won so far; its timers and every running tween cancelled
// when hiding begins; and, once hidden, its sounds released and the amount handed to the
// machine's payout flow.
class MinigameScene : public engine::Scene {
  public:
    struct Setup {
        std::string name;                 // the folder under minigames/
        std::vector<std::string> sounds;  // short names under minigames/<name>/sounds/
        std::string traceTag;             // written once visible; empty: none
        std::string backKeyLogLine;       // developer log line of the back key; may be empty
    };

    MinigameScene(const MinigameMachine& machine, Setup setup);
    ~MinigameScene() override;

    void create(const engine::SceneParams& params) final;
    void show(engine::ScenePhase phase) final;
    void hide(engine::ScenePhase phase) final;
    // Subclasses that override this call it too: it takes the curtains away.
    void destroy() override;
    void transitionStep(float shown) final;

    double amountWon() const { return amountWon_; }
    bool isGameOver() const { return gameOver_; }
    bool isHiding() const { return hiding_; }
    // The player's level read at load.
    double level() const { return level_; }

  protected:
    // Builds the view (the full-screen blocker is already at the bottom of it).
    virtual void build() = 0;
    // The overlay has finished appearing.
    virtual void began() {}
    // Hiding has begun: end frame listeners and anything else that is not a timer or tween.
    virtual void stopPlay() {}

    // "minigames/<name>/<relative>".
    std::string assetPath(const std::string& relative) const;
    void playSound(const std::string& shortName);
    bool specialEffectsOn() const;
    engine::Random& random();

    // A delayed step of the game; every one is cancelled when hiding begins.
    engine::TimerHandle schedule(double delayMs, std::function<void()> fn);
    void setAmountWon(double amount) { amountWon_ = amount; }
    void markGameOver() { gameOver_ = true; }
    // The game is over: after the end delay the overlay hides with a fade.
    void finish(double endDelayMs);

    // A particle burst at (x, y) in parent, scaled; nothing (null) while special effects are
    // off or when the definition does not load.
    std::shared_ptr<engine::DisplayObject> particles(engine::Group* parent,
                                                     const std::string& definition,
                                                     const std::string& texture, float x, float y,
                                                     float scale);

    // A picture that is clear but for some bands (a frame round a hole, a vignette), drawn as
    // one clipped copy per band, so its clear parts cost no fill in a frame that is redrawn at
    // every tick. Its top-left corner sits at (x, y) in parent; the bands are boxes in its own
    // pixels, from its top-left corner, and must not overlap.
    std::shared_ptr<engine::Group> bandedImage(engine::Group* parent, const std::string& path,
                                               float x, float y,
                                               const std::vector<engine::RectF>& bands);

  private:
    bool onKey(const engine::KeyEvent& event);
    void buildCurtains();
    void releaseSounds();
    void pay();

    MinigameMachine machine_;
    Setup setup_;
    double level_ = 1;
    double amountWon_ = 0;
    bool gameOver_ = false;
    bool hiding_ = false;
    bool paid_ = false;
    std::vector<std::string> registeredSounds_;
    std::vector<engine::TimerHandle> pending_;
    engine::Connection backKey_;
    // Above the view in the scenes' layer, so it covers whatever the minigame adds to its view.
    std::shared_ptr<engine::Group> curtains_;
    std::shared_ptr<engine::Group> leftCurtain_, rightCurtain_;
};

}  // namespace game::minigames
