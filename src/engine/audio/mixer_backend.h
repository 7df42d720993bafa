#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/audio/audio.h"

struct Mix_Chunk;

namespace engine {

// SDL_mixer on the default device. Whole sounds are decoded into chunks. SDL_mixer streams only
// on its single music channel and the game needs streams on the pool, so a streamed Ogg Vorbis
// sound is decoded from its file while it plays, by an effect on its channel (see Stream).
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
    struct Stream;
    std::unique_ptr<Stream> openStream(const std::filesystem::path& path, double startMs) const;

    std::vector<std::unique_ptr<OffsetChunk>> offsets_;  // per channel, for start offsets
    std::vector<std::unique_ptr<Stream>> streams_;       // per channel, for streamed plays
    std::vector<uint8_t> silence_;                       // the carrier's samples
    Mix_Chunk* carrier_ = nullptr;                       // silence that streamed plays loop
};

}  // namespace engine
