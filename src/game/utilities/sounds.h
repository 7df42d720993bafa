#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace engine {
class Audio;
class EventBus;
class Sound;
class Timers;
}  // namespace engine

namespace game {

// "mp3" on Apple platforms, "ogg" elsewhere: every sound exists in both encodings.
std::string soundExtension();
// "sounds/<base>.<extension>" for the app's own sounds.
std::string soundPath(std::string_view base);

struct PlaySoundParams {
    int loops = 0;      // -1 repeats without end
    double volume = 1;  // 0..1
    bool playMultiple = false;
    double seekTimer = 0;                   // start offset, ms
    std::function<void()> onComplete = {};  // when the play has stopped, however it stopped
};

// `sounds`: the one place that loads, plays and releases sounds, by short names. Names are
// reference counted, so a sound two scenes share stays loaded until the last one releases it.
// Every operation does nothing when there is no audio facility.
class SoundManager {
  public:
    // Paths given to the loads are relative to resourceDir. audio, events and timers may be
    // null (no sound facility; nobody to tell about muting; no delayed release).
    SoundManager(engine::Audio* audio, engine::EventBus* events, engine::Timers* timers,
                 std::filesystem::path resourceDir);
    ~SoundManager();
    SoundManager(const SoundManager&) = delete;
    SoundManager& operator=(const SoundManager&) = delete;

    void loadStream(const std::string& name, const std::string& path);
    void loadSound(const std::string& name, const std::string& path);
    void playSound(const std::string& name, PlaySoundParams params = {});
    void setVolume(const std::string& name, std::optional<double> volume);
    void pauseSound(const std::string& name);
    void resumeSound(const std::string& name);
    void stopSound(const std::string& name);
    // With a fade-out, the latest play fades over fadeOutMs and the name is released
    // fadeOutMs + 100 ms later; without, at once.
    void destroySound(const std::string& name, std::optional<double> fadeOutMs = std::nullopt);
    void mute();
    void unMute();

    // The module debug switch: every operation writes a "Sounds - ..." line to the log.
    bool debug = false;

    // Inspection.
    bool isRegistered(const std::string& name) const { return registry_.count(name) > 0; }
    int users(const std::string& name) const;
    int channel(const std::string& name) const;  // of the latest play still running, or 0
    bool loaded(const std::string& name) const;

  private:
    struct Entry {
        std::shared_ptr<engine::Sound> sound;
        int users = 0;
        int channel = 0;
        uint64_t play = 0;  // which play the channel belongs to
        bool playMultiple = false;
    };
    void load(const std::string& name, const std::string& path, bool streamed);
    void release(const std::string& name);
    Entry* find(const std::string& name);

    engine::Audio* audio_;
    engine::EventBus* events_;
    engine::Timers* timers_;
    std::filesystem::path resourceDir_;
    std::map<std::string, Entry> registry_;
    uint64_t plays_ = 0;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace game
