// Channel accounting on the silent backend: the same pool rules as with a sound device.
#include "engine/audio/audio.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "engine/audio/silent_backend.h"
#include "engine/files/files.h"

namespace {

// A silent mono 8 kHz 16-bit WAV file of ms milliseconds.
std::filesystem::path writeWav(const std::string& name, int ms) {
    // Two bytes a sample: 500 ms gives 8000 * 2 * 500 / 1000 = 8000 bytes. Multiplying before
    // dividing keeps lengths under a second from becoming 0.
    const uint32_t rate = 8000, bytes = rate * 2 * ms / 1000;
    std::string f = "RIFF";
    // WAV numbers are little-endian; shifting out the low byte first gives that order on every
    // host.
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) f.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
    };
    auto u16 = [&](uint16_t v) {
        f.push_back(static_cast<char>(v & 0xff));
        f.push_back(static_cast<char>(v >> 8));
    };
    // The RIFF size counts what follows it: 4 bytes of WAVE, 24 of the fmt chunk, 8 of the data
    // header and the samples, so 8036 for 500 ms.
    u32(36 + bytes);
    f += "WAVEfmt ";
    u32(16);
    // Format 1 is plain PCM, then one channel; after the sample rate come bytes per second, bytes
    // per frame and bits per sample, which must agree with each other.
    u16(1);
    u16(1);
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    f += "data";
    u32(bytes);
    f.append(bytes, '\0');
    const auto path = std::filesystem::temp_directory_path() / ("orvanti-audio-" + name + ".wav");
    EXPECT_TRUE(engine::writeFileAtomic(path, f));
    return path;
}

// A pool of four channels, a half-second sound and a clock moved only by at(), so ends can be
// checked to the millisecond without waiting. audio must stay declared before half, whose
// initializer uses it.
class SilentAudio : public ::testing::Test {
  protected:
    engine::Audio audio{std::make_unique<engine::SilentAudioBackend>(), 4};
    std::shared_ptr<engine::Sound> half = audio.loadSound(writeWav("half", 500));
    double now = 1000;
    void at(double ms) {
        now = ms;
        audio.update(now);
    }
};

TEST_F(SilentAudio, ReadsTheLengthAndRejectsMissingFiles) {
    ASSERT_TRUE(half);
    EXPECT_NEAR(half->durationMs(), 500, 1e-6);
    EXPECT_FALSE(audio.loadSound("/nonexistent/x.ogg"));
    // 0 is the "no channel" answer, the same as for a full pool; real channels count from 1.
    EXPECT_EQ(audio.play(nullptr), 0);
    EXPECT_TRUE(audio.silent());
}

TEST_F(SilentAudio, PlaysTakeChannelsUntilTheyEnd) {
    at(1000);
    std::vector<std::pair<int, bool>> done;
    for (int i = 1; i <= 4; ++i) {
        // i is captured by value because the callbacks run long after the loop has moved on.
        const int ch = audio.play(half, {.onComplete = [&done, i](bool completed) {
                                      done.push_back({i, completed});
                                  }});
        EXPECT_EQ(ch, i);
    }
    EXPECT_EQ(audio.play(half), 0);  // the pool is full: no sound
    EXPECT_EQ(audio.freeChannels(), 0);
    // Started at 1000 and 500 ms long, the plays still run at 1499 and end in the update that
    // reaches 1500, reporting in channel order.
    at(1499);
    EXPECT_TRUE(done.empty());
    at(1500);
    EXPECT_EQ(done,
              (std::vector<std::pair<int, bool>>{{1, true}, {2, true}, {3, true}, {4, true}}));
    EXPECT_EQ(audio.freeChannels(), 4);
}

TEST_F(SilentAudio, LoopsOffsetsAndEndlessPlays) {
    at(0);
    const int looped = audio.play(half, {.loops = 2});      // three passes
    const int offset = audio.play(half, {.startMs = 200});  // 300 ms left
    const int endless = audio.play(half, {.loops = -1});
    at(299);
    EXPECT_TRUE(audio.isBusy(offset));
    at(300);
    EXPECT_FALSE(audio.isBusy(offset));
    at(1499);
    EXPECT_TRUE(audio.isBusy(looped));
    at(1500);
    EXPECT_FALSE(audio.isBusy(looped));
    // 200 times the sound's length, and the endless play still holds its channel.
    at(100000);
    EXPECT_TRUE(audio.isPlaying(endless));
}

TEST_F(SilentAudio, StopAndFadeOutFreeTheChannelAndReportNotCompleted) {
    at(0);
    std::vector<std::string> log;
    const int a = audio.play(half, {.loops = -1, .onComplete = [&](bool c) {
                                        log.push_back(c ? "a done" : "a stopped");
                                    }});
    const int b = audio.play(half, {.loops = -1, .onComplete = [&](bool c) {
                                        log.push_back(c ? "b done" : "b faded");
                                    }});
    audio.stop(a);
    EXPECT_FALSE(audio.isBusy(a));  // free at once, so the next play can take it
    EXPECT_TRUE(log.empty());       // but the callback waits for the main loop's turn
    at(10);
    EXPECT_EQ(log, (std::vector<std::string>{"a stopped"}));
    // The fade starts at the clock's 10, so it ends at 210; the same update frees the channel and
    // runs the callback.
    audio.fadeOut(b, 200);
    at(209);
    EXPECT_TRUE(audio.isBusy(b));
    at(210);
    EXPECT_FALSE(audio.isBusy(b));
    EXPECT_EQ(log.back(), "b faded");
    audio.stop(b);  // stopping a free channel changes nothing
    at(300);
    // Still the two entries from before: the extra stop queued no second callback for b.
    EXPECT_EQ(log.size(), 2u);
}

TEST_F(SilentAudio, PauseHoldsTheChannelAndVolumesAreKeptPerChannel) {
    at(0);
    const int ch = audio.play(half, {.volume = 0.4f});
    at(100);
    audio.pause(ch);
    EXPECT_TRUE(audio.isPaused(ch));
    at(5000);
    EXPECT_TRUE(audio.isBusy(ch));
    // 100 ms were played before the pause, so 400 remain from the resume at 5000 and the end falls
    // at 5400.
    audio.resume(ch);
    at(5399);
    EXPECT_TRUE(audio.isPlaying(ch));
    at(5400);
    EXPECT_FALSE(audio.isBusy(ch));
    // The channel is free by now but still answers with the volume of its last play.
    EXPECT_FLOAT_EQ(audio.volume(ch), 0.4f);
    audio.setMasterVolume(0);
    EXPECT_EQ(audio.play(half), 1);  // muted plays still take channels
    EXPECT_FLOAT_EQ(audio.masterVolume(), 0.0f);
    EXPECT_EQ(audio.play(half, {.channel = 1}), 1);  // a named channel is taken over
    // The second play replaced the first on channel 1, so only one of the four is in use.
    EXPECT_EQ(audio.freeChannels(), 3);
}

}  // namespace
