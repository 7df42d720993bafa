/*
 * Looks up the bodies of a contact pair by tag or by identity, returning references into the
 * Collision or to a shared null.
 */
#include "engine/physics/collision.h"

#include "engine/physics/body.h"

namespace engine::physics {

namespace {
const std::shared_ptr<Body> kNone;
}

const std::shared_ptr<Body>& Collision::with(const char* tag) const {
    // When both carry the tag, a wins.
    if (a && a->tag() == tag) return a;
    if (b && b->tag() == tag) return b;
    return kNone;
}

const std::shared_ptr<Body>& Collision::other(const Body& one) const {
    if (a.get() == &one) return b;
    if (b.get() == &one) return a;
    return kNone;
}

bool Collision::between(const char* tag1, const char* tag2) const {
    if (!a || !b) return false;
    return (a->tag() == tag1 && b->tag() == tag2) || (a->tag() == tag2 && b->tag() == tag1);
}

}  // namespace engine::physics
