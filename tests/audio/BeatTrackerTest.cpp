// The beat tracker fed offline from sox-made beat loops, through the source's processForBeat.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/audio/AudioFileDecoder.h"
#include "engine/audio/BeatTracker.h"
#include "tests/audio/AudioTestSupport.h"
#include "tests/support/TestSupport.h"

using namespace halcyra::test;

namespace {

// The loop holds whole beats, so it can end before `seconds`: 12 s at 87 BPM is 17.4 beats, cut to
// 17, about 11.7 s. The file name carries kind, tempo, rate and channels but not the length, so
// two loops in one folder that differ just in length share a file.
DecodedAudio makeLoop(const TempDir& dir, const std::string& kind, double bpm, int rateHz, int channels,
                      double seconds) {
    auto path = makeBeatLoop(dir.path(), kind, bpm, rateHz, channels, seconds);
    // A function that returns a value can't use ASSERT, so a sox failure is recorded here and the
    // caller still runs on.
    EXPECT_FALSE(path.empty()) << "sox failed";
    return AudioFileDecoder::decode(path.string());
}

// Seconds of audio until the tracker reported a lock within 1 BPM of `bpm` (infinity when never).
double secondsToLock(AudioSource& source, const DecodedAudio& audio, ManualClock& clock, double bpm) {
    // Infinity stays when no lock comes, so a caller's upper bound then fails by itself.
    double lockedAt = std::numeric_limits<double>::infinity();
    feedSource(source, audio, clock, 512, [&](double seconds) {
        BeatTrackerSnapshot s = source.tracker.snapshot();
        // A lock on a wrong tempo doesn't count, and feeding goes on. At the first right one it
        // stops, which leaves the tracker and `clock` at that moment for the caller's next steps.
        if (s.locked && std::fabs(s.bpm - bpm) < 1.0) {
            lockedAt = seconds;
            return false;
        }
        return true;
    });
    return lockedAt;
}

}  // namespace

struct LoopCase {
    const char* kind;
    double bpm;
    int rateHz;
    int channels;
};

class BeatTrackerLockTest : public ::testing::TestWithParam<LoopCase> {};

// The 12 s loops run past the 8 s limit, so a late lock shows as a time and not just as infinity.
TEST_P(BeatTrackerLockTest, LocksWithinOneBpmBeforeEightSeconds) {
    const LoopCase& c = GetParam();
    TempDir dir;
    DecodedAudio audio = makeLoop(dir, c.kind, c.bpm, c.rateHz, c.channels, 12.0);
    ASSERT_FALSE(audio.isEmpty());
    ManualClock clock;
    TestAudioSource source(clock.source());
    double lockedAt = secondsToLock(source, audio, clock, c.bpm);
    EXPECT_LT(lockedAt, 8.0) << "tempo " << source.tracker.snapshot().bpm;
    // Before 516 onset values (about 3 s) no tempo is estimated.
    EXPECT_GT(lockedAt, 3.0);
}

INSTANTIATE_TEST_SUITE_P(Loops, BeatTrackerLockTest,
                         ::testing::Values(LoopCase{"click", 87, 44100, 2}, LoopCase{"click", 100, 44100, 2},
                                           LoopCase{"click", 120, 44100, 2}, LoopCase{"click", 128, 44100, 2},
                                           LoopCase{"click", 174, 44100, 2}, LoopCase{"kick", 100, 48000, 1},
                                           LoopCase{"kick", 120, 48000, 2}, LoopCase{"kick", 128, 48000, 2},
                                           LoopCase{"kick", 174, 48000, 2}),
                         [](const auto& info) {
                             // Test names must be unique and free of punctuation. Channels are
                             // left out, so two cases that differ only in channels would clash;
                             // the first case becomes "click87at44100".
                             return std::string(info.param.kind) + std::to_string(static_cast<int>(info.param.bpm)) +
                                    "at" + std::to_string(info.param.rateHz);
                         });

// Counting starts at 8 s, when the tracker has had time to lock, and spans ten seconds: 10 s at
// 120 BPM is 20 beats. One beat of slack covers readings taken at buffer ends.
TEST(BeatTracker, CountsTwoBeatsPerSecondAtOneTwenty) {
    TempDir dir;
    DecodedAudio audio = makeLoop(dir, "kick", 120, 44100, 2, 20.0);
    ManualClock clock;
    TestAudioSource source(clock.source());
    uint64_t countAt8 = 0, countAt18 = 0;
    feedSource(source, audio, clock, 512, [&](double seconds) {
        // Zero doubles as "not taken yet", so the count is stored at the first buffer end from 8 s
        // on where it is above zero.
        if (countAt8 == 0 && seconds >= 8.0) countAt8 = source.tracker.snapshot().beatCount;
        if (seconds >= 18.0) {
            countAt18 = source.tracker.snapshot().beatCount;
            return false;
        }
        return true;
    });
    EXPECT_NEAR(static_cast<double>(countAt18 - countAt8), 20.0, 1.0);
    EXPECT_GT(source.tracker.snapshot().confidence, 0.15);
}

