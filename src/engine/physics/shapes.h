#pragma once

#include <string>
#include <variant>
#include <vector>

#include "engine/display/geometry.h"

// What bodies are made of. Lengths and positions are content units (720 x 1280, y down),
// angles degrees clockwise; the world converts them to metres with its scale.
namespace engine::physics {

enum class BodyKind { staticBody, dynamicBody, kinematicBody };

// A box of width x height centred on offset (from the body's position), turned by angle.
struct Box {
    float width = 1;
    float height = 1;
    Vec2 offset{};
    float angle = 0;
};

struct Circle {
    float radius = 1;
    Vec2 offset{};
};

// A convex polygon of 3 to 8 points relative to the body's position.
struct Polygon {
    std::vector<Vec2> points;
};

struct ShapeDef {
    std::variant<Box, Circle, Polygon> geometry = Box{};
    float density = 1;  // kg per square metre
    float friction = 0.2f;
    float bounce = 0;  // restitution
    bool isSensor = false;
};

struct BodyDef {
    BodyKind kind = BodyKind::dynamicBody;
    Vec2 position{};
    float angle = 0;
    std::vector<ShapeDef> shapes;
    float linearDamping = 0;
    float angularDamping = 0;
    bool isBullet = false;  // continuous collision against other dynamic bodies
    bool fixedRotation = false;
    // The game's own label and number for a body, read back in collision handlers.
    std::string tag{};
    double value = 0;
};

}  // namespace engine::physics
