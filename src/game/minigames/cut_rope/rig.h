#pragma once

#include <array>
#include <memory>
#include <vector>

#include "engine/display/geometry.h"
#include "engine/physics/world.h"
#include "game/minigames/cut_rope/ball_kinds.h"

// The rope-cutting scene's bodies, without any pictures: ceiling, floor, the rope of 35
// segments, the ball on its end and three barrels with their walls, floors and sensors.
namespace game::minigames::cut_rope {

// The scene's world. At 40 units per metre gravity 20 is 800 units/s2: the 385-unit pendulum
// swings with a period of about 4.4 s (close to the 5 s between pushes) and a cut ball reaches
// the barrels in about 1.3 s. A density unit of 28 kg/m2 makes the pushes swing the balls by
// 20 to 40 degrees, the bowling ball least, the beach ball most, without throwing the ball
// over the rope's hook. Two steps per frame keep the 35-link rope from stretching under the
// heavy balls.
inline constexpr engine::physics::WorldSettings kWorldSettings{.unitsPerMetre = 40,
                                                               .densityScale = 28,
                                                               .stepMs = 1000.0 / 120,
                                                               .velocityIterations = 10,
                                                               .positionIterations = 4,
                                                               .maxStepsPerAdvance = 16};

inline constexpr int kSegments = 35;
inline constexpr float kSegmentSize = 10;  // the rope picture is 10 x 10
inline constexpr float kRopeX = 360;
inline constexpr float kBallJointY = 340;
// The ball's picture starts with its top-left corner here: the ball hangs from the rope's end
// by its left side and swings down from there.
inline constexpr engine::Vec2 kBallTopLeft{360, 310};
inline constexpr std::array<float, 3> kBarrelX{114, 360, 606};
inline constexpr float kBarrelY = 1130;
inline constexpr float kBarrelWidth = 200;
inline constexpr float kBarrelHeight = 190;
inline constexpr float kFloorTopFromBottom = 55;

// Body tags, read back by the collision handler.
inline constexpr const char* kCeiling = "ceiling";
inline constexpr const char* kFloor = "floor";
inline constexpr const char* kSegment = "rope";
inline constexpr const char* kBall = "ball";
inline constexpr const char* kWall = "barrelWall";
inline constexpr const char* kBarrelFloor = "barrelFloor";
inline constexpr const char* kSensor = "barrelSensor";
inline constexpr const char* kBlade = "swipe";

struct Rig {
    std::shared_ptr<engine::physics::Body> ceiling;
    std::shared_ptr<engine::physics::Body> floor;
    std::vector<std::shared_ptr<engine::physics::Body>> segments;
    std::vector<std::shared_ptr<engine::physics::Joint>> joints;
    std::shared_ptr<engine::physics::Body> ball;
    // Per barrel: two walls, the floor and the sensor; floor and sensor carry the value.
    std::vector<std::shared_ptr<engine::physics::Body>> barrelParts;
};

// The top of segment i (1-based): its pivot to the one above.
float segmentTop(int i);
// Builds everything into world; values holds each barrel's value, left to right.
Rig buildRig(engine::physics::World& world, const BallKind& kind,
             const std::array<double, 3>& values);
// The rope and its joints leave the world; the ball keeps its speed.
void cutRope(engine::physics::World& world, Rig& rig);
// A blade segment from a to b, stroke width 14.
std::shared_ptr<engine::physics::Body> addBlade(engine::physics::World& world, engine::Vec2 a,
                                                engine::Vec2 b);

}  // namespace game::minigames::cut_rope
