/*
 * Plays sounds through SDL_mixer, either from a chunk decoded into memory or by decoding an Ogg
 * Vorbis file during playback. For a streamed sound, start() loops a silent carrier on the channel
 * and Stream::fill() overwrites its samples on the audio thread. That thread reports the end
 * through Stream::ended, and the main thread acts on it when Audio::update() polls finished().
 * Channel numbers are 1-based here and 0-based in SDL_mixer, hence the channel - 1 in the calls.
 * allocate() has to run before start(), which refuses channels beyond the allocated slots.
 */
#include "engine/audio/mixer_backend.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <vorbis/vorbisfile.h>

#include <atomic>
#include <cmath>
#include <cstring>

namespace engine {

namespace {

// A sound decoded whole into memory.
class MixerSound final : public Sound {
  public:
    // Takes ownership of chunk and frees it in the destructor.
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
        // SDL_mixer converts chunks to the device's format on loading, so the device's figures
        // apply. At 44100 Hz in 16-bit stereo a frame is 4 bytes, and 176400 bytes last 176400 *
        // 1000 / (44100 * 4) = 1000 ms.
        return bytes > 0 ? chunk_->alen * 1000.0 / (static_cast<double>(freq) * bytes) : -1;
    }
    Mix_Chunk* chunk() const { return chunk_; }

  private:
    Mix_Chunk* chunk_;
};

// A sound read from its file while it plays: only the file's name and length are kept.
class StreamedSound final : public Sound {
  public:
    StreamedSound(const std::filesystem::path& path, double durationMs) : durationMs_(durationMs) {
        path_ = path.string();
        streamed_ = true;
    }
    double durationMs() const override { return durationMs_; }

  private:
    double durationMs_;
};

constexpr int kCarrierBytes = 4096;

}  // namespace

// A chunk that starts part-way into another chunk's samples (the memory stays the sound's).
struct MixerAudioBackend::OffsetChunk {
    // SDL_mixer keeps a pointer to the chunk while playing it, so this object must stay in place
    // until the channel stops.
    Mix_Chunk chunk{};
};

// One play of a streamed sound. The channel plays a silent chunk without end, and an effect on
// the channel replaces its samples with the file's, decoded and converted a buffer at a time
// on the audio thread. The channel's volume and fades apply after effects, as for any sound.
struct MixerAudioBackend::Stream {
    // Once the effect is registered, the audio thread uses the file, the converter, loops and
    // flushed without a lock. The main thread reads just ended meanwhile, which is why that one is
    // atomic.
    OggVorbis_File file{};
    bool opened = false;
    SDL_AudioStream* convert = nullptr;
    int loops = 0;  // extra repetitions still to play; -1 without end
    bool flushed = false;
    std::atomic<bool> ended{false};

    // The channel must be halted or its effect removed first, since fill() uses both resources.
    // ov_clear() is for a file that did open.
    ~Stream() {
        if (convert) SDL_FreeAudioStream(convert);
        if (opened) ov_clear(&file);
    }

    // Audio thread: fills the channel's buffer.
    static void fill(int, void* buffer, int length, void* self) {
        auto* s = static_cast<Stream*>(self);
        auto* out = static_cast<uint8_t*>(buffer);
        int need = length;
        char decoded[4096];
        while (need > 0) {
            // Converted samples are handed out first; more of the file is decoded when the
            // converter has none ready.
            const int got = SDL_AudioStreamGet(s->convert, out, need);
            if (got > 0) {
                out += got;
                need -= got;
                continue;
            }
            if (got < 0 || s->flushed) {
                s->ended = true;
                break;
            }
            int section = 0;
            // The arguments ask for little-endian, 2-byte, signed samples, matching the
            // AUDIO_S16LSB input that openStream() gives the converter.
            const long n = ov_read(&s->file, decoded, sizeof decoded, 0, 2, 1, &section);
            if (n > 0) {
                if (SDL_AudioStreamPut(s->convert, decoded, static_cast<int>(n)) != 0) {
                    s->ended = true;
                    break;
                }
            } else if (n == OV_HOLE) {
                continue;  // a gap in the data: play on
            } else if (n == 0 && s->loops != 0 && ov_raw_seek(&s->file, 0) == 0) {
                // A value of 2 gives three passes in all, and -1 is not counted down. The
                // converter is not flushed between passes, so one runs straight into the next.
                if (s->loops > 0) --s->loops;
            } else {
                // Reached after the last pass or on a decoding error. Flushing releases the
                // samples the converter still holds back; once those are read, the next empty read
                // sets ended.
                SDL_AudioStreamFlush(s->convert);
                s->flushed = true;
            }
        }
        // Pads the last, partly filled buffer, and fills later ones with silence until finished()
        // halts the carrier.
        if (need > 0) std::memset(out, 0, static_cast<size_t>(need));
    }
};

