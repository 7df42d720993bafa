#include "game/minigames/vertical_wheel/strip.h"

#include <algorithm>

#include "engine/core/random.h"
#include "game/utilities/number_format.h"

namespace game::minigames::vertical_wheel {

namespace {
constexpr int kCount = static_cast<int>(kWedges.size());
int next(int i) {
    return (i + 1) % kCount;
}
int previous(int i) {
    return (i + kCount - 1) % kCount;
}
}  // namespace

WheelStrip::WheelStrip(int levelFactor, double windowHeight)
    : levelFactor_(levelFactor), pointerCentre_(windowHeight / 2) {
    double top = 0;
    for (const WedgeSpec& wedge : kWedges) {
        tops_.push_back(top);
        top += wedge.height;
    }
}

void WheelStrip::setUp(int spinTicks, int wedgesWanted) {
    framesLeft_ = spinTicks;
    speed_ = kStartSpeed;
    wanted_ = wedgesWanted;
    counted_ = 0;
    lastCounted_ = -1;
    ticks_.reset();
}

bool WheelStrip::step() {
    if (stopped()) return false;
    --framesLeft_;
    shift(speed_);
    if (framesLeft_ <= kSlowDownSpan) speed_ = std::max(kMinSpeed, speed_ - kSpeedStep);
    if (framesLeft_ <= 1) stopSearch();
    return stopped();
}

bool WheelStrip::advance(double elapsedMs) {
    if (stopped()) return false;
    for (int n = ticks_.take(elapsedMs); n > 0; --n) {
        if (step()) return true;
    }
    return false;
}

std::vector<double> WheelStrip::drawnTops() const {
    if (stopped()) return tops_;
    WheelStrip ahead = *this;
    ahead.shift(speed_ * ticks_.carriedMs() / kTickMs);
    return ahead.tops_;
}

void WheelStrip::shift(double dy) {
    for (double& top : tops_) top += dy;
    if (dy > 0) wrapDown();
    if (dy < 0) wrapUp();
}

void WheelStrip::wrapDown() {
    // The lowest wedge, once its bottom has reached the strip's end, goes on top of the one
    // after it (the highest); taken one at a time so a long step still keeps the loop.
    for (;;) {
        const int lowest =
            static_cast<int>(std::max_element(tops_.begin(), tops_.end()) - tops_.begin());
        if (bottom(lowest) < kStripLength) return;
        tops_[static_cast<size_t>(lowest)] =
            tops_[static_cast<size_t>(next(lowest))] - height(lowest);
    }
}

void WheelStrip::wrapUp() {
    // The highest wedge, once it has risen above the window's top, goes below the one before it.
    for (;;) {
        const int highest =
            static_cast<int>(std::min_element(tops_.begin(), tops_.end()) - tops_.begin());
        if (bottom(highest) > 0) return;
        tops_[static_cast<size_t>(highest)] = bottom(previous(highest));
    }
}

int WheelStrip::wedgeAtPointer() const {
    const double lineTop = pointerTop();
    int found = -1;
    int count = 0;
    for (int i = 0; i < kCount; ++i) {
        const double top = tops_[static_cast<size_t>(i)];
        const bool topInLine = top >= lineTop && top <= lineTop + 1;
        const bool lineInWedge = lineTop >= top && lineTop <= bottom(i);
        if (topInLine || lineInWedge) {
            found = i;
            ++count;
        }
    }
    return count == 1 ? found : -1;
}

void WheelStrip::stopSearch() {
    const int at = wedgeAtPointer();
    if (at < 0) return;
    if (at != lastCounted_ && counted_ <= wanted_) {
        lastCounted_ = at;
        ++counted_;
    }
    if (counted_ < wanted_) return;
    stoppedWedge_ = at;
    prize_ = static_cast<double>(kWedges[static_cast<size_t>(at)].value) * levelFactor_;
    const double centre = tops_[static_cast<size_t>(at)] + height(at) / 2;
    shift(utility::math::round(pointerCentre_ - centre));
}

void WheelStrip::randomStart(engine::Random& random) {
    shift(random.randomFraction() * kStripLength);
}

void WheelStrip::randomSetUp(engine::Random& random) {
    // The wedges first, as the scene always drew them.
    const int wanted = random.random(1, 3);
    const int ticks = random.random(350, 450);
    setUp(ticks, wanted);
}

double playPrize(int levelFactor, engine::Random& random) {
    WheelStrip strip(levelFactor);
    strip.randomStart(random);
    strip.randomSetUp(random);
    // The slow-down reaches its least speed within the spin's ticks; the search for the wanted
    // wedge ends long before this bound.
    for (int tick = 0; tick < 100000 && !strip.step(); ++tick) {
    }
    return strip.prize();
}

}  // namespace game::minigames::vertical_wheel