TEST(BeatTracker, StartsSearchingAtOneTwenty) {
    ManualClock clock;
    BeatTracker tracker(clock.source());
    BeatTrackerSnapshot s = tracker.snapshot();
    EXPECT_EQ(s.bpm, 120.0);
    EXPECT_FALSE(s.locked);
    EXPECT_EQ(s.beatCount, 0u);
    // The clock hasn't moved since construction, so the very first snapshot already carries its
    // start time.
    EXPECT_EQ(s.timestamp, *clock.nowNs);
}

// A hint is either taken, perhaps after clamping (250 becomes 200, 45 becomes 60), or ignored,
// which leaves the tracker unlocked at its starting 120. The cases don't pin the exact limits
// between taken and ignored.
TEST(BeatTracker, TempoHintsAreClampedOrIgnored) {
    struct Case {
        double hintBpm;
        bool isTaken;
        double expectedBpm;
    };
    for (Case c : {Case{250, true, 200}, Case{25, false, 120}, Case{301, false, 120}, Case{45, true, 60},
                   Case{97.5, true, 97.5}, Case{std::numeric_limits<double>::quiet_NaN(), false, 120}}) {
        ManualClock clock;
        BeatTracker tracker(clock.source());
        // 1024 interleaved samples are 512 stereo frames. Silence keeps the sound from affecting
        // the tempo, so a lock can come only from the hint.
        std::vector<float> silence(1024, 0.0f);
        tracker.setTempoHint(c.hintBpm, *clock.nowNs);
        tracker.process(silence.data(), 512, 2, 44100);
        BeatTrackerSnapshot s = tracker.snapshot();
        EXPECT_EQ(s.locked, c.isTaken) << c.hintBpm;
        EXPECT_DOUBLE_EQ(s.bpm, c.expectedBpm) << c.hintBpm;
    }
}

TEST(BeatTracker, HintPutsABeatOnTheTapTime) {
    ManualClock clock;
    BeatTracker tracker(clock.source());
    std::vector<float> silence(1024, 0.0f);
    tracker.process(silence.data(), 512, 2, 44100);
    // The tap is placed relative to this time, so one buffer has to be processed before the hint.
    int64_t lastPublication = tracker.snapshot().timestamp;
    // A tap 0.3 s after the last publication at 100 BPM (0.6 s a beat): half a beat later.
    tracker.setTempoHint(100.0, lastPublication + 300'000'000);
    clock.advanceSeconds(512.0 / 44100.0);
    tracker.process(silence.data(), 512, 2, 44100);
    BeatTrackerSnapshot s = tracker.snapshot();
    // At the last publication the phase was 0.5; one buffer later it moved on by its length.
    double expected = 0.5 + (512.0 / 44100.0) * 100.0 / 60.0;
    // 512 frames last about 0.0116 s, or 0.0194 beats at 100 BPM, so the phase should be about
    // 0.5194.
    EXPECT_NEAR(s.phase, expected, 1e-9);
    EXPECT_TRUE(s.locked);
}

// The two gaps stand on either side of the limit. The buffer after 1.9 s ends the first gap, so
// the second is 2.1 s and not 4.0 s.
TEST(BeatTracker, GapOfMoreThanTwoSecondsResets) {
    TempDir dir;
    DecodedAudio audio = makeLoop(dir, "click", 128, 44100, 2, 10.0);
    ManualClock clock;
    TestAudioSource source(clock.source());
    ASSERT_LT(secondsToLock(source, audio, clock, 128), 8.0);
    // The second value counts samples over both channels: 1024 samples are 512 frames.
    const SoundBuffer buffer{audio.samples.data(), 1024, 2, 44100};

    clock.advanceSeconds(1.9);
    source.processForBeat(buffer);
    EXPECT_TRUE(source.tracker.snapshot().locked);

    clock.advanceSeconds(2.1);
    source.processForBeat(buffer);
    BeatTrackerSnapshot s = source.tracker.snapshot();
    EXPECT_FALSE(s.locked);
    EXPECT_EQ(s.bpm, 120.0);
    // The buffer that ends the gap is itself processed after the reset, so stream time is one
    // buffer and not zero.
    EXPECT_NEAR(s.streamTime, 512.0 / 44100.0, 1e-12);
}

