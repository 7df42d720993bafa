#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/core/connection.h"
#include "engine/display/geometry.h"
#include "engine/physics/body.h"
#include "engine/physics/collision.h"
#include "engine/physics/fixed_step.h"
#include "engine/physics/joint.h"
#include "engine/physics/shapes.h"

class b2World;

namespace engine {
class DisplayObject;
}

// The physics facility: a Box2D world spoken to in content units.
namespace engine::physics {

struct WorldSettings {
    // Content units per metre; Box2D is at its best with moving bodies of 0.1 to 10 m.
    float unitsPerMetre = 30;
    // Kilograms per square metre for each unit of a shape's density: how heavy bodies are
    // against the impulses given to them, independently of how fast they fall.
    float densityScale = 1;
    // Two steps per 60 Hz frame keep a long jointed chain with a heavy end from stretching.
    double stepMs = 1000.0 / 120;
    int velocityIterations = 10;
    int positionIterations = 4;
    int maxStepsPerAdvance = 16;
};

class World {
  public:
    using CollisionListener = std::function<void(const Collision&)>;

    // gravity in metres per second squared, y down.
    explicit World(Vec2 gravity, WorldSettings settings = {});
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    void setGravity(Vec2 gravity);
    Vec2 gravity() const { return gravity_; }
    const WorldSettings& settings() const { return settings_; }

    std::shared_ptr<Body> createBody(const BodyDef& def);
    // Its joints go with it; its queued collision events are dropped.
    void removeBody(const std::shared_ptr<Body>& body);
    // A pivot joining a and b at anchor (content units); null when either body is gone.
    std::shared_ptr<Joint> createPivot(Body& a, Body& b, Vec2 anchor);
    void removeJoint(const std::shared_ptr<Joint>& joint);

    // Listeners run after each step for the contacts found during it, in the order found.
    Connection addCollisionListener(CollisionListener listener);

    // Keeps a display object on a body's position and rotation after every step.
    void attach(const std::shared_ptr<Body>& body, const std::shared_ptr<DisplayObject>& object);

    // One fixed step, then the queued collision events. A listener may destroy the world;
    // step() and advance() then return without touching it again.
    void step();
    // The fixed steps elapsedMs owes (remainder carried); returns how many ran. Stops early
    // when stopped by a listener.
    int advance(double elapsedMs);
    // Ends the simulation: no step runs any more and queued events are dropped. Bodies keep
    // their last state.
    void stop();
    bool isStopped() const { return stopped_; }
    // True only inside Box2D's step, where nothing may change the world.
    bool isStepping() const { return stepping_; }

    size_t bodyCount() const { return bodies_.size(); }
    size_t jointCount() const { return joints_.size(); }
    uint64_t stepCount() const { return steps_; }

    float toMetres(float units) const { return units / settings_.unitsPerMetre; }
    float toUnits(float metres) const { return metres * settings_.unitsPerMetre; }

  private:
    class Listener;
    struct Attachment {
        std::weak_ptr<Body> body;
        std::weak_ptr<DisplayObject> object;
    };
    struct QueuedContact {
        ContactPhase phase;
        uint64_t a;
        uint64_t b;
        bool isSensor;
    };

    void queueContact(ContactPhase phase, uint64_t a, uint64_t b, bool isSensor);
    void jointDestroyed(uint64_t id);
    void dispatchContacts();
    bool stepAlive();  // false when the world was destroyed during the step
    void syncAttachments();
    std::shared_ptr<Body> find(uint64_t id) const;

    WorldSettings settings_;
    Vec2 gravity_;
    std::unique_ptr<Listener> listener_;
    std::unique_ptr<b2World> world_;
    FixedStep fixedStep_;
    std::unordered_map<uint64_t, std::shared_ptr<Body>> bodies_;
    std::unordered_map<uint64_t, std::shared_ptr<Joint>> joints_;
    std::vector<QueuedContact> queue_;
    std::vector<Attachment> attachments_;
    ListenerList<CollisionListener> collisionListeners_;
    uint64_t nextId_ = 1;
    uint64_t steps_ = 0;
    bool stepping_ = false;
    bool stopped_ = false;
    // Lets a delivery notice that a listener destroyed the world (a scene torn down from a
    // collision handler) and stop touching it.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace engine::physics
