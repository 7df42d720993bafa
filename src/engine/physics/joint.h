#pragma once

#include <cstdint>

class b2Joint;

namespace engine::physics {

// A pivot (revolute) joint. It goes when it is removed or with either of its bodies.
class Joint {
  public:
    Joint(const Joint&) = delete;
    Joint& operator=(const Joint&) = delete;

    uint64_t id() const { return id_; }
    bool isRemoved() const { return joint_ == nullptr; }

  private:
    friend class World;
    Joint(b2Joint* joint, uint64_t id) : joint_(joint), id_(id) {}

    b2Joint* joint_;
    uint64_t id_;
};

}  // namespace engine::physics
