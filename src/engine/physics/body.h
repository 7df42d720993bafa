#pragma once

#include <cstdint>
#include <string>

#include "engine/display/geometry.h"
#include "engine/physics/shapes.h"

class b2Body;

namespace engine::physics {

class World;

// A rigid body of a World. Held by shared_ptr; once removed (or once its world has gone) every
// query returns the last known state and every command does nothing, so a handler holding one
// after removal stays safe.
class Body {
  public:
    Body(const Body&) = delete;
    Body& operator=(const Body&) = delete;

    uint64_t id() const { return id_; }
    const std::string& tag() const { return tag_; }
    double value() const { return value_; }
    BodyKind kind() const { return kind_; }
    bool isRemoved() const { return body_ == nullptr; }

    // Content units and degrees clockwise.
    Vec2 position() const;
    float angle() const;
    // Content units per second.
    Vec2 velocity() const;
    void setVelocity(Vec2 unitsPerSecond);
    void setPosition(Vec2 position);
    // An impulse in newton-seconds (kg m/s) at a point in content units.
    void applyImpulse(Vec2 impulse, Vec2 point);
    void applyImpulse(Vec2 impulse);  // at the centre of mass
    float mass() const;               // kg
    bool isAwake() const;

  private:
    friend class World;
    Body(World& world, b2Body* body, uint64_t id, const BodyDef& def);

    World* world_;
    b2Body* body_;
    uint64_t id_;
    std::string tag_;
    double value_;
    BodyKind kind_;
    Vec2 lastPosition_{};
    float lastAngle_ = 0;
};

}  // namespace engine::physics