// The clock stands still after the lock, so the gap rule can't be what resets the tracker here.
TEST(BeatTracker, RequestedResetHappensOnTheNextBuffer) {
    TempDir dir;
    DecodedAudio audio = makeLoop(dir, "click", 100, 44100, 2, 10.0);
    ManualClock clock;
    TestAudioSource source(clock.source());
    ASSERT_LT(secondsToLock(source, audio, clock, 100), 8.0);
    source.tracker.requestReset();
    // The request alone leaves the published state as it was.
    EXPECT_TRUE(source.tracker.snapshot().locked);
    source.processForBeat({audio.samples.data(), 1024, 2, 44100});
    EXPECT_FALSE(source.tracker.snapshot().locked);
}

// The first feed stops at the lock, so the second loop may start anywhere within a beat. Stream
// time and beat count must run on across the rate change, hence the differences from the values
// before it.
TEST(BeatTracker, SampleRateChangeKeepsTracking) {
    TempDir dir;
    DecodedAudio first = makeLoop(dir, "kick", 120, 44100, 2, 8.0);
    DecodedAudio second = makeLoop(dir, "kick", 120, 48000, 2, 10.0);
    ManualClock clock;
    TestAudioSource source(clock.source());
    ASSERT_LT(secondsToLock(source, first, clock, 120), 8.0);
    double timeBefore = source.tracker.snapshot().streamTime;
    uint64_t beatsBefore = source.tracker.snapshot().beatCount;
    feedSource(source, second, clock, 512, [](double) { return true; });
    BeatTrackerSnapshot s = source.tracker.snapshot();
    EXPECT_TRUE(s.locked);
    EXPECT_NEAR(s.bpm, 120.0, 1.0);
    // feedSource drops a last partial buffer, and the integer division does the same: 480000
    // frames give 937 buffers, or 479744 frames, about 9.995 s.
    double fed = static_cast<double>(second.frameCount() / 512 * 512) / 48000.0;
    EXPECT_NEAR(s.streamTime - timeBefore, fed, 1e-6);
    // About 20 beats are due; the slack of 1.5 allows for the phase jump where the loops meet.
    EXPECT_NEAR(static_cast<double>(s.beatCount - beatsBefore), fed * 2.0, 1.5);
}

TEST(BeatTracker, SilenceGivesNoConfidence) {
    ManualClock clock;
    BeatTracker tracker(clock.source());
    std::vector<float> silence(1024, 0.0f);
    // Integer arithmetic makes this 861 buffers, just under 10 s.
    for (int i = 0; i < 10 * 44100 / 512; ++i) tracker.process(silence.data(), 512, 2, 44100);
    BeatTrackerSnapshot s = tracker.snapshot();
    EXPECT_EQ(s.confidence, 0.0);
    EXPECT_FALSE(s.locked);
    EXPECT_EQ(s.bpm, 120.0);
    // The clock never moved in this test, so stream time comes from frames and rate alone.
    EXPECT_NEAR(s.streamTime, (10 * 44100 / 512) * 512.0 / 44100.0, 1e-9);
}

TEST(BeatTracker, IgnoresBuffersWithoutFramesChannelsOrRate) {
    struct Case {
        int frames;
        int channels;
        double rateHz;
    };
    ManualClock clock;
    BeatTracker tracker(clock.source());
    std::vector<float> samples(4096, 0.5f);
    // Besides zero, negative and non-finite values, finite rates far out of range (1e12 and 1 Hz)
    // must be refused too.
    for (Case c : {Case{0, 2, 44100}, Case{-5, 2, 44100}, Case{512, 0, 44100}, Case{512, -2, 44100}, Case{512, 2, 0},
                   Case{512, 2, -44100}, Case{512, 2, std::numeric_limits<double>::quiet_NaN()},
                   Case{512, 2, std::numeric_limits<double>::infinity()}, Case{512, 2, 1e12}, Case{512, 2, 1.0}}) {
        clock.advanceSeconds(0.1);
        tracker.process(samples.data(), c.frames, c.channels, c.rateHz);
        BeatTrackerSnapshot s = tracker.snapshot();
        EXPECT_EQ(s.streamTime, 0.0) << c.frames << " " << c.channels << " " << c.rateHz;
        // The clock moved on before the call, so a timestamp equal to it would mean the buffer had
        // been published.
        EXPECT_NE(s.timestamp, *clock.nowNs);
    }
    tracker.process(nullptr, 512, 2, 44100);
    EXPECT_EQ(tracker.snapshot().streamTime, 0.0);
}

