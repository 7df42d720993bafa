/*
 * Tracks which channel plays what and leaves the sounding part to an AudioBackend. play() claims a
 * channel; stop(), a finished fade or the sound's own end gives it back through release(), which
 * queues the completion callback for update(). Starts, pauses and fades are stamped with now_, the
 * time of the latest update(), so both time and completions stand still unless update() keeps
 * being called. Channel numbers outside 1..channelCount() are ignored or answered with 0 or false.
 */
#include "engine/audio/audio.h"

#include <algorithm>

#include "engine/audio/mixer_backend.h"
#include "engine/audio/silent_backend.h"
#include "engine/core/log.h"

namespace engine {

// A count below 1 becomes 1, so the pool is never empty. channels_ keeps its size from here on,
// which lets play() hold a reference into it.
Audio::Audio(std::unique_ptr<AudioBackend> backend, int channels)
    : backend_(std::move(backend)), channels_(static_cast<size_t>(std::max(1, channels))) {
    backend_->allocate(channelCount());
}

// Halting comes before the members go; channels_ then drops its sounds while backend_ still
// exists. Completion callbacks still waiting are not run.
Audio::~Audio() {
    for (int c = 1; c <= channelCount(); ++c)
        if (channelAt(c)->busy) backend_->halt(c);
}

std::unique_ptr<Audio> Audio::open(bool silent, int channels) {
    if (!silent) {
        if (auto mixer = MixerAudioBackend::open())
            return std::make_unique<Audio>(std::move(mixer), channels);
        logLine("no audio device: sound is silent");
    }
    return std::make_unique<Audio>(std::make_unique<SilentAudioBackend>(), channels);
}

bool Audio::silent() const {
    return backend_->silent();
}
const char* Audio::backendName() const {
    return backend_->name();
}

std::shared_ptr<Sound> Audio::loadSound(const std::filesystem::path& path) {
    auto sound = backend_->load(path, false);
    if (!sound) logLine("sound does not load: " + path.string());
    return sound;
}

std::shared_ptr<Sound> Audio::loadStream(const std::filesystem::path& path) {
    // Passing true asks for streaming, but the mixer backend may still decode the file whole.
    auto sound = backend_->load(path, true);
    if (!sound) logLine("sound does not load: " + path.string());
    return sound;
}

Audio::Channel* Audio::channelAt(int channel) {
    if (channel < 1 || channel > channelCount()) return nullptr;
    return &channels_[static_cast<size_t>(channel - 1)];
}

const Audio::Channel* Audio::channelAt(int channel) const {
    if (channel < 1 || channel > channelCount()) return nullptr;
    return &channels_[static_cast<size_t>(channel - 1)];
}

int Audio::findFreeChannel() const {
    for (int c = 1; c <= channelCount(); ++c)
        if (!channelAt(c)->busy) return c;
    return 0;
}

int Audio::freeChannels() const {
    return static_cast<int>(std::count_if(channels_.begin(), channels_.end(),
                                          [](const Channel& c) { return !c.busy; }));
}

void Audio::applyVolume(int channel) {
    // A channel volume of 0.5 under a master of 0.4 reaches the backend as 0.2. The channel keeps
    // its own 0.5, so a later master change starts from that.
    if (Channel* c = channelAt(channel)) backend_->setVolume(channel, c->volume * master_);
}

int Audio::play(const std::shared_ptr<Sound>& sound, PlayOptions options) {
    if (!sound) return 0;
    int channel = options.channel;
    if (channel != 0) {
        Channel* c = channelAt(channel);
        if (!c) return 0;
        if (c->busy) stop(channel);  // a particular channel is taken over
    } else {
        channel = findFreeChannel();
        if (channel == 0) return 0;
    }
    Channel& c = *channelAt(channel);
    c.volume = std::clamp(options.volume, 0.0f, 1.0f);
    // Set before the start, so the first samples already have the right level. If the start fails,
    // the channel stays free and options.onComplete is not called.
    backend_->setVolume(channel, c.volume * master_);
    if (!backend_->start(channel, *sound, options.loops, std::max(0.0, options.startMs), now_))
        return 0;
    c.busy = true;
    c.paused = false;
    c.stopping = false;
    // Holding the sound keeps its samples alive while the backend plays from them.
    c.sound = sound;
    c.onComplete = std::move(options.onComplete);
    ++c.generation;
    return channel;
}

void Audio::release(int channel, bool completed) {
    Channel* c = channelAt(channel);
    if (!c || !c->busy) return;
    c->busy = false;
    c->paused = false;
    c->stopping = false;
    c->sound.reset();
    if (auto fn = std::move(c->onComplete)) {
        // A moved-from std::function has an unspecified value, so it is cleared explicitly.
        c->onComplete = nullptr;
        // Delivered in update(), never inside the call that stopped the sound.
        pendingCallbacks_.push_back([fn = std::move(fn), completed] { fn(completed); });
    }
}

void Audio::stop(int channel) {
    Channel* c = channelAt(channel);
    if (!c || !c->busy) return;
    // The halt goes first, because release() may drop the last reference to the sound being
    // played.
    backend_->halt(channel);
    release(channel, false);
}

void Audio::stopAll() {
    for (int c = 1; c <= channelCount(); ++c) stop(c);
}

void Audio::pause(int channel) {
    Channel* c = channelAt(channel);
    if (!c || !c->busy || c->paused) return;
    backend_->pause(channel, now_);
    c->paused = true;
}

void Audio::resume(int channel) {
    Channel* c = channelAt(channel);
    if (!c || !c->busy || !c->paused) return;
    backend_->resume(channel, now_);
    c->paused = false;
}

void Audio::fadeOut(int channel, double ms) {
    Channel* c = channelAt(channel);
    if (!c || !c->busy) return;
    if (ms <= 0) {
        stop(channel);
        return;
    }
    // The channel stays busy until the backend reports it finished, and this flag then makes the
    // completion report false. update() does not poll a paused channel, so one that is fading is
    // not freed before resume() or stop().
    c->stopping = true;
    backend_->fadeOut(channel, ms, now_);
}

void Audio::setVolume(int channel, float v) {
    Channel* c = channelAt(channel);
    if (!c) return;
    c->volume = std::clamp(v, 0.0f, 1.0f);
    applyVolume(channel);
}

float Audio::volume(int channel) const {
    const Channel* c = channelAt(channel);
    return c ? c->volume : 0.0f;
}

void Audio::setMasterVolume(float v) {
    master_ = std::clamp(v, 0.0f, 1.0f);
    for (int c = 1; c <= channelCount(); ++c) applyVolume(c);
}

bool Audio::isPlaying(int channel) const {
    const Channel* c = channelAt(channel);
    return c && c->busy && !c->paused;
}

bool Audio::isPaused(int channel) const {
    const Channel* c = channelAt(channel);
    return c && c->busy && c->paused;
}

bool Audio::isBusy(int channel) const {
    const Channel* c = channelAt(channel);
    return c && c->busy;
}

void Audio::update(double nowMs) {
    now_ = nowMs;
    for (int ch = 1; ch <= channelCount(); ++ch) {
        Channel& c = *channelAt(ch);
        if (c.busy && !c.paused && backend_->finished(ch, nowMs)) release(ch, !c.stopping);
    }
    // The queue is emptied before a callback runs, so callbacks may call play() or stop()
    // themselves; completions they cause wait for the next update(). The channels found finished
    // above are already free by now.
    auto callbacks = std::move(pendingCallbacks_);
    pendingCallbacks_.clear();
    for (auto& fn : callbacks) fn();
}

}  // namespace engine
