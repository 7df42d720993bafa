#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class AudioBackend;

// A loaded sound. Whole sounds and streamed sounds both play on the channel pool.
class Sound {
  public:
    virtual ~Sound() = default;
    virtual double durationMs() const = 0;  // < 0 when unknown
    const std::string& path() const { return path_; }
    bool streamed() const { return streamed_; }

  protected:
    std::string path_;
    bool streamed_ = false;
};

struct PlayOptions {
    int loops = 0;       // extra repetitions; -1 repeats without end
    float volume = 1;    // this channel's volume, 0..1
    double startMs = 0;  // start offset into the sound
    int channel = 0;     // a particular channel (1..count), 0: any free one
    // Called on the main thread when the play ends: completed is true when it ran to its end,
    // false when it was stopped or faded out.
    std::function<void(bool completed)> onComplete{};
};

// Playback on a fixed pool of channels numbered 1..channelCount(). A play takes a free channel
// and holds it until the sound ends, is stopped or has faded out; completions are delivered by
// update(), which the loop calls in step 2 of every frame. Volumes are per channel, times the
// master volume.
class Audio {
  public:
    Audio(std::unique_ptr<AudioBackend> backend, int channels = 32);
    ~Audio();
    Audio(const Audio&) = delete;
    Audio& operator=(const Audio&) = delete;

    // SDL_mixer when a device opens, else the silent backend (with a log line).
    static std::unique_ptr<Audio> open(bool silent, int channels = 32);

    bool silent() const;
    const char* backendName() const;

    // Null (with a log line) when the file does not load.
    std::shared_ptr<Sound> loadSound(const std::filesystem::path& path);
    std::shared_ptr<Sound> loadStream(const std::filesystem::path& path);

    // Returns the channel (1..count), or 0 when no channel is free or sound is null.
    int play(const std::shared_ptr<Sound>& sound, PlayOptions options = {});
    void stop(int channel);
    void stopAll();
    void pause(int channel);
    void resume(int channel);
    void fadeOut(int channel, double ms);
    void setVolume(int channel, float volume);
    float volume(int channel) const;
    void setMasterVolume(float volume);
    float masterVolume() const { return master_; }

    bool isPlaying(int channel) const;  // busy and not paused
    bool isPaused(int channel) const;
    bool isBusy(int channel) const;  // taken by a play (playing, paused or fading)
    int freeChannels() const;
    int findFreeChannel() const;  // 0 if none
    int channelCount() const { return static_cast<int>(channels_.size()); }

    // Step 2 of the loop: frees finished channels and runs their completion callbacks.
    void update(double nowMs);

  private:
    struct Channel {
        bool busy = false;
        bool paused = false;
        bool stopping = false;  // stopped or fading: completion reports false
        float volume = 1;
        std::shared_ptr<Sound> sound;
        std::function<void(bool)> onComplete;
        uint64_t generation = 0;
    };
    Channel* channelAt(int channel);
    const Channel* channelAt(int channel) const;
    void release(int channel, bool completed);
    void applyVolume(int channel);

    std::unique_ptr<AudioBackend> backend_;
    std::vector<Channel> channels_;
    float master_ = 1;
    double now_ = 0;
    std::vector<std::function<void()>> pendingCallbacks_;
};

// What Audio needs from a sound device. Channels are 1-based.
class AudioBackend {
  public:
    virtual ~AudioBackend() = default;
    virtual const char* name() const = 0;
    virtual bool silent() const = 0;
    virtual std::shared_ptr<Sound> load(const std::filesystem::path& path, bool streamed) = 0;
    virtual void allocate(int channels) = 0;
    virtual bool start(int channel, const Sound& sound, int loops, double startMs,
                       double nowMs) = 0;
    virtual void halt(int channel) = 0;
    virtual void pause(int channel, double nowMs) = 0;
    virtual void resume(int channel, double nowMs) = 0;
    virtual void fadeOut(int channel, double ms, double nowMs) = 0;
    virtual void setVolume(int channel, float effectiveVolume) = 0;
    // Whether the channel's play has ended by itself (at clock time now).
    virtual bool finished(int channel, double nowMs) = 0;
};

}  // namespace engine
