#include "engine/audio/mixer_backend.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <cmath>

namespace engine {

namespace {

class MixerSound final : public Sound {
  public:
    MixerSound(const std::filesystem::path& path, bool streamed, Mix_Chunk* chunk) : chunk_(chunk) {
        path_ = path.string();
        streamed_ = streamed;
    }
    ~MixerSound() override { Mix_FreeChunk(chunk_); }
    double durationMs() const override {
        int freq = 0, channels = 0;
        Uint16 format = 0;
        if (!Mix_QuerySpec(&freq, &format, &channels) || freq <= 0) return -1;
        const int bytes = SDL_AUDIO_BITSIZE(format) / 8 * channels;
        return bytes > 0 ? chunk_->alen * 1000.0 / (static_cast<double>(freq) * bytes) : -1;
    }
    Mix_Chunk* chunk() const { return chunk_; }

  private:
    Mix_Chunk* chunk_;
};

}  // namespace

// A chunk that starts part-way into another chunk's samples (the memory stays the sound's).
struct MixerAudioBackend::OffsetChunk {
    Mix_Chunk chunk{};
};

std::unique_ptr<MixerAudioBackend> MixerAudioBackend::open() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return nullptr;
    Mix_Init(MIX_INIT_OGG | MIX_INIT_MP3);
    if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    return std::unique_ptr<MixerAudioBackend>(new MixerAudioBackend());
}

MixerAudioBackend::~MixerAudioBackend() {
    Mix_HaltChannel(-1);
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

std::shared_ptr<Sound> MixerAudioBackend::load(const std::filesystem::path& path, bool streamed) {
    Mix_Chunk* chunk = Mix_LoadWAV(path.c_str());
    if (!chunk) return nullptr;
    return std::make_shared<MixerSound>(path, streamed, chunk);
}

void MixerAudioBackend::allocate(int channels) {
    Mix_AllocateChannels(channels);
    offsets_.clear();
    offsets_.resize(static_cast<size_t>(channels) + 1);
}

bool MixerAudioBackend::start(int channel, const Sound& sound, int loops, double startMs, double) {
    const auto& s = static_cast<const MixerSound&>(sound);
    Mix_Chunk* chunk = s.chunk();
    if (startMs > 0) {
        int freq = 0, channels = 0;
        Uint16 format = 0;
        Mix_QuerySpec(&freq, &format, &channels);
        const Uint32 frameBytes = SDL_AUDIO_BITSIZE(format) / 8 * channels;
        Uint32 offset = static_cast<Uint32>(startMs / 1000.0 * freq) * frameBytes;
        if (offset >= chunk->alen) return false;
        auto& o = offsets_[static_cast<size_t>(channel)];
        o = std::make_unique<OffsetChunk>();
        o->chunk.allocated = 0;
        o->chunk.abuf = chunk->abuf + offset;
        o->chunk.alen = chunk->alen - offset;
        o->chunk.volume = chunk->volume;
        chunk = &o->chunk;
    }
    return Mix_PlayChannel(channel - 1, chunk, loops) >= 0;
}

void MixerAudioBackend::halt(int channel) {
    Mix_HaltChannel(channel - 1);
}

void MixerAudioBackend::pause(int channel, double) {
    Mix_Pause(channel - 1);
}

void MixerAudioBackend::resume(int channel, double) {
    Mix_Resume(channel - 1);
}

void MixerAudioBackend::fadeOut(int channel, double ms, double) {
    Mix_FadeOutChannel(channel - 1, static_cast<int>(std::lround(ms)));
}

void MixerAudioBackend::setVolume(int channel, float v) {
    Mix_Volume(channel - 1, static_cast<int>(std::lround(v * MIX_MAX_VOLUME)));
}

bool MixerAudioBackend::finished(int channel, double) {
    const bool done = Mix_Playing(channel - 1) == 0;
    if (done && static_cast<size_t>(channel) < offsets_.size())
        offsets_[static_cast<size_t>(channel)].reset();
    return done;
}

}  // namespace engine
