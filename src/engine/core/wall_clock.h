#pragma once

#include <cstdint>

namespace engine {

// The calendar clock: epoch seconds and the local zone. Game code asks this service, never the
// system, so tests can put "now" anywhere.
class WallClock {
  public:
    virtual ~WallClock() = default;
    virtual int64_t nowSeconds() const = 0;     // whole seconds since the epoch
    virtual int zoneOffsetSeconds() const = 0;  // local time minus UTC, in seconds
};

// Follows the system clock and the system's zone.
class SystemWallClock final : public WallClock {
  public:
    int64_t nowSeconds() const override;
    int zoneOffsetSeconds() const override;
};

// A clock that stands where a test puts it.
class ManualWallClock final : public WallClock {
  public:
    explicit ManualWallClock(int64_t now = 1'700'000'000, int zoneOffset = 0)
        : now_(now), zoneOffset_(zoneOffset) {}
    int64_t nowSeconds() const override { return now_; }
    int zoneOffsetSeconds() const override { return zoneOffset_; }
    void set(int64_t now) { now_ = now; }
    void advance(int64_t seconds) { now_ += seconds; }
    void setZoneOffset(int seconds) { zoneOffset_ = seconds; }

  private:
    int64_t now_;
    int zoneOffset_;
};

}  // namespace engine
