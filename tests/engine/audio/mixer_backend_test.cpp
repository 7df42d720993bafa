// The SDL_mixer backend on SDL's "disk" audio driver, which plays in real time into a file:
// streamed sounds are read from their files while they play, loop, stop and fade like whole ones.
#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "engine/audio/audio.h"
#include "engine/audio/mixer_backend.h"
#include "engine/files/files.h"

namespace {

namespace fs = std::filesystem;

class MixerAudio : public ::testing::Test {
  protected:
    fs::path output = fs::temp_directory_path() / ("orvanti-mixer-" + std::to_string(::getpid()));
    std::unique_ptr<engine::Audio> audio;

    void SetUp() override {
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", output.c_str(), 1);
        auto backend = engine::MixerAudioBackend::open();
        if (!backend) GTEST_SKIP() << "no disk audio driver: " << SDL_GetError();
        audio = std::make_unique<engine::Audio>(std::move(backend), 8);
    }
    void TearDown() override {
        audio.reset();
        unsetenv("SDL_AUDIODRIVER");
        unsetenv("SDL_DISKAUDIOFILE");
        fs::remove(output);
    }
    static fs::path sound(const char* name) {
        const char* res = std::getenv("ORVANTI_RESOURCES");
        return fs::path(res ? res : ".") / "sounds" / name;
    }
    // Runs the audio's update in real time until done() or ms have passed; returns the time.
    double runUntil(const std::function<bool()>& done, double ms) {
        const auto start = std::chrono::steady_clock::now();
        auto elapsed = [&] {
            return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() -
                                                             start)
                .count();
        };
        while (!done() && elapsed() < ms) {
            audio->update(elapsed());
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        audio->update(elapsed());
        return elapsed();
    }
    // Whether the device received anything but silence.
    bool heardSomething() {
        const auto bytes = engine::readFile(output);
        if (!bytes) return false;
        for (char c : *bytes)
            if (c != 0) return true;
        return false;
    }
};

TEST_F(MixerAudio, AStreamPlaysFromItsFileToTheEndAndLoops) {
    auto stream = audio->loadStream(sound("reelstop.ogg"));
    ASSERT_TRUE(stream);
    EXPECT_TRUE(stream->streamed());
    const double length = stream->durationMs();
    ASSERT_GT(length, 50);
    ASSERT_LT(length, 2000);

    bool completed = false, ended = false;
    const int channel = audio->play(stream, {.loops = 1, .onComplete = [&](bool c) {
                                                 ended = true;
                                                 completed = c;
                                             }});
    ASSERT_GT(channel, 0);
    const double took = runUntil([&] { return ended; }, 4 * length + 2000);
    EXPECT_TRUE(ended);
    EXPECT_TRUE(completed);
    EXPECT_GT(took, 1.8 * length) << "played twice";
    EXPECT_FALSE(audio->isBusy(channel));
    EXPECT_TRUE(heardSomething());

    // A stream that is not Ogg Vorbis (or cannot be read) still loads whole, or not at all.
    EXPECT_FALSE(audio->loadStream(sound("no-such-sound.ogg")));
}

TEST_F(MixerAudio, AnEndlessStreamRunsUntilStoppedOrFadedOut) {
    auto stream = audio->loadStream(sound("tap.ogg"));
    ASSERT_TRUE(stream);
    const double length = stream->durationMs();
    int ends = 0;
    const int a =
        audio->play(stream, {.loops = -1, .onComplete = [&](bool c) { ends += c ? 10 : 1; }});
    const int b = audio->play(
        stream,
        {.loops = -1, .startMs = length / 2, .onComplete = [&](bool c) { ends += c ? 10 : 1; }});
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    runUntil([] { return false; }, 3 * length + 100);
    EXPECT_TRUE(audio->isPlaying(a));
    EXPECT_TRUE(audio->isPlaying(b));
    audio->stop(a);
    audio->fadeOut(b, 100);
    runUntil([&] { return ends == 2; }, 2000);
    EXPECT_EQ(ends, 2) << "both ended, neither as completed";
    EXPECT_EQ(audio->freeChannels(), 8);
    // An offset past the end plays nothing.
    EXPECT_EQ(audio->play(stream, {.startMs = length + 1000}), 0);
}

}  // namespace
