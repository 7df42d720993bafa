#pragma once

#include <memory>

#include "engine/audio/audio.h"

namespace engine {

// SDL_mixer on the default device. Both kinds of sound are decoded whole into chunks, because
// SDL_mixer streams only on its single music channel and the game needs streams on the pool.
class MixerAudioBackend final : public AudioBackend {
  public:
    // Null when no device opens.
    static std::unique_ptr<MixerAudioBackend> open();
    ~MixerAudioBackend() override;

    const char* name() const override { return "SDL_mixer"; }
    bool silent() const override { return false; }
    std::shared_ptr<Sound> load(const std::filesystem::path& path, bool streamed) override;
    void allocate(int channels) override;
    bool start(int channel, const Sound& sound, int loops, double startMs, double nowMs) override;
    void halt(int channel) override;
    void pause(int channel, double nowMs) override;
    void resume(int channel, double nowMs) override;
    void fadeOut(int channel, double ms, double nowMs) override;
    void setVolume(int channel, float effectiveVolume) override;
    bool finished(int channel, double nowMs) override;

  private:
    MixerAudioBackend() = default;
    struct OffsetChunk;
    std::vector<std::unique_ptr<OffsetChunk>> offsets_;  // per channel, for start offsets
};

}  // namespace engine