// Two trackers get the same sound, one with bad samples and one with zeros in the same places.
// Both clocks stand still, so the samples are the only difference and the results must match
// exactly.
TEST(BeatTracker, NonFiniteSamplesCountAsZero) {
    TempDir dir;
    DecodedAudio audio = makeLoop(dir, "click", 120, 44100, 2, 6.0);
    DecodedAudio poisoned = audio;
    DecodedAudio zeroed = audio;
    const float bad[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity()};
    // An odd step hits left and right in turn, and since 97 leaves 1 when divided by 3, the bad
    // values take turns as well: NaN at 0, infinity at 97, minus infinity at 194.
    for (size_t i = 0; i < audio.samples.size(); i += 97) {
        poisoned.samples[i] = bad[i % 3];
        zeroed.samples[i] = 0.0f;
    }
    ManualClock clockA, clockB;
    BeatTracker a(clockA.source()), b(clockB.source());
    for (size_t at = 0; at + 1024 <= audio.samples.size(); at += 1024) {
        a.process(poisoned.samples.data() + at, 512, 2, 44100);
        b.process(zeroed.samples.data() + at, 512, 2, 44100);
    }
    BeatTrackerSnapshot sa = a.snapshot(), sb = b.snapshot();
    EXPECT_EQ(sa.bpm, sb.bpm);
    EXPECT_EQ(sa.phase, sb.phase);
    EXPECT_EQ(sa.confidence, sb.confidence);
    EXPECT_EQ(sa.beatCount, sb.beatCount);
    // Equality alone would let two equal infinities pass.
    EXPECT_TRUE(std::isfinite(sa.phase));
}

TEST(BeatTracker, PhaseFollowsTheBeats) {
    TempDir dir;
    for (double bpm : {100.0, 120.0, 174.0}) {
        DecodedAudio audio = makeLoop(dir, "click", bpm, 44100, 2, 16.0);
        ManualClock clock;
        TestAudioSource source(clock.source());
        double worst = 0.0;
        feedSource(source, audio, clock, 512, [&](double seconds) {
            BeatTrackerSnapshot s = source.tracker.snapshot();
            // The first 10 s are left for locking and settling.
            if (seconds > 10.0) {
                // The clicks start at 0 s, one every beat.
                double expected = s.streamTime * bpm / 60.0;
                double error = s.phase - (expected - std::floor(expected));
                // Phase is a circle, so the error is taken the short way round: phase 0.99 against
                // 0.01 gives 0.98, less floor(1.48) = 1, which is 0.02 of a beat.
                worst = std::max(worst, std::fabs(error - std::floor(error + 0.5)));
            }
            return true;
        });
        // The limit is a share of a beat: 30 ms at 100 BPM, about 17 ms at 174.
        EXPECT_LT(worst, 0.05) << bpm;
    }
}

// `seconds` starts again at 0 with the second feed, so `switchedAt` counts from the tempo change.
// The tracker has heard the first loop only up to its lock.
TEST(BeatTracker, ChangedTempoTakesOverAfterAgreeingEstimates) {
    TempDir dir;
    DecodedAudio first = makeLoop(dir, "kick", 120, 44100, 2, 10.0);
    DecodedAudio second = makeLoop(dir, "kick", 100, 44100, 2, 14.0);
    ManualClock clock;
    TestAudioSource source(clock.source());
    ASSERT_LT(secondsToLock(source, first, clock, 120), 8.0);
    double switchedAt = std::numeric_limits<double>::infinity();
    feedSource(source, second, clock, 512, [&](double seconds) {
        BeatTrackerSnapshot s = source.tracker.snapshot();
        // The lock must hold at every buffer, also while the old tempo gives way to the new one.
        EXPECT_TRUE(s.locked);
        // `seconds` only grows, so the second condition keeps the first time the new tempo is
        // reached.
        if (std::fabs(s.bpm - 100.0) < 1.0 && switchedAt > seconds) switchedAt = seconds;
        return true;
    });
    // Eight agreeing estimates, a quarter second apart, once the new beat dominates the 8 s window.
    EXPECT_GT(switchedAt, 2.0);
    EXPECT_LT(switchedAt, 12.0);
    EXPECT_NEAR(source.tracker.snapshot().bpm, 100.0, 1.0);
}
