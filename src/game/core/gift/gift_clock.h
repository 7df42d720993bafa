#pragma once

#include <cstdint>
#include <optional>

namespace engine {
class Clock;
}
namespace game::records {
struct DeviceRecord;
}

namespace game::core::gift {

// The device-record member that keeps the latest time the gift clock has shown.
inline constexpr const char* kGiftClockMember = "giftClock";
inline constexpr int64_t kGiftSeconds = 10800;  // three hours: one gift cycle
// How far back a clock may have been set for a record without the gift clock to be believed.
inline constexpr int64_t kBelievedSetBackSeconds = 30 * 86400;

// The time the timed gift is counted in: the device's wall clock, except that it never goes
// back. The latest time it showed is kept in the device record; while the wall clock stands
// behind it (set back, before or during the run), the gift clock goes on from there at the
// pace of the app's own clock, which the device's settings cannot move. So setting the clock
// back and forth never brings a gift sooner, and a clock set back (even years) delays the gift
// only by the time the game was closed.
class GiftClock {
  public:
    explicit GiftClock(const engine::Clock& running) : running_(running) {}

    // Now in epoch seconds, given the wall clock's now; keeps it in the record.
    int64_t now(records::DeviceRecord& device, int64_t wallNow);

  private:
    struct Anchor {
        int64_t seconds;  // the gift clock when the wall clock was first seen behind it
        double runningMs;
    };
    const engine::Clock& running_;
    std::optional<Anchor> behind_;
};

}  // namespace game::core::gift
