/*
 * Keeps a registry of named sounds, each entry holding a user count, the loaded sound and the
 * channel of its latest play, with zero for none. Loading comes first and creates the entry or
 * adds a user. playSound then takes a free channel and notes it in the entry, and the volume,
 * pause, resume and stop calls reach the sound through that number until the play ends.
 * destroySound takes one user away, and the entry goes with the last.
 */
#include "game/utilities/sounds.h"

#include "engine/audio/audio.h"
#include "engine/events/event_bus.h"
#include "engine/files/paths.h"
#include "engine/time/timers.h"
#include "game/app/globals.h"
#include "game/utilities/developer_log.h"

namespace game {

std::string soundExtension() {
    return globals().OS == "ios" ? "mp3" : "ogg";
}

// A base of "spin" gives "sounds/spin.mp3" on ios and "sounds/spin.ogg" elsewhere.
std::string soundPath(std::string_view base) {
    std::string path = "sounds/";
    path.append(base).append(".").append(soundExtension());
    return path;
}

SoundManager::SoundManager(engine::Audio* audio, engine::EventBus* events, engine::Timers* timers,
                           std::filesystem::path resourceDir)
    : audio_(audio), events_(events), timers_(timers), resourceDir_(std::move(resourceDir)) {}

SoundManager::~SoundManager() {
    if (!audio_) return;
    for (auto& [name, entry] : registry_)
        if (entry.channel > 0) audio_->stop(entry.channel);
}

SoundManager::Entry* SoundManager::find(const std::string& name) {
    const auto it = registry_.find(name);
    return it == registry_.end() ? nullptr : &it->second;
}

int SoundManager::users(const std::string& name) const {
    const auto it = registry_.find(name);
    return it == registry_.end() ? 0 : it->second.users;
}

int SoundManager::channel(const std::string& name) const {
    const auto it = registry_.find(name);
    return it == registry_.end() ? 0 : it->second.channel;
}

bool SoundManager::loaded(const std::string& name) const {
    const auto it = registry_.find(name);
    return it != registry_.end() && it->second.sound != nullptr;
}

// Each load is to be paired with one destroySound. A name already registered keeps its first
// sound, whatever path or streamed flag comes with the later call. An entry is made even when its
// sound stays null: loaded() is then false and playSound returns early, but the user count still
// balances.
void SoundManager::load(const std::string& name, const std::string& path, bool streamed) {
    if (!audio_) return;
    if (Entry* entry = find(name)) {
        ++entry->users;  // already there: the file is not loaded again
        return;
    }
    if (debug) utility::print(streamed ? "Sounds - Load Stream " : "Sounds - Load Sound ", path);
    Entry entry;
    entry.users = 1;
    // Names come from code and data; a path that leaves the resource directory loads nothing.
    if (const auto file = engine::pathInside(resourceDir_, path))
        entry.sound = streamed ? audio_->loadStream(*file) : audio_->loadSound(*file);
    registry_.emplace(name, std::move(entry));
}

void SoundManager::loadStream(const std::string& name, const std::string& path) {
    load(name, path, true);
}

void SoundManager::loadSound(const std::string& name, const std::string& path) {
    load(name, path, false);
}

// When no play starts (no audio, unknown name, null sound or no free channel), onComplete is not
// called.
void SoundManager::playSound(const std::string& name, PlaySoundParams params) {
    if (!audio_) {
        if (debug) utility::print("Sounds - no audio facility");
        return;
    }
    Entry* entry = find(name);
    if (!entry || !entry->sound) return;
    const int channel = audio_->findFreeChannel();
    if (channel <= 0) return;
    if (debug) utility::print("Sounds - Play Sound ", name);

    // Numbers the plays so that a late completion can be told from the current one. If play 7 used
    // channel 3 and play 8 of the same name now holds channel 5, the end of 7 finds 8 in the entry
    // and leaves channel 5 alone.
    const uint64_t play = ++plays_;
    entry->channel = channel;
    entry->play = play;
    if (params.playMultiple) entry->playMultiple = true;

    engine::PlayOptions options;
    options.channel = channel;
    options.loops = params.loops;
    options.volume = static_cast<float>(params.volume);
    options.startMs = params.seekTimer;
    // The completion may run after the manager is gone; the expired handle then keeps it off the
    // members, while the caller's own callback still runs. The entry is looked up again by name
    // because it may have been erased meanwhile.
    std::weak_ptr<int> alive = alive_;
    options.onComplete = [this, alive, name, play, done = std::move(params.onComplete)](bool) {
        // Once the play is over its channel may go to another sound: forget it, so a later
        // stop of this name cannot cut off someone else's play.
        if (!alive.expired()) {
            if (Entry* e = find(name); e && e->play == play) e->channel = 0;
        }
        if (done) done();
    };
    audio_->play(entry->sound, std::move(options));
}

// Changes only the current play; the next one starts at the volume in its own parameters.
void SoundManager::setVolume(const std::string& name, std::optional<double> volume) {
    if (!audio_ || name.empty() || !volume) return;
    Entry* entry = find(name);
    if (!entry || entry->channel <= 0) return;
    if (debug) utility::print("Sounds - Set Volume ", name, *volume);
    audio_->setVolume(entry->channel, static_cast<float>(*volume));
}

// The entry keeps its channel while paused, which is how resumeSound finds it again.
void SoundManager::pauseSound(const std::string& name) {
    if (!audio_ || name.empty()) return;
    Entry* entry = find(name);
    if (!entry || entry->channel <= 0 || !audio_->isPlaying(entry->channel)) return;
    if (debug) utility::print("Sounds - Pause Sound ", name);
    audio_->pause(entry->channel);
}

void SoundManager::resumeSound(const std::string& name) {
    if (!audio_ || name.empty()) return;
    Entry* entry = find(name);
    if (!entry || entry->channel <= 0 || !audio_->isPaused(entry->channel)) return;
    if (debug) utility::print("Sounds - Resume Sound ", name);
    audio_->resume(entry->channel);
}

void SoundManager::stopSound(const std::string& name) {
    if (!audio_ || name.empty()) return;
    Entry* entry = find(name);
    if (!entry || entry->channel <= 0) return;
    const int channel = entry->channel;
    // Cleared before the stop: should stopping run the completion at once, a new play started from
    // there keeps the channel it records.
    entry->channel = 0;
    if (debug) utility::print("Sounds - Stop Sound ", name, channel);
    audio_->stop(channel);
}

// Stops the sound even when other users remain. With two users the first release leaves the entry
// with one, and the second erases it. The entry is looked up after the stop, since a completion
// might have changed the registry.
void SoundManager::release(const std::string& name) {
    stopSound(name);
    Entry* entry = find(name);
    if (!entry) return;
    entry->users = std::max(0, entry->users - 1);
    if (entry->users == 0) registry_.erase(name);  // frees the sound with the last handle
}

void SoundManager::destroySound(const std::string& name, std::optional<double> fadeOutMs) {
    if (!audio_ || name.empty()) return;
    Entry* entry = find(name);
    if (!entry) return;
    if (debug) utility::print("Sounds - Destroy Sound ", name);
    // The entry has to outlast the fade, so a fade of 500 ms releases it at 600. A load during the
    // wait adds a user, and the entry then survives the release. Without timers the release is
    // immediate and there is no fade.
    if (fadeOutMs && timers_) {
        if (entry->channel > 0) audio_->fadeOut(entry->channel, *fadeOutMs);
        std::weak_ptr<int> alive = alive_;
        timers_->after(*fadeOutMs + 100, [this, alive, name] {
            if (!alive.expired()) release(name);
        });
        return;
    }
    release(name);
}

// No channel is stopped or paused and the entries keep their channels; only the master volume
// changes.
void SoundManager::mute() {
    if (!audio_) return;
    if (events_) events_->dispatch("coreListener", "mute");
    audio_->setMasterVolume(0);
}

void SoundManager::unMute() {
    if (!audio_) return;
    if (events_) events_->dispatch("coreListener", "unmute");
    // Returns to full master volume, not to a remembered level.
    audio_->setMasterVolume(1);
}

}  // namespace game
