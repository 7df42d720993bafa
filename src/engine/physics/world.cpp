/*
 * Steps a Box2D world in fixed time slices and reports contacts once a slice is over. advance
 * turns frame time into steps; step runs Box2D, moves the attached display objects and then
 * delivers the contacts that Listener queued meanwhile. Box2D's user data holds numeric ids, not
 * pointers, and bodies_ and joints_ map them back to the shared handles, so an event for a removed
 * body finds nothing. A listener may stop or destroy the world, so the code after a delivery
 * checks a weak copy of alive_ before it touches a member.
 */
#include "engine/physics/world.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <numbers>

#include "engine/display/display_object.h"

namespace engine::physics {

namespace {

constexpr float kRadians = std::numbers::pi_v<float> / 180.0f;

uint64_t bodyId(b2Fixture* fixture) {
    return static_cast<uint64_t>(fixture->GetBody()->GetUserData().pointer);
}

}  // namespace

// Box2D calls these inside Step (and inside DestroyBody): they only note what happened.
class World::Listener : public b2ContactListener, public b2DestructionListener {
  public:
    explicit Listener(World& world) : world_(world) {}

    void BeginContact(b2Contact* contact) override { note(ContactPhase::began, contact); }
    void EndContact(b2Contact* contact) override { note(ContactPhase::ended, contact); }

    void SayGoodbye(b2Joint* joint) override {
        world_.jointDestroyed(static_cast<uint64_t>(joint->GetUserData().pointer));
    }
    void SayGoodbye(b2Fixture*) override {}

  private:
    // A contact joins two shapes, so a pair of bodies made of several shapes can queue several
    // events.
    void note(ContactPhase phase, b2Contact* contact) {
        b2Fixture* fa = contact->GetFixtureA();
        b2Fixture* fb = contact->GetFixtureB();
        world_.queueContact(phase, bodyId(fa), bodyId(fb), fa->IsSensor() || fb->IsSensor());
    }

