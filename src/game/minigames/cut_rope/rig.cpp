/*
 * Creates the physics bodies of the rope scene and later takes the rope apart. buildRig hangs a
 * chain of square segments from a static ceiling box by pivots, joins the ball to the last segment
 * and stands the barrels below. It returns the handles in a Rig, and cutRope finds the joints and
 * segments through that same Rig. addBlade does not touch the Rig: each call adds one static bar
 * to the world and returns it.
 */
#include "game/minigames/cut_rope/rig.h"

#include <cmath>
#include <numbers>

#include "engine/display/geometry.h"

namespace game::minigames::cut_rope {

namespace {

using engine::physics::BodyDef;
using engine::physics::BodyKind;
using engine::physics::Box;
using engine::physics::ShapeDef;

constexpr float kBladeWidth = 14;

// x and y are the centre of the box. The material comes in without a geometry and by value, so the
// box can be filled in here without changing the caller's copy.
std::shared_ptr<engine::physics::Body> staticBox(engine::physics::World& world, const char* tag,
                                                 float x, float y, float w, float h,
                                                 ShapeDef material, double value = 0) {
    material.geometry = Box{.width = w, .height = h};
    return world.createBody({.kind = BodyKind::staticBody,
                             .position = {x, y},
                             .shapes = {material},
                             .tag = tag,
                             .value = value});
}

}  // namespace

// Tops lie 10 apart, the segment size written out: segment 1 starts at -5, segment 35 at 335. The
// last one ends at 345, so the ball's joint at 340 falls in its middle.
float segmentTop(int i) {
    return 10.0f * i - 15;
}

Rig buildRig(engine::physics::World& world, const BallKind& kind,
             const std::array<double, 3>& values) {
    Rig rig;
    const float w = engine::kContentWidth;
    const float h = engine::kContentHeight;
    rig.ceiling = staticBox(world, kCeiling, w / 2 - 10, 0, 1, 1,
                            {.density = 0, .friction = 0.5f, .bounce = 0.2f});
    const float floorTop = h - kFloorTopFromBottom;
    // The centre lies half the 5-unit thickness below floorTop, which puts the upper face exactly
    // at floorTop.
    rig.floor = staticBox(world, kFloor, w / 2, floorTop + 2.5f, w, 5,
                          {.density = 1, .friction = 10, .bounce = 0});

    // Moves down the chain with the loop; afterwards it is the last segment, which the ball's
    // pivot needs.
    std::shared_ptr<engine::physics::Body> above = rig.ceiling;
    for (int i = 1; i <= kSegments; ++i) {
        const float top = segmentTop(i);
        auto segment = world.createBody(
            {.kind = BodyKind::dynamicBody,
             .position = {kRopeX, top + kSegmentSize / 2},
             .shapes = {{.geometry = Box{.width = kSegmentSize, .height = kSegmentSize},
                         .density = 15,
                         .friction = 0.5f,
                         .bounce = 0.2f}},
             .tag = kSegment});
        rig.joints.push_back(world.createPivot(*above, *segment, {kRopeX, top}));
        rig.segments.push_back(segment);
        above = segment;
    }

    // The ball's box starts at kBallTopLeft, joined to the rope's end at the joint's point.
    rig.ball =
        world.createBody({.kind = BodyKind::dynamicBody,
                          .position = {kBallTopLeft.x + kind.radius, kBallTopLeft.y + kind.radius},
                          .shapes = {{.geometry = engine::physics::Circle{kind.radius},
                                      .density = kind.density,
                                      .friction = 0.2f,
                                      .bounce = kind.bounce}},
                          .isBullet = true,
                          .tag = kBall});
    // Stored with the rope's own joints, so cutRope releases the ball too. The joint is on the
    // left edge of the ball's box: with a radius of 50 the centre would be (410, 360) and the
    // pivot 50 left of it and 20 above.
    rig.joints.push_back(world.createPivot(*above, *rig.ball, {kRopeX, kBallJointY}));

    const ShapeDef barrelMaterial{.density = 15, .friction = 0.5f, .bounce = 0};
    for (size_t b = 0; b < kBarrelX.size(); ++b) {
        // For the first barrel, centred at 114, the picture spans 14 to 214 and the walls' outer
        // faces stand 10 inside it, at 24 and 204. Walls and floor both end at 1215, 10 above the
        // picture's bottom of 1225.
        const float left = kBarrelX[b] - kBarrelWidth / 2;
        const float right = kBarrelX[b] + kBarrelWidth / 2;
        const float bottom = kBarrelY + kBarrelHeight / 2;
        const float wallH = kBarrelHeight - 10;
        const float wallY = kBarrelY - 5;
        rig.barrelParts.push_back(
            staticBox(world, kWall, left + 10 + 2.5f, wallY, 5, wallH, barrelMaterial));
        rig.barrelParts.push_back(
            staticBox(world, kWall, right - 10 - 2.5f, wallY, 5, wallH, barrelMaterial));
        rig.barrelParts.push_back(staticBox(world, kBarrelFloor, kBarrelX[b], bottom - 10 - 2.5f,
                                            kBarrelWidth - 20, 5, barrelMaterial, values[b]));
        // At the barrel's mid-height, 80 above the top of its floor, so a ball falling in meets
        // the sensor first. It carries the same value as the floor.
        rig.barrelParts.push_back(staticBox(world, kSensor, kBarrelX[b], kBarrelY,
                                            kBarrelWidth - 20, 5, {.isSensor = true}, values[b]));
    }
    return rig;
}

// Joints go before the bodies they connect, so none is left referring to a removed segment.
// Clearing both lists makes a second call do nothing.
void cutRope(engine::physics::World& world, Rig& rig) {
    for (auto& joint : rig.joints) world.removeJoint(joint);
    rig.joints.clear();
    for (auto& segment : rig.segments) world.removeBody(segment);
    rig.segments.clear();
}

std::shared_ptr<engine::physics::Body> addBlade(engine::physics::World& world, engine::Vec2 a,
                                                engine::Vec2 b) {
    const float dx = b.x - a.x;
    const float dy = b.y - a.y;
    // A bar the length of the stroke plus its round ends, so short moves still have a body.
    const float length = std::sqrt(dx * dx + dy * dy) + kBladeWidth;
    // In degrees. A stroke from (0, 0) to (30, 40) gives a bar 64 long, centred at (15, 20) and
    // turned about 53; a stroke without length gives a 14 x 14 square at angle 0.
    const float angle = std::atan2(dy, dx) * 180.0f / std::numbers::pi_v<float>;
    return world.createBody({.kind = BodyKind::staticBody,
                             .position = {(a.x + b.x) / 2, (a.y + b.y) / 2},
                             .angle = angle,
                             .shapes = {{.geometry = Box{.width = length, .height = kBladeWidth},
                                         .density = 3,
                                         .friction = 0.5f,
                                         .bounce = 0.3f}},
                             .tag = kBlade});
}

}  // namespace game::minigames::cut_rope
