#include "game/core/gift/gift_clock.h"

#include <algorithm>

#include "engine/core/clock.h"
#include "game/utilities/records.h"

namespace game::core::gift {

int64_t GiftClock::now(records::DeviceRecord& device, int64_t wallNow) {
    int64_t latest = wallNow;
    if (const auto* kept = device.other(kGiftClockMember); kept && kept->is_number_integer()) {
        latest = kept->get<int64_t>();
    } else {
        // A record written before the gift clock was kept: the clock showed at least the time
        // of the last gift (the gift time less one cycle). Only a plausible setting back is
        // believed; a time further ahead is a damaged record, which the gift time's own bound
        // takes care of.
        const int64_t lastGift = device.bonusTimer - kGiftSeconds;
        if (lastGift > wallNow && lastGift - wallNow <= kBelievedSetBackSeconds) latest = lastGift;
    }
    int64_t now = wallNow;
    if (wallNow >= latest) {
        behind_.reset();
    } else {
        const double runningMs = running_.nowMs();
        if (!behind_) behind_ = Anchor{latest, runningMs};
        const auto ran = static_cast<int64_t>((runningMs - behind_->runningMs) / 1000);
        now = std::max(latest, behind_->seconds + std::max<int64_t>(ran, 0));
    }
    if (now != latest || !device.other(kGiftClockMember)) device.setOther(kGiftClockMember, now);
    return now;
}

}  // namespace game::core::gift