    World& world_;
};

// listener_ is declared before world_ and so destroyed after it; Box2D keeps only a raw pointer to
// it.
World::World(Vec2 gravity, WorldSettings settings)
    : settings_(settings),
      gravity_(gravity),
      listener_(std::make_unique<Listener>(*this)),
      world_(std::make_unique<b2World>(b2Vec2(gravity.x, gravity.y))),
      fixedStep_(settings.stepMs, settings.maxStepsPerAdvance) {
    world_->SetContactListener(listener_.get());
    world_->SetDestructionListener(listener_.get());
}

World::~World() {
    // Holders of bodies and joints may outlive the world: leave them pointing at nothing.
    for (auto& [id, body] : bodies_) body->body_ = nullptr;
    for (auto& [id, joint] : joints_) joint->joint_ = nullptr;
    world_->SetContactListener(nullptr);
    world_->SetDestructionListener(nullptr);
}

void World::setGravity(Vec2 gravity) {
    gravity_ = gravity;
    world_->SetGravity({gravity.x, gravity.y});
    // Resting bodies would otherwise sleep through the change.
    for (b2Body* b = world_->GetBodyList(); b; b = b->GetNext()) b->SetAwake(true);
}

std::shared_ptr<Body> World::createBody(const BodyDef& def) {
    b2BodyDef bd;
    switch (def.kind) {
        case BodyKind::staticBody:
            bd.type = b2_staticBody;
            break;
        case BodyKind::dynamicBody:
            bd.type = b2_dynamicBody;
            break;
        case BodyKind::kinematicBody:
            bd.type = b2_kinematicBody;
            break;
    }
    bd.position.Set(toMetres(def.position.x), toMetres(def.position.y));
    bd.angle = def.angle * kRadians;
    bd.linearDamping = def.linearDamping;
    bd.angularDamping = def.angularDamping;
    bd.bullet = def.isBullet;
    bd.fixedRotation = def.fixedRotation;
    // Bodies and joints draw ids from one counter and none is reused, so a queued id cannot come
    // to mean a later body.
    const uint64_t id = nextId_++;
    bd.userData.pointer = static_cast<uintptr_t>(id);
    b2Body* b = world_->CreateBody(&bd);

    for (const ShapeDef& shape : def.shapes) {
        b2FixtureDef fd;
        fd.density = shape.density * settings_.densityScale;
        fd.friction = shape.friction;
        fd.restitution = shape.bounce;
        fd.isSensor = shape.isSensor;
        // Both shapes live until CreateFixture, which clones the one fd.shape points at.
        b2PolygonShape polygon;
        b2CircleShape circle;
        if (const Box* box = std::get_if<Box>(&shape.geometry)) {
            // SetAsBox takes half extents: a width of 60 at 30 units per metre gives 1 m to each
            // side.
            polygon.SetAsBox(toMetres(box->width / 2), toMetres(box->height / 2),
                             {toMetres(box->offset.x), toMetres(box->offset.y)},
                             box->angle * kRadians);
            fd.shape = &polygon;
        } else if (const Circle* c = std::get_if<Circle>(&shape.geometry)) {
            circle.m_radius = toMetres(c->radius);
            circle.m_p.Set(toMetres(c->offset.x), toMetres(c->offset.y));
            fd.shape = &circle;
        } else {
            const auto& points = std::get<Polygon>(shape.geometry).points;
            std::vector<b2Vec2> vertices;
            for (const Vec2& p : points) vertices.emplace_back(toMetres(p.x), toMetres(p.y));
            // Too few or too many points skip just this shape; the body is still created.
            if (vertices.size() < 3 || vertices.size() > b2_maxPolygonVertices) continue;
            // Box2D falls back to a unit box for points without area.
            polygon.Set(vertices.data(), static_cast<int32>(vertices.size()));
            fd.shape = &polygon;
        }
        b->CreateFixture(&fd);
    }

    auto body = std::shared_ptr<Body>(new Body(*this, b, id, def));
    bodies_.emplace(id, body);
    return body;
}

void World::removeBody(const std::shared_ptr<Body>& body) {
    if (!body || !body->body_ || body->world_ != this) return;
    // The state is saved while body_ is still set, since position and angle read through it. The
    // handle leaves bodies_ before DestroyBody, whose callbacks run at once.
    body->lastPosition_ = body->position();
    body->lastAngle_ = body->angle();
    b2Body* b = body->body_;
    body->body_ = nullptr;
    bodies_.erase(body->id());
    // Joints go with it (SayGoodbye); its end-of-contact notes find no body and are dropped.
    world_->DestroyBody(b);
}

std::shared_ptr<Joint> World::createPivot(Body& a, Body& b, Vec2 anchor) {
    if (!a.body_ || !b.body_ || a.world_ != this || b.world_ != this) return nullptr;
    b2RevoluteJointDef jd;
    jd.Initialize(a.body_, b.body_, {toMetres(anchor.x), toMetres(anchor.y)});
    const uint64_t id = nextId_++;
    jd.userData.pointer = static_cast<uintptr_t>(id);
    auto joint = std::shared_ptr<Joint>(new Joint(world_->CreateJoint(&jd), id));
    joints_.emplace(id, joint);
    return joint;
}

void World::removeJoint(const std::shared_ptr<Joint>& joint) {
    if (!joint || !joint->joint_) return;
    auto it = joints_.find(joint->id());
    // Ids are counted per world, so the handle itself is compared to refuse another world's joint
    // with the same id.
    if (it == joints_.end() || it->second != joint) return;
    // Box2D calls SayGoodbye just for joints lost with a body, so the bookkeeping for an explicit
    // removal is done here.
    b2Joint* j = joint->joint_;
    joint->joint_ = nullptr;
    joints_.erase(it);
    world_->DestroyJoint(j);
}

void World::jointDestroyed(uint64_t id) {
    auto it = joints_.find(id);
    if (it == joints_.end()) return;
    it->second->joint_ = nullptr;
    joints_.erase(it);
}

Connection World::addCollisionListener(CollisionListener listener) {
    return collisionListeners_.add(std::move(listener));
}

void World::attach(const std::shared_ptr<Body>& body,
                   const std::shared_ptr<DisplayObject>& object) {
    attachments_.push_back({body, object});
    // Places the object at once instead of leaving it until the next step.
    syncAttachments();
}

void World::queueContact(ContactPhase phase, uint64_t a, uint64_t b, bool isSensor) {
    if (stopped_) return;
    queue_.push_back({phase, a, b, isSensor});
}

std::shared_ptr<Body> World::find(uint64_t id) const {
    auto it = bodies_.find(id);
    return it == bodies_.end() ? nullptr : it->second;
}

void World::step() {
    if (stopped_ || stepping_) return;
    stepping_ = true;
    world_->Step(static_cast<float>(settings_.stepMs / 1000.0), settings_.velocityIterations,
                 settings_.positionIterations);
    stepping_ = false;
    ++steps_;
    // Objects move before the events go out, so handlers see them where the bodies are.
    syncAttachments();
    dispatchContacts();
}

bool World::stepAlive() {
    // The weak copy is a local, so it can be tested after step has destroyed this world.
    std::weak_ptr<int> alive = alive_;
    step();
    return !alive.expired();
}

void World::dispatchContacts() {
    std::vector<QueuedContact> batch;
    // Contacts queued by the handlers, such as ends caused by removing a body, gather in queue_
    // for a later dispatch instead of growing the batch being walked.
    batch.swap(queue_);
    std::weak_ptr<int> alive = alive_;
    for (const QueuedContact& q : batch) {
        // alive is tested first, because stopped_ can no longer be read once the world is gone.
        if (alive.expired() || stopped_) return;
        // A body removed since the step, also by an earlier handler of this batch, has
        // nothing more to say.
        std::shared_ptr<Body> a = find(q.a);
        std::shared_ptr<Body> b = find(q.b);
        if (!a || !b) continue;
        const Collision collision{q.phase, a, b, q.isSensor};
        collisionListeners_.walk([&](const CollisionListener& fn) {
            fn(collision);
            return alive.expired() || stopped_;
        });
    }
}

void World::syncAttachments() {
    std::erase_if(attachments_, [](const Attachment& a) {
        auto object = a.object.lock();
        return a.body.expired() || !object || object->isRemoved();
    });
    for (const Attachment& a : attachments_) {
        auto body = a.body.lock();
        auto object = a.object.lock();
        // A removed body that someone still holds leaves the object at its last place.
        if (body->isRemoved()) continue;
        const Vec2 p = body->position();
        object->x = p.x;
        object->y = p.y;
        object->rotation = body->angle();
    }
}

int World::advance(double elapsedMs) {
    if (stopped_) return 0;
    const int n = fixedStep_.take(elapsedMs);
    int ran = 0;
    while (ran < n && !stopped_) {
        // Counted before the step, so one that destroys the world is included. With the default
        // 1000/120 ms step, a 1000/60 ms frame runs two.
        ++ran;
        if (!stepAlive()) break;
    }
    return ran;
}

void World::stop() {
    stopped_ = true;
    // A batch being delivered is outside queue_; dispatchContacts ends it by checking stopped_.
    queue_.clear();
}

}  // namespace engine::physics
