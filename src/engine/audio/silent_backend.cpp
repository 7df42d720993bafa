/*
 * Keeps playback time by arithmetic: starting a sound works out when it would end, and the caller
 * learns of the end by polling finished() with the current time. Channel 0 is refused, so the
 * usable channels run from 1 to the allocated count. The times passed to the different calls must
 * come from one clock, because they are compared and subtracted.
 */
#include "engine/audio/silent_backend.h"

#include <algorithm>
#include <system_error>

namespace engine {

namespace {

class SilentSound final : public Sound {
  public:
    SilentSound(const std::filesystem::path& path, bool streamed, double duration)
        : duration_(duration) {
        path_ = path.string();
        streamed_ = streamed;
    }
    double durationMs() const override { return duration_; }

  private:
    double duration_;
};

}  // namespace

std::shared_ptr<Sound> SilentAudioBackend::load(const std::filesystem::path& path, bool streamed) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return nullptr;
    return std::make_shared<SilentSound>(path, streamed, soundFileDurationMs(path));
}

bool SilentAudioBackend::start(int channel, const Sound& sound, int loops, double startMs,
                               double nowMs) {
    if (channel < 1 || channel >= static_cast<int>(plays_.size())) return false;
    Play& p = plays_[channel];
    // An unknown length arrives as a negative number and becomes 0, so such a sound ends at the
    // next poll unless it is endless.
    const double length = std::max(0.0, sound.durationMs());
    p.active = true;
    p.pausedAt = -1;
    p.endless = loops < 0;
    // The first pass starts at the offset; every further loop plays the whole sound.
    p.endMs = nowMs + std::max(0.0, length - startMs) + std::max(0, loops) * length;
    return true;
}

void SilentAudioBackend::halt(int channel) {
    if (channel >= 1 && channel < static_cast<int>(plays_.size())) plays_[channel] = {};
}

void SilentAudioBackend::pause(int channel, double nowMs) {
    if (channel >= 1 && channel < static_cast<int>(plays_.size()) && plays_[channel].active)
        plays_[channel].pausedAt = nowMs;
}

void SilentAudioBackend::resume(int channel, double nowMs) {
    if (channel < 1 || channel >= static_cast<int>(plays_.size())) return;
    Play& p = plays_[channel];
    if (p.active && p.pausedAt >= 0) {
        // The end moves by the time spent paused: paused at 2000 and resumed at 2600, an end of
        // 3000 becomes 3600.
        p.endMs += nowMs - p.pausedAt;
        p.pausedAt = -1;
    }
}

void SilentAudioBackend::fadeOut(int channel, double ms, double nowMs) {
    if (channel < 1 || channel >= static_cast<int>(plays_.size())) return;
    Play& p = plays_[channel];
    if (!p.active) return;
    // A fade may bring the end forward but not push it back. An endless play gets its first real
    // end here, so the flag is cleared after it is read.
    p.endMs = p.endless ? nowMs + ms : std::min(p.endMs, nowMs + ms);
    p.endless = false;
}

bool SilentAudioBackend::finished(int channel, double nowMs) {
    if (channel < 1 || channel >= static_cast<int>(plays_.size())) return true;
    Play& p = plays_[channel];
    if (!p.active) return true;
    if (p.endless || p.pausedAt >= 0) return false;
    // The small slack lets a sum of frame times that rounds just below the end still count.
    if (nowMs + 1e-6 >= p.endMs) {
        p = {};
        return true;
    }
    return false;
}

}  // namespace engine
