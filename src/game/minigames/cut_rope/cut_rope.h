#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/connection.h"
#include "engine/display/geometry.h"
#include "engine/physics/world.h"
#include "game/minigames/cut_rope/rig.h"
#include "game/minigames/minigame.h"

namespace engine {
class DisplayObject;
class Group;
class Image;
class Polyline;
class Text;
struct TouchEvent;
}  // namespace engine

// The rope-cutting minigame (scene "minigames/cut_rope/cut_rope"): a ball swings on a rope
// above three barrels with credit values; a swipe across the rope drops it. A barrel pays its
// value, a miss pays the level x 100.
namespace game::minigames::cut_rope {

inline constexpr const char* kName = "cut_rope";

class CutRopeScene final : public MinigameScene {
  public:
    explicit CutRopeScene(const MinigameMachine& machine);
    ~CutRopeScene() override;

    // For tests and tools.
    engine::physics::World* world() const { return world_.get(); }
    const Rig& rig() const { return rig_; }
    const BallKind& ballKind() const { return *kind_; }
    const engine::Image& ballPicture() const { return *ball_; }
    const std::array<double, 3>& barrelValues() const { return values_; }
    bool ballOnRope() const { return onRope_; }
    bool ropeCut() const { return ropeCut_; }
    bool ballInBarrel() const { return inBarrel_; }
    int levelFactorL() const { return levelFactor_; }
    size_t bladeCount() const { return blades_.size(); }
    bool winScreenShown() const { return winScreen_ != nullptr; }
    std::string winText() const;
    // Draws a stroke of the blade from a to b, as a finger's move does.
    void swipe(engine::Vec2 a, engine::Vec2 b);

  protected:
    void build() override;
    void stopPlay() override;
    void destroy() override;

  private:
    struct Blade {
        std::shared_ptr<engine::physics::Body> body;
        std::shared_ptr<engine::Polyline> line;
        double bornMs = 0;
    };

    void buildBarrels();
    void buildRope(engine::Group& layer);
    std::shared_ptr<engine::Text> signLine(const std::string& text);
    void push();
    bool onBackgroundTouch(const engine::TouchEvent& event);
    void onCollision(const engine::physics::Collision& collision);
    void onFrame(double deltaMs);
    void cut();
    void land(double prize, bool inBarrel);
    void end();
    void showWinScreen();

    int levelFactor_ = 3;
    const BallKind* kind_ = &kBallKinds[0];
    std::array<double, 3> values_{};
    std::unique_ptr<engine::physics::World> world_;
    Rig rig_;
    bool onRope_ = true;
    bool ropeCut_ = false;
    bool inBarrel_ = false;
    bool ending_ = false;
    bool bannerHidden_ = false;
    engine::Vec2 lastPoint_{};
    bool swiping_ = false;
    double nowMs_ = 0;
    double restingMs_ = 0;
    std::vector<Blade> blades_;
    std::vector<std::shared_ptr<engine::DisplayObject>> ropePictures_;
    std::shared_ptr<engine::Image> ball_;
    std::shared_ptr<engine::Text> instruction_;
    std::shared_ptr<engine::Text> signLine_;  // what the sign says once the rope is cut
    std::shared_ptr<engine::DisplayObject> winScreen_;
    std::shared_ptr<engine::Text> winLabel_;
    engine::Connection collisions_;
    engine::Connection frames_;
};

}  // namespace game::minigames::cut_rope
