/*
 * Tests how sounds are registered by name, played on a limited set of channels and released again,
 * without any real audio. A SoundManager runs over the real engine::Audio, whose backend is a fake
 * that only notes when each channel should end. Time stands still until a test calls advance(),
 * which moves the manual clock and then lets audio and timers react; completions and delayed
 * releases happen there. The fake's channel map and the event bus belong to the fixture, so both
 * sides work on the same state.
 */
#include "game/utilities/sounds.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/events/event_bus.h"
#include "engine/time/timers.h"
#include "game/app/globals.h"

namespace game {
namespace {

// Every sound lasts one second; a file named "missing" does not load.
class FakeSound final : public engine::Sound {
  public:
    // The path and streaming flag are members of the base class, so they are assigned in the body;
    // an initializer list cannot set them.
    explicit FakeSound(const std::filesystem::path& path, bool streamed) {
        path_ = path.string();
        streamed_ = streamed;
    }
    double durationMs() const override { return 1000; }
};

// A channel's end is worked out from the times passed in, so nothing runs in the background.
// Pausing and resuming have no effect on it.
class FakeBackend final : public engine::AudioBackend {
  public:
    struct Play {
        bool active = false;
        // Has no meaning while endless is set.
        double endMs = 0;
        bool endless = false;
        float volume = 1;
    };
    // Not owned. Audio takes the backend over, so the state lives outside it, and the map must
    // outlive the backend.
    std::map<int, Play>* plays;
    explicit FakeBackend(std::map<int, Play>* p) : plays(p) {}
    const char* name() const override { return "fake"; }
    bool silent() const override { return true; }
    std::shared_ptr<engine::Sound> load(const std::filesystem::path& path, bool streamed) override {
        if (path.filename() == "missing.ogg") return nullptr;
        return std::make_shared<FakeSound>(path, streamed);
    }
    void allocate(int) override {}
    // loops counts repeats after the first pass: 0 ends after 1000 ms, 2 after 3000 ms. With -1
    // the sum is just nowMs, and endless is what keeps the channel going. Starting also puts the
    // volume back to 1.
    bool start(int channel, const engine::Sound& sound, int loops, double, double nowMs) override {
        (*plays)[channel] = {true, nowMs + sound.durationMs() * (loops + 1), loops < 0, 1};
        return true;
    }
    void halt(int channel) override { (*plays)[channel].active = false; }
    void pause(int, double) override {}
    void resume(int, double) override {}
    // Clearing endless is what lets a looping sound end at all; without it the new end time would
    // be ignored.
    void fadeOut(int channel, double ms, double nowMs) override {
        (*plays)[channel].endMs = nowMs + ms;
        (*plays)[channel].endless = false;
    }
    void setVolume(int channel, float v) override { (*plays)[channel].volume = v; }
    // A channel that was never started gets an inactive entry from the map lookup and so counts as
    // finished.
    bool finished(int channel, double nowMs) override {
        const Play& p = (*plays)[channel];
        return !p.active || (!p.endless && nowMs >= p.endMs);
    }
};

PlaySoundParams looping() {
    PlaySoundParams p;
    p.loops = -1;
    return p;
}

// Members are destroyed in reverse order: the manager goes before the audio, timers and events it
// points to, and the audio before plays, which its backend writes to.
class Sounds : public ::testing::Test {
  protected:
    void SetUp() override {
        resetGlobals();
        audio = std::make_unique<engine::Audio>(std::make_unique<FakeBackend>(&plays), 4);
        sounds = std::make_unique<SoundManager>(audio.get(), &events, &timers, "/res");
    }
    void TearDown() override { resetGlobals(); }
    // Audio goes first so that plays that have run out are finished before timers fire, and again
    // afterwards to take in what the timers changed. The time passes in one jump, not in small
    // steps.
    void advance(double ms) {
        clock.advance(ms);
        audio->update(clock.nowMs());
        timers.update(clock.nowMs());
        audio->update(clock.nowMs());
    }
    std::map<int, FakeBackend::Play> plays;
    engine::ManualClock clock;
    engine::Timers timers{clock};
    engine::EventBus events;
    std::unique_ptr<engine::Audio> audio;
    std::unique_ptr<SoundManager> sounds;
};

TEST_F(Sounds, NamesAreReferenceCounted) {
    sounds->loadSound("levelup", "sounds/levelup.ogg");
    sounds->loadSound("levelup", "sounds/other.ogg");  // second user; the path is ignored
    EXPECT_EQ(sounds->users("levelup"), 2);
    sounds->destroySound("levelup");
    EXPECT_EQ(sounds->users("levelup"), 1);
    sounds->playSound("levelup");
    // Channel numbers start at 1; 0 means that the name has no current play.
    EXPECT_GT(sounds->channel("levelup"), 0);
    sounds->destroySound("levelup");
    EXPECT_FALSE(sounds->isRegistered("levelup"));
    sounds->playSound("levelup");  // gone: silently nothing
    // All four are free, so the last destroySound also ended the play started above.
    EXPECT_EQ(audio->freeChannels(), 4);

    // A file that fails to load still counts its registrations and plays nothing.
    sounds->loadSound("broken", "sounds/missing.ogg");
    EXPECT_TRUE(sounds->isRegistered("broken"));
    EXPECT_FALSE(sounds->loaded("broken"));
    sounds->playSound("broken");
    EXPECT_EQ(audio->freeChannels(), 4);
    sounds->destroySound("broken");
    EXPECT_FALSE(sounds->isRegistered("broken"));
}

TEST_F(Sounds, StopEndsOnlyTheLatestPlay) {
    sounds->loadStream("reelSpinning", "sounds/reelspinning.ogg");
    sounds->playSound("reelSpinning", looping());
    // A name remembers only its latest channel, so the first one has to be noted before the second
    // play replaces it.
    const int first = sounds->channel("reelSpinning");
    sounds->playSound("reelSpinning", looping());
    const int second = sounds->channel("reelSpinning");
    ASSERT_NE(first, second);
    sounds->stopSound("reelSpinning");
    advance(5000);
    EXPECT_TRUE(audio->isBusy(first));  // the earlier loop plays on
    EXPECT_FALSE(audio->isBusy(second));
    EXPECT_EQ(sounds->channel("reelSpinning"), 0);
}

TEST_F(Sounds, AFinishedPlayDoesNotStopWhoeverGetsItsChannelNext) {
    sounds->loadSound("tap", "sounds/tap.ogg");
    sounds->loadStream("music", "sounds/music.ogg");
    int completions = 0;
    PlaySoundParams counted;
    counted.onComplete = [&] { ++completions; };
    sounds->playSound("tap", counted);
    const int channel = sounds->channel("tap");
    // 1500 ms is past the one-second length, so the play completes and the name must forget its
    // channel. If it did not, stopping "tap" below would cut off the music.
    advance(1500);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(sounds->channel("tap"), 0);
    sounds->playSound("music", looping());
    ASSERT_EQ(sounds->channel("music"), channel);  // the freed channel is taken again
    sounds->stopSound("tap");
    EXPECT_TRUE(audio->isBusy(channel));
}

TEST_F(Sounds, FadeOutReleasesAfterTheFadeAndAHundredMs) {
    sounds->loadStream("drumroll", "sounds/drumroll.ogg");
    sounds->playSound("drumroll", looping());
    sounds->destroySound("drumroll", 500);
    // The release is due at 500 + 100 = 600 ms: at 550 the name is still there, at 610 it is gone.
    advance(550);
    EXPECT_TRUE(sounds->isRegistered("drumroll"));
    advance(60);
    EXPECT_FALSE(sounds->isRegistered("drumroll"));
}

TEST_F(Sounds, MuteSetsTheMasterVolumeAndTellsTheMachine) {
    std::vector<std::string> intents;
    auto listening = events.addListener("coreListener", [&](const engine::AppEvent& e) {
        intents.push_back(e.intent);
        return engine::AppEventAnswer{};
    });
    sounds->loadSound("tap", "sounds/tap.ogg");
    sounds->mute();
    EXPECT_EQ(audio->masterVolume(), 0);
    PlaySoundParams quiet;
    quiet.volume = 0.5;
    // Its own volume of 0.5 is separate from the master volume, which is 0 here and returns to 1
    // on unMute.
    sounds->playSound("tap", quiet);  // plays still take channels while muted
    EXPECT_EQ(audio->freeChannels(), 3);
    sounds->unMute();
    EXPECT_EQ(audio->masterVolume(), 1);
    EXPECT_EQ(intents, (std::vector<std::string>{"mute", "unmute"}));
}

TEST_F(Sounds, NoAudioFacilityDoesNothing) {
    SoundManager none(nullptr, &events, &timers, "/res");
    none.loadSound("tap", "sounds/tap.ogg");
    none.playSound("tap");
    none.mute();
    // Without audio, loading does not even count a user, unlike a file that fails to load.
    EXPECT_FALSE(none.isRegistered("tap"));
}

TEST(SoundFiles, ExtensionFollowsThePlatform) {
    // This test has no fixture, so it resets the globals itself, before for a known platform and
    // after so that "ios" does not leak into other tests.
    resetGlobals();
    EXPECT_EQ(soundPath("tap"), "sounds/tap.ogg");
    globals().OS = "ios";
    EXPECT_EQ(soundPath("tap"), "sounds/tap.mp3");
    resetGlobals();
}

}  // namespace
}  // namespace game
