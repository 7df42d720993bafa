#pragma once

#include <vector>

#include "engine/audio/audio.h"

namespace engine {

// No sound, same accounting: a play holds its channel for the sound's length (read from the
// file's header: Ogg Vorbis, Opus or WAV; a sound of unknown length ends at once unless it
// loops without end), times its loops, from its start
// offset, on the loop's clock. Used headless and when no audio device opens.
class SilentAudioBackend final : public AudioBackend {
  public:
    const char* name() const override { return "silent"; }
    bool silent() const override { return true; }
    std::shared_ptr<Sound> load(const std::filesystem::path& path, bool streamed) override;
    void allocate(int channels) override { plays_.assign(channels + 1, {}); }
    bool start(int channel, const Sound& sound, int loops, double startMs, double nowMs) override;
    void halt(int channel) override;
    void pause(int channel, double nowMs) override;
    void resume(int channel, double nowMs) override;
    void fadeOut(int channel, double ms, double nowMs) override;
    void setVolume(int, float) override {}
    bool finished(int channel, double nowMs) override;

  private:
    struct Play {
        bool active = false;
        bool endless = false;
        double endMs = 0;
        double pausedAt = -1;
    };
    std::vector<Play> plays_;
};

// The length of an Ogg Vorbis or WAV file from its header; < 0 when not known.
double soundFileDurationMs(const std::filesystem::path& path);

}  // namespace engine
