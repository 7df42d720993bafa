#pragma once

#include <memory>

namespace engine::physics {

class Body;

enum class ContactPhase { began, ended };

// Two bodies started or stopped touching. Delivered after the step that found it, never
// inside it, so a handler may remove bodies, add joints or change gravity freely.
struct Collision {
    ContactPhase phase = ContactPhase::began;
    std::shared_ptr<Body> a;
    std::shared_ptr<Body> b;
    bool isSensor = false;  // one of the two shapes is a sensor

    // The body of the pair with the tag, and the other one; null when neither has it.
    const std::shared_ptr<Body>& with(const char* tag) const;
    const std::shared_ptr<Body>& other(const Body& one) const;
    bool between(const char* tag1, const char* tag2) const;
};

}  // namespace engine::physics
