#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>

#include "engine/audio/FileAudioSource.h"
#include "engine/parameters/Parameter.h"
#include "tests/audio/AudioTestSupport.h"
#include "tests/support/TestSupport.h"

using namespace halcyra::test;

namespace {

// A stereo track whose frame i holds (L, R) = (i / 10000, 0.5) in 16-bit steps: the ramp tells
// where the player is, the mean of the channels is (L + 0.5) / 2.
std::shared_ptr<AudioTrack> makeRampTrack(const TempDir& dir, size_t frames, int rateHz = 44100) {
    auto path = dir.path() / "120Ramp.wav";
    std::vector<float> samples(frames * 2);
    for (size_t i = 0; i < frames; ++i) {
        samples[2 * i] = static_cast<float>(i) / 10000.0f;
        samples[2 * i + 1] = 0.5f;
    }
    auto raw = dir.path() / "ramp.f32";
    std::ofstream(raw, std::ios::binary)
        .write(reinterpret_cast<const char*>(samples.data()), static_cast<std::streamsize>(samples.size() * 4));
    std::string convert = "sox -q -t f32 -r " + std::to_string(rateHz) + " -c 2 '" + raw.string() + "' -e float -b 32 '" +
                          path.string() + "'";
    if (std::system(convert.c_str()) != 0) return nullptr;
    return AudioTrack::fromFileName(dir.path().string(), "120Ramp.wav");
}

// One output buffer of 512 stereo frames through the player.
ofSoundBuffer playBuffer(FileAudioSource& source) {
    ofSoundBuffer out(FileAudioSource::bufferSize, 2, 44100);
    source.audioOut(out);
    return out;
}

// A loaded source whose output runs without a sound server: the callback is driven by the test.
struct LoadedSource {
    explicit LoadedSource(size_t frames) : track(makeRampTrack(dir, frames)), source(clock.source()) {
        source.track = track;
        loaded = source.load();
        source.active = loaded;
    }
    TempDir dir;
    ManualClock clock;
    std::shared_ptr<AudioTrack> track;
    FileAudioSource source;
    bool loaded = false;
};

}  // namespace

TEST(FileAudioSource, PlaysTheMeanTimesVolumeAndAnalysesItUnscaled) {
    LoadedSource player(4096);
    ASSERT_TRUE(player.loaded);
    player.source.setVolume(0.5f);
    ofSoundBuffer out = playBuffer(player.source);
    for (size_t i : {0u, 100u, 511u}) {
        float mean = (static_cast<float>(i) / 10000.0f + 0.5f) / 2.0f;
        EXPECT_NEAR(out[2 * i], mean * 0.5f, 1e-6f) << i;
        EXPECT_NEAR(out[2 * i + 1], mean * 0.5f, 1e-6f) << i;
        EXPECT_NEAR(player.source.monoBuffer[i], mean, 1e-6f) << i;
    }

    // Volume 0: silence out, but the analysis still sees the sound.
    player.source.setVolume(0.0f);
    out = playBuffer(player.source);
    for (float v : out.getBuffer()) ASSERT_EQ(v, 0.0f);
    EXPECT_GT(player.source.features.row(3)[0], 0.2f);
    EXPECT_EQ(player.source.currentFrame(), 1024u);
}

// The beat probe turns the play frame into seconds with the source's rate: it must be the track's.
TEST(FileAudioSource, TheSampleRateIsTheLoadedTracks) {
    TempDir dir;
    FileAudioSource source;
    EXPECT_EQ(source.sampleRate(), 44100.0f);
    source.track = makeRampTrack(dir, 4800, 48000);
    ASSERT_TRUE(source.load());
    EXPECT_EQ(source.sampleRate(), 48000.0f);
    EXPECT_NEAR(source.duration(), 0.1f, 1e-6f);
}