std::unique_ptr<MixerAudioBackend> MixerAudioBackend::open() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return nullptr;
    Mix_Init(MIX_INIT_OGG | MIX_INIT_MP3);
    if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    // The constructor is private, so std::make_unique cannot be used here.
    std::unique_ptr<MixerAudioBackend> backend(new MixerAudioBackend());
    backend->silence_.assign(kCarrierBytes, 0);
    // Mix_QuickLoad_RAW does not copy the samples, so silence_ must not be resized or freed while
    // carrier_ exists.
    backend->carrier_ =
        Mix_QuickLoad_RAW(backend->silence_.data(), static_cast<Uint32>(backend->silence_.size()));
    return backend;
}

MixerAudioBackend::~MixerAudioBackend() {
    // Halting comes first so that the audio thread no longer calls fill() on the streams freed
    // next. silence_ goes after this body, and so outlives the carrier that points into it.
    Mix_HaltChannel(-1);
    streams_.clear();
    if (carrier_) Mix_FreeChunk(carrier_);
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

std::unique_ptr<MixerAudioBackend::Stream> MixerAudioBackend::openStream(
    const std::filesystem::path& path, double startMs) const {
    auto stream = std::make_unique<Stream>();
    if (ov_fopen(path.c_str(), &stream->file) != 0) return nullptr;
    stream->opened = true;
    const vorbis_info* info = ov_info(&stream->file, -1);
    int freq = 0, channels = 0;
    Uint16 format = 0;
    if (!info || !Mix_QuerySpec(&freq, &format, &channels)) return nullptr;
    // Converts from the file's rate and channel count to the device's, for example from 48000 Hz
    // mono to 44100 Hz stereo.
    stream->convert = SDL_NewAudioStream(AUDIO_S16LSB, static_cast<Uint8>(info->channels),
                                         static_cast<int>(info->rate), format,
                                         static_cast<Uint8>(channels), freq);
    if (!stream->convert) return nullptr;
    if (startMs > 0) {
        // A start at or past the end fails rather than playing nothing: for a 3 second file, 3000
        // ms returns null, and Audio::play() then returns 0.
        if (startMs >= ov_time_total(&stream->file, -1) * 1000.0) return nullptr;
        if (ov_time_seek(&stream->file, startMs / 1000.0) != 0) return nullptr;
    }
    return stream;
}

std::shared_ptr<Sound> MixerAudioBackend::load(const std::filesystem::path& path, bool streamed) {
    if (streamed && carrier_) {
        // Ogg Vorbis files stream; anything else SDL_mixer reads is decoded whole.
        OggVorbis_File file;
        // The file is opened just to recognise its format and read its length. Each play opens it
        // again in openStream(), so one sound can play on several channels at different positions.
        if (ov_fopen(path.c_str(), &file) == 0) {
            const double seconds = ov_time_total(&file, -1);
            ov_clear(&file);
            return std::make_shared<StreamedSound>(path, seconds >= 0 ? seconds * 1000.0 : -1);
        }
    }
    Mix_Chunk* chunk = Mix_LoadWAV(path.c_str());
    if (!chunk) return nullptr;
    return std::make_shared<MixerSound>(path, streamed, chunk);
}

void MixerAudioBackend::allocate(int channels) {
    Mix_AllocateChannels(channels);
    offsets_.clear();
    // One extra slot lets the 1-based channel number serve as the index; slot 0 stays empty.
    offsets_.resize(static_cast<size_t>(channels) + 1);
    streams_.clear();
    streams_.resize(static_cast<size_t>(channels) + 1);
}

bool MixerAudioBackend::start(int channel, const Sound& sound, int loops, double startMs, double) {
    if (channel < 1 || static_cast<size_t>(channel) >= streams_.size()) return false;
    if (const auto* streamed = dynamic_cast<const StreamedSound*>(&sound)) {
        auto stream = openStream(streamed->path(), startMs);
        if (!stream) return false;
        stream->loops = loops;
        auto& slot = streams_[static_cast<size_t>(channel)];
        // The slot must own the stream before the effect is registered, because fill() receives
        // the slot's pointer. Audio stops a busy channel before starting it again, so no running
        // play loses its stream here.
        slot = std::move(stream);
        // The effect goes on before the play starts, so no buffer of the carrier is heard.
        if (Mix_RegisterEffect(channel - 1, &Stream::fill, nullptr, slot.get()) == 0 ||
            Mix_PlayChannel(channel - 1, carrier_, -1) < 0) {
            // The effect is removed before the stream is freed, or the audio thread could be left
            // with a dangling pointer.
            Mix_UnregisterAllEffects(channel - 1);
            slot.reset();
            return false;
        }
        return true;
    }
    const auto& s = static_cast<const MixerSound&>(sound);
    Mix_Chunk* chunk = s.chunk();
    if (startMs > 0) {
        int freq = 0, channels = 0;
        Uint16 format = 0;
        Mix_QuerySpec(&freq, &format, &channels);
        const Uint32 frameBytes = SDL_AUDIO_BITSIZE(format) / 8 * channels;
        // Truncating to whole frames before multiplying keeps the offset on a frame boundary, so
        // left and right are not swapped. At 44100 Hz in 16-bit stereo, 500 ms is 22050 frames, or
        // 88200 bytes.
        Uint32 offset = static_cast<Uint32>(startMs / 1000.0 * freq) * frameBytes;
        if (offset >= chunk->alen) return false;
        auto& o = offsets_[static_cast<size_t>(channel)];
        o = std::make_unique<OffsetChunk>();
        o->chunk.allocated = 0;
        // Points into the sound's own samples, which Audio keeps alive by holding the sound while
        // the channel is busy.
        o->chunk.abuf = chunk->abuf + offset;
        o->chunk.alen = chunk->alen - offset;
        o->chunk.volume = chunk->volume;
        chunk = &o->chunk;
    }
    return Mix_PlayChannel(channel - 1, chunk, loops) >= 0;
}

void MixerAudioBackend::halt(int channel) {
    Mix_HaltChannel(channel - 1);  // also takes the channel's effects off
    if (static_cast<size_t>(channel) < streams_.size())
        streams_[static_cast<size_t>(channel)].reset();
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
    // Maps 0..1 to SDL_mixer's 0..128, so 0.5 becomes 64.
    Mix_Volume(channel - 1, static_cast<int>(std::lround(v * MIX_MAX_VOLUME)));
}

bool MixerAudioBackend::finished(int channel, double) {
    const auto index = static_cast<size_t>(channel);
    auto* stream = index < streams_.size() ? streams_[index].get() : nullptr;
    // A stream that has played its last sample ends its channel's endless carrier.
    if (stream && stream->ended) Mix_HaltChannel(channel - 1);
    const bool done = Mix_Playing(channel - 1) == 0;
    // The channel is silent by now, whether through its own end, a completed fade or the halt
    // above, so the audio thread no longer uses what is freed here.
    if (done) {
        if (index < offsets_.size()) offsets_[index].reset();
        if (stream) streams_[index].reset();
    }
    return done;
}

}  // namespace engine
