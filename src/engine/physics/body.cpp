/*
 * Reads and drives one Box2D body, converting between content units and metres through its World
 * and between radians and degrees here. World creates the body and clears body_ on removal; from
 * then on position and angle answer from the values saved at removal, and commands return without
 * effect.
 */
#include "engine/physics/body.h"

#include <box2d/box2d.h>

#include <numbers>

#include "engine/physics/world.h"

namespace engine::physics {

namespace {
constexpr float kDegrees = 180.0f / std::numbers::pi_v<float>;
}

Body::Body(World& world, b2Body* body, uint64_t id, const BodyDef& def)
    : world_(&world),
      body_(body),
      id_(id),
      tag_(def.tag),
      value_(def.value),
      kind_(def.kind),
      lastPosition_(def.position),
      lastAngle_(def.angle) {}

Vec2 Body::position() const {
    if (!body_) return lastPosition_;
    const b2Vec2 p = body_->GetPosition();
    return {world_->toUnits(p.x), world_->toUnits(p.y)};
}

float Body::angle() const {
    return body_ ? body_->GetAngle() * kDegrees : lastAngle_;
}

Vec2 Body::velocity() const {
    // No velocity is saved at removal, so a removed body reports zero.
    if (!body_) return {};
    const b2Vec2 v = body_->GetLinearVelocity();
    return {world_->toUnits(v.x), world_->toUnits(v.y)};
}

void Body::setVelocity(Vec2 unitsPerSecond) {
    if (!body_) return;
    body_->SetLinearVelocity(
        {world_->toMetres(unitsPerSecond.x), world_->toMetres(unitsPerSecond.y)});
}

void Body::setPosition(Vec2 position) {
    if (!body_) return;
    // SetTransform takes both parts, so the current angle is passed back to keep the rotation.
    body_->SetTransform({world_->toMetres(position.x), world_->toMetres(position.y)},
                        body_->GetAngle());
}

void Body::applyImpulse(Vec2 impulse, Vec2 point) {
    if (!body_) return;
    // The impulse is already in newton-seconds and only the point is scaled; true wakes a sleeping
    // body, which would otherwise ignore it.
    body_->ApplyLinearImpulse({impulse.x, impulse.y},
                              {world_->toMetres(point.x), world_->toMetres(point.y)}, true);
}

void Body::applyImpulse(Vec2 impulse) {
    if (!body_) return;
    body_->ApplyLinearImpulseToCenter({impulse.x, impulse.y}, true);
}

float Body::mass() const {
    return body_ ? body_->GetMass() : 0;
}

bool Body::isAwake() const {
    return body_ && body_->IsAwake();
}

}  // namespace engine::physics