TEST(FileAudioSource, PositionClampsAndTheLoopWrapsInsideABuffer) {
    LoadedSource player(1000);
    ASSERT_TRUE(player.loaded);
    struct Case {
        float requested;
        uint64_t frame;
        float position;
    };
    for (Case c : {Case{1.5f, 1000, 0.0f}, Case{-1.0f, 0, 0.0f}, Case{0.25f, 250, 0.25f}}) {
        player.source.setPosition(c.requested);
        EXPECT_EQ(player.source.currentFrame(), c.frame) << c.requested;
        EXPECT_FLOAT_EQ(player.source.position(), c.position) << c.requested;
    }
    EXPECT_NEAR(player.source.duration(), 1000.0f / 44100.0f, 1e-6f);

    player.source.setPosition(0.9f);  // frame 900: 100 frames before the end
    ofSoundBuffer out = playBuffer(player.source);
    auto frameAt = [&](size_t i) { return std::lround((2.0f * out[2 * i] - 0.5f) * 10000.0f); };
    EXPECT_EQ(frameAt(0), 900);
    EXPECT_EQ(frameAt(99), 999);
    EXPECT_EQ(frameAt(100), 0);
    EXPECT_EQ(frameAt(511), 411);
    EXPECT_EQ(player.source.currentFrame(), 412u);
}

TEST(FileAudioSource, PauseHoldsThePositionAndTheBeatClock) {
    LoadedSource player(4096);
    ASSERT_TRUE(player.loaded);
    playBuffer(player.source);
    EXPECT_FALSE(player.source.pause());
    EXPECT_TRUE(player.source.pause());  // returns the previous state
    EXPECT_FALSE(player.source.features.bpmRunning);
    ofSoundBuffer out = playBuffer(player.source);
    for (float v : out.getBuffer()) ASSERT_EQ(v, 0.0f);
    EXPECT_EQ(player.source.currentFrame(), 512u);

    EXPECT_TRUE(player.source.play());
    EXPECT_TRUE(player.source.features.bpmRunning);
    out = playBuffer(player.source);
    EXPECT_EQ(std::lround((2.0f * out[0] - 0.5f) * 10000.0f), 512);

    player.source.stop();
    EXPECT_EQ(player.source.currentFrame(), 0u);
    EXPECT_FALSE(player.source.active);
    EXPECT_FALSE(player.source.isPaused());
}

TEST(FileAudioSource, LoadingATrackRestartsTheTrackerAndTheManualBeat) {
    SoundServerLock soundServerLock;  // loading plays the track when a server is up
    LoadedSource player(44100);
    ASSERT_TRUE(player.loaded);
    for (int i = 0; i < 40; ++i) {
        player.clock.advanceSeconds(512.0 / 44100.0);
        playBuffer(player.source);
    }
    ASSERT_GT(player.source.tracker.snapshot().streamTime, 0.4);
    player.source.pause();

    player.clock.advanceSeconds(1.0);
    player.source.loadTrack(player.track);  // plays (a server may be absent: then only loaded)
    EXPECT_TRUE(player.source.features.bpmRunning);
    EXPECT_EQ(player.source.features.beatAnchorMs, static_cast<uint64_t>(*player.clock.nowNs / 1'000'000));
    player.source.active = true;
    playBuffer(player.source);
    // Started afresh: the tracker holds at most the buffers played since the load.
    EXPECT_LT(player.source.tracker.snapshot().streamTime, 0.3);
    player.source.stop();
}

TEST(FileAudioSource, UnreadableTracksLogOneLineAndStayInactive) {
    TempDir dir;
    std::ofstream(dir.path() / "120Text.wav") << "not a sound at all";
    ASSERT_EQ(
        std::system(("sox -q -n -r 44100 -c 1 '" + (dir.path() / "120Empty.wav").string() + "' trim 0 0").c_str()), 0);
    for (const char* name : {"120Text.wav", "120Empty.wav", "120Missing.flac"}) {
        FileAudioSource source;
        source.track = AudioTrack::fromFileName(dir.path().string(), name);
        LogCapture log;
        source.setup();
        EXPECT_FALSE(source.active) << name;
        auto entries = log.entries();
        size_t errors = 0;
        for (const auto& entry : entries) errors += entry.level >= OF_LOG_ERROR;
        EXPECT_EQ(errors, 1u) << name;
        EXPECT_TRUE(log.contains("", "Failed to load audio file: " + source.track->path)) << name;
        EXPECT_EQ(source.position(), 0.0f);
        EXPECT_EQ(source.duration(), 0.0f);
        ofSoundBuffer out(512, 1, 44100);
        source.audioOut(out);  // never installed; still safe
        source.stop();
    }
}
