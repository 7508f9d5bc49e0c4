// The analysis block of a source: defaults, the beat pulse, the rows of the audio block and the
// level Parameters, fed through AudioSource::analyze and processForBeat.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <numeric>
#include <thread>

#include "engine/parameters/Oscillator.h"
#include "engine/parameters/Parameter.h"
#include "tests/audio/AudioTestSupport.h"

using namespace halcyra::test;

namespace {

std::vector<float> constantFrame(float value) {
    return std::vector<float>(512, value);
}

std::vector<float> rowOf(const AudioSource& source, int row) {
    const float* r = source.features.row(row);
    return std::vector<float>(r, r + AudioFeatures::kRowLength);
}

void expectRowNear(const std::vector<float>& row, const std::vector<float>& expected, float tolerance = 1e-6f) {
    ASSERT_EQ(row.size(), expected.size());
    for (size_t i = 0; i < row.size(); ++i) ASSERT_NEAR(row[i], expected[i], tolerance) << "at " << i;
}

// Every feature Parameter and every value of the block is a number.
void expectAllFinite(const AudioSource& source) {
    const AudioFeatures& f = source.features;
    for (const auto& p : {f.loudness, f.lows, f.mids, f.highs, f.pulse, f.bpm}) {
        EXPECT_TRUE(std::isfinite(p->value)) << p->name;
        EXPECT_LE(p->value, p->max) << p->name;
        EXPECT_GE(p->value, p->min) << p->name;
    }
    for (float v : f.audioBlock) ASSERT_TRUE(std::isfinite(v));
}

}  // namespace

TEST(AudioFeatures, NewSourceDefaults) {
    TestAudioSource source;
    const AudioFeatures& f = source.features;
    struct Case {
        std::shared_ptr<Parameter> parameter;
        const char* name;
        float value, min, max;
    };
    for (const Case& c :
         {Case{f.loudness, "Loudness", 0, 0, 1}, Case{f.highs, "Highs", 0, 0, 1}, Case{f.lows, "Lows", 0, 0, 1},
          Case{f.mids, "Mids", 0, 0, 1}, Case{f.pulse, "BPM", 0, 0, 1}, Case{f.bpm, "bpm", 120, 0, 300},
          Case{f.bpmModeParameter, "", 0, 0, 2}, Case{f.bpmLocked, "BPM Locked", 0, 0, 1},
          Case{f.bpmNudge, "BPM Nudge", 0, -1, 1}, Case{f.release, "Release", 0.25f, 0, 2},
          Case{f.scale, "Scale", 1, 0.01f, 2}, Case{f.loudnessScale, "Loudness Scale", 1, 0.1f, 5}}) {
        EXPECT_EQ(c.parameter->name, c.name);
        EXPECT_FLOAT_EQ(c.parameter->value, c.value) << c.name;
        EXPECT_FLOAT_EQ(c.parameter->min, c.min) << c.name;
        EXPECT_FLOAT_EQ(c.parameter->max, c.max) << c.name;
    }
    EXPECT_EQ(f.bpmLocked->type, ParameterType_Bool);
    EXPECT_EQ(f.smoothingMode, SmoothingMode_MovingAverage);
    EXPECT_EQ(f.bpmMode, BpmMode_Automatic);
    EXPECT_TRUE(f.bpmRunning);
    for (float v : f.audioBlock) ASSERT_EQ(v, 0.0f);
    std::vector<std::string> drivers;
    for (const auto& p : f.drivers) drivers.push_back(p->name);
    EXPECT_EQ(drivers, (std::vector<std::string>{"BPM", "Loudness", "Highs", "Mids", "Lows"}));
    EXPECT_EQ(f.pulseDetectors[1]->level, f.lows);
    EXPECT_EQ(f.loudnessOscillator->feature, f.loudness);
    EXPECT_EQ(f.pulseOscillator->feature, f.pulse);
    EXPECT_EQ(f.loudnessDetector.release->value, 0.6f);
    EXPECT_FALSE(source.active);
    source.toggle();
    EXPECT_TRUE(source.active);
    source.toggle();
    EXPECT_FALSE(source.active);
    EXPECT_TRUE(source.toJson().is_null());
}

TEST(AudioFeatures, ApplyBeatPhaseGivesTheDecayingPulse) {
    const float unchanged = 0.123f;
    struct Case {
        float nudge;
        float phase;
        float expected;
    };
    for (Case c : {Case{0, 1, 1}, Case{0, 0, 1}, Case{0, 0.5f, std::exp(-2.5f)}, Case{0, 0.999f, std::exp(-4.995f)},
                   Case{0, 1.2f, unchanged}, Case{0, -0.1f, unchanged},
                   Case{0, std::numeric_limits<float>::quiet_NaN(), unchanged}, Case{0.25f, 0.75f, 1},
                   Case{0.25f, 0.5f, std::exp(-3.75f)}, Case{-0.25f, 0.25f, 1}, Case{-1, 0.5f, std::exp(-2.5f)},
                   Case{1e30f, 0.5f, 1}, Case{std::numeric_limits<float>::infinity(), 0.5f, std::exp(-2.5f)}}) {
        AudioFeatures features(0);
        features.pulse->value = unchanged;
        features.bpmNudge->value = c.nudge;
        features.applyBeatPhase(c.phase);
        EXPECT_NEAR(features.pulse->value, c.expected, 1e-6f) << c.nudge << " " << c.phase;
        EXPECT_EQ(features.pulse->intValue, 0);
    }
    AudioFeatures paused(0);
    paused.bpmRunning = false;
    paused.pulse->value = unchanged;
    paused.applyBeatPhase(0.0f);
    EXPECT_EQ(paused.pulse->value, unchanged);
    EXPECT_EQ(paused.lastPhase, 0.0f);
}

TEST(AudioFeatures, FullScaleSineReadsOneOnItsBinInRowZero) {
    TestAudioSource source;
    std::vector<float> frame = sineFrame(40);
    source.analyze(frame);
    // The first frame has no previous row to compare with: zeros.
    EXPECT_EQ(rowOf(source, 0)[40], 0.0f);
    source.analyze(frame);
    EXPECT_EQ(rowOf(source, 0)[40], 1.0f);

    // At the smallest "Scale" the values are the magnitudes times 0.01.
    source.features.smoothingMode = SmoothingMode_None;
    source.features.scale->value = 0.01f;
    source.analyze(sineFrame(40, 512, 0.5));
    std::vector<float> row = rowOf(source, 0);
    EXPECT_EQ(std::max_element(row.begin(), row.end()) - row.begin(), 40);
    EXPECT_NEAR(row[40], 0.64f, 0.005f);
    EXPECT_NEAR(row[41], 0.32f, 0.005f);
}

TEST(AudioFeatures, WaveformRowsAndTheirHistory) {
    ManualClock clock;
    TestAudioSource source(clock.source());
    source.features.smoothingMode = SmoothingMode_None;
    // A ramp per frame: waveform point j is the mean of samples 2j and 2j + 1.
    auto ramp = [](float offset) {
        std::vector<float> frame(512);
        for (size_t i = 0; i < frame.size(); ++i) frame[i] = offset + static_cast<float>(i) / 1024.0f;
        return frame;
    };
    auto waveformOf = [](float offset) {
        std::vector<float> w(256);
        for (size_t j = 0; j < w.size(); ++j) w[j] = offset + static_cast<float>(4 * j + 1) / 2048.0f;
        return w;
    };
    std::vector<float> zeros(256, 0.0f);

    source.analyze(ramp(-0.1f));
    expectRowNear(rowOf(source, 3), waveformOf(-0.1f));
    EXPECT_EQ(rowOf(source, 2), zeros);  // no previous frame yet
    source.analyze(ramp(-0.2f));
    expectRowNear(rowOf(source, 2), waveformOf(-0.1f));  // one frame behind row 3
    for (float offset : {-0.3f, -0.4f, -0.5f}) source.analyze(ramp(offset));
    expectRowNear(rowOf(source, 3), waveformOf(-0.5f));
    expectRowNear(rowOf(source, 2), waveformOf(-0.4f));
    expectRowNear(rowOf(source, 4), waveformOf(-0.2f));
    expectRowNear(rowOf(source, 5), waveformOf(-0.3f));
    expectRowNear(rowOf(source, 6), waveformOf(-0.4f));
    expectRowNear(rowOf(source, 7), waveformOf(-0.5f));

    // Row 2 carries "Scale" and the clamp to -1..1.
    source.features.scale->value = 2.0f;
    source.analyze(ramp(0.7f));
    std::vector<float> row2 = rowOf(source, 2);
    for (size_t j = 0; j < 256; ++j) ASSERT_FLOAT_EQ(row2[j], std::clamp(2.0f * waveformOf(-0.5f)[j], -1.0f, 1.0f));
}

TEST(AudioFeatures, SmoothingModesOverFourFrames) {
    // Frames A, A, B (after 0.25 s, one "Release" half-life), A; the value of bin 10 in row 0.
    const float a = 0.005f, b = 0.001f;  // amplitudes: magnitudes 0.64 and 0.128
    struct Case {
        int mode;
        std::vector<float> expected;
    };
    for (const Case& c :
         {Case{SmoothingMode_None, {0.64f, 0.64f, 0.128f, 0.64f}},
          Case{SmoothingMode_Exponential, {0.0f, 0.64f, 0.32f, 0.64f}},
          Case{SmoothingMode_MovingAverage, {0.0f, 0.64f, 0.32f, (0.64f + 0.128f + 0.64f) / 3}},
          Case{SmoothingMode_PeakHold, {0.64f, 0.64f, 0.32f, 0.64f}}, Case{7, {0.64f, 0.64f, 0.128f, 0.64f}}}) {
        ManualClock clock;
        TestAudioSource source(clock.source());
        source.features.smoothingMode = c.mode;
        std::vector<float> values;
        for (float amplitude : {a, a, b, a}) {
            if (amplitude == b) clock.advanceSeconds(0.25);
            source.analyze(sineFrame(10, 512, amplitude));
            values.push_back(source.features.row(0)[10]);
        }
        for (size_t i = 0; i < values.size(); ++i) EXPECT_NEAR(values[i], c.expected[i], 0.005f) << c.mode << " " << i;
        EXPECT_EQ(source.features.melRow.size(), 11u) << c.mode;
    }
}

TEST(AudioFeatures, ReleaseZeroDropsAFallingBinAtOnce) {
    ManualClock clock;
    TestAudioSource source(clock.source());
    source.features.smoothingMode = SmoothingMode_Exponential;
    source.features.release->value = 0.0f;
    for (int i = 0; i < 2; ++i) source.analyze(sineFrame(10, 512, 0.005));
    EXPECT_GT(source.features.row(0)[10], 0.5f);
    source.analyze(sineFrame(10, 512, 0.001));
    EXPECT_EQ(source.features.row(0)[10], 0.0f);
}

TEST(AudioFeatures, LoudnessFollowsTheDetector) {
    TestAudioSource source;
    AudioFeatures& f = source.features;
    // Constant frames: RMS equals the level. Smoothed levels y = 0.4 r + 0.6 y_prev.
    source.analyze(constantFrame(0.1f));  // y 0.04: one value, no range yet
    EXPECT_EQ(f.loudness->value, 0.0f);
    source.analyze(constantFrame(0.3f));  // y 0.144: mean 0.092 over range 0.104
    EXPECT_NEAR(f.loudness->value, 0.092 / 0.104, 1e-5);
    EXPECT_NEAR(f.loudnessDetector.autoPulse->value, 0.092 / 0.104, 1e-5);
    f.loudnessScale->value = 0.5f;
    source.analyze(constantFrame(0.3f));  // y 0.2064: mean 0.1752 over range 0.1664, above 1 before scaling
    EXPECT_NEAR(f.loudness->value, 0.5 * 0.1752 / 0.1664, 1e-5);
    f.loudnessScale->value = 5.0f;
    source.analyze(constantFrame(0.3f));
    EXPECT_EQ(f.loudness->value, 1.0f);
}

TEST(AudioFeatures, OnceTheEngineCollectsOnlyPublishTouchesTheParameters) {
    TestAudioSource source;
    AudioFeatures& f = source.features;
    f.publish();  // the engine collects from now on
    source.analyze(constantFrame(0.1f));
    source.analyze(constantFrame(0.3f));
    EXPECT_EQ(f.loudness->value, 0.0f) << "the analysis wrote no Parameter";
    f.publish();
    EXPECT_NEAR(f.loudness->value, 0.092 / 0.104, 1e-5);
    EXPECT_NEAR(f.loudnessDetector.autoPulse->value, 0.092 / 0.104, 1e-5);
    // A setting reaches the analysis at the next publish, not before.
    f.loudnessScale->value = 0.5f;
    source.analyze(constantFrame(0.3f));
    f.publish();
    EXPECT_GT(f.loudness->value, 0.99f) << "still the old scale";
    source.analyze(constantFrame(0.3f));
    f.publish();
    EXPECT_LT(f.loudness->value, 0.6f);
    // With nothing new analysed, a publish leaves the values as they are.
    f.loudness->value = 0.25f;
    f.publish();
    EXPECT_EQ(f.loudness->value, 0.25f);

    // The block that effects upload changes only at a publish, and then whole.
    const std::vector<float> before = rowOf(source, 3);
    source.analyze(constantFrame(-0.5f));
    EXPECT_EQ(rowOf(source, 3), before);
    f.publish();
    EXPECT_EQ(rowOf(source, 3), std::vector<float>(256, -0.5f));
    EXPECT_EQ(rowOf(source, 7), std::vector<float>(256, -0.5f));
}

TEST(AudioFeatures, AnalysisOnItsOwnThreadAndPublishingAreFreeOfRaces) {
    TestAudioSource source;
    AudioFeatures& f = source.features;
    f.publish();
    std::atomic<bool> done{false};
    std::thread sampleThread([&] {
        for (int i = 0; i < 400; ++i) source.analyze(constantFrame(i % 2 ? 0.3f : 0.1f));
        done = true;
    });
    int published = 0;
    while (!done.load()) {
        f.scale->value = published % 2 ? 1.0f : 0.5f;  // the engine changes a setting meanwhile
        f.publish();
        for (const auto& p : {f.loudness, f.lows, f.mids, f.highs}) ASSERT_TRUE(std::isfinite(p->value)) << p->name;
        // A frame's newest waveform is one level throughout: a torn block would mix two.
        const float* newest = f.row(3);
        ASSERT_TRUE(std::all_of(newest, newest + 256, [&](float v) { return v == newest[0]; }));
        ++published;
    }
    sampleThread.join();
    f.publish();
    EXPECT_GT(f.loudness->value, 0.0f);
    EXPECT_GT(published, 0);
}

// The mel row stays relative to its loudest band, for the effects that draw it; the band levels
// follow the sound in their part of the spectrum: ranged like Loudness, shared out by energy.
TEST(AudioFeatures, BandLevelsFollowTheirPartOfTheSpectrum) {
    TestAudioSource source;
    AudioFeatures& f = source.features;
    f.smoothingMode = SmoothingMode_None;
    // A chord across the spectrum: bins 8, 30, 70, 160.
    std::vector<float> frame(512, 0.0f);
    for (double bin : {8.0, 30.0, 70.0, 160.0}) {
        std::vector<float> s = sineFrame(bin, 512, 0.2);
        for (size_t i = 0; i < frame.size(); ++i) frame[i] += s[i];
    }
    source.analyze(frame);
    std::vector<float> mel = rowOf(source, 1);
    ASSERT_EQ(f.melRow.size(), 11u);
    EXPECT_FLOAT_EQ(*std::max_element(mel.begin(), mel.end()), 1.0f);  // relative to the largest
    for (size_t i = 11; i < 256; ++i) ASSERT_EQ(mel[i], 0.0f);
    // The same shape ten times quieter gives the same mel row.
    std::vector<float> quiet(frame);
    for (float& v : quiet) v *= 0.1f;
    source.analyze(quiet);
    expectRowNear(rowOf(source, 1), mel, 1e-4f);

    // A kick: a low tone (bin 1, under the mel row's bands) that comes and goes. Lows rise with
    // each hit and fall after it; the mids and highs, which it does not reach, stay low.
    struct Peak {
        float lowsHit = 0, lowsAfter = 1, midsHit = 0, highsHit = 0;
    } peaks[4];
    for (Peak& peak : peaks) {
        for (int i = 0; i < 4; ++i) {
            source.analyze(sineFrame(1.2, 512, 0.8));
            peak.lowsHit = std::max(peak.lowsHit, f.lows->value);
            peak.midsHit = std::max(peak.midsHit, f.mids->value);
            peak.highsHit = std::max(peak.highsHit, f.highs->value);
        }
        for (int i = 0; i < 12; ++i) {
            source.analyze(sineFrame(1.2, 512, 0.01));
            peak.lowsAfter = std::min(peak.lowsAfter, f.lows->value);
        }
    }
    for (const Peak& peak : peaks) {
        EXPECT_GT(peak.lowsHit, 0.8f);
        EXPECT_LT(peak.lowsAfter, 0.2f);
        EXPECT_LT(peak.midsHit, 0.1f);
        EXPECT_LT(peak.highsHit, 0.05f);
    }
    EXPECT_EQ(f.lows->boolValue, f.lows->value > 0.0001f);
    // "Scale" scales every band level.
    f.scale->value = 0.5f;
    for (int i = 0; i < 4; ++i) source.analyze(sineFrame(1.2, 512, 0.8));
    EXPECT_LE(f.lows->value, 0.5f);
    EXPECT_GT(f.lows->value, 0.2f);
}

TEST(AudioFeatures, AllZeroMelBandsGiveZeroLevelsNotNaN) {
    TestAudioSource source;
    AudioFeatures& f = source.features;
    f.smoothingMode = SmoothingMode_None;
    // Two frames: the levels are ranged over the levels seen, as Loudness is.
    source.analyze(sineFrame(30, 512, 0.5));
    source.analyze(sineFrame(30, 512, 0.5));
    ASSERT_GT(f.mids->value + f.lows->value, 0.0f);
    source.analyze(constantFrame(0.0f));
    for (const auto& p : {f.lows, f.mids, f.highs}) {
        EXPECT_EQ(p->value, 0.0f) << p->name;
    }
    for (float v : rowOf(source, 1)) ASSERT_EQ(v, 0.0f);
    expectAllFinite(source);
}

TEST(AudioFeatures, NearSilenceSkipsTheAnalysis) {
    ManualClock clock;
    TestAudioSource source(clock.source());
    std::vector<float> loud = sineFrame(20, 1024, 0.5);  // 512 stereo frames
    for (int i = 0; i < 2; ++i) source.processForBeat({loud.data(), loud.size(), 2, 44100});
    std::vector<float> row3 = rowOf(source, 3);
    float lows = source.features.lows->value;
    ASSERT_GT(lows, 0.0f);

    std::vector<float> hush(1024, 0.0009f);  // mean |m| below 0.001
    source.processForBeat({hush.data(), hush.size(), 2, 44100});
    EXPECT_EQ(rowOf(source, 3), row3);
    EXPECT_EQ(source.features.lows->value, lows);
    EXPECT_TRUE(source.pendingSamples.empty());
    // The tracker still got the buffer.
    EXPECT_NEAR(source.tracker.snapshot().streamTime, 3 * 512 / 44100.0, 1e-12);
}

TEST(AudioFeatures, PendingSamplesAfterAStallYieldOneFrame) {
    TestAudioSource source;
    source.features.smoothingMode = SmoothingMode_None;
    std::vector<float> stall(5000);
    for (size_t i = 0; i < stall.size(); ++i) stall[i] = static_cast<float>(i) / 5000.0f;
    source.analyze(stall);
    EXPECT_TRUE(source.pendingSamples.empty());
    // Row 3 holds the newest 512 samples; row 2 would hold an earlier frame had there been one.
    EXPECT_FLOAT_EQ(source.features.row(3)[0], (4488.0f + 4489.0f) / 2.0f / 5000.0f);
    for (float v : rowOf(source, 2)) ASSERT_EQ(v, 0.0f);
}

TEST(AudioFeatures, BadBuffersNeverCrashOrPoisonTheFeatures) {
    ManualClock clock;
    TestAudioSource source(clock.source());
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    std::vector<float> good = sineFrame(30, 4096, 0.5);
    std::vector<float> poisoned = good;
    for (size_t i = 0; i < poisoned.size(); i += 3) poisoned[i] = i % 2 ? nan : inf;
    std::vector<float> huge(4096, 3e38f);
    std::vector<float> allNaN(4096, nan);
    struct Case {
        const std::vector<float>* samples;
        size_t count;
        int channels;
        int rateHz;
    };
    for (Case c : {Case{&good, 1023, 2, 44100}, Case{&good, 1, 2, 44100}, Case{&good, 0, 2, 44100},
                   Case{&good, 777, 3, 44100}, Case{&good, 4096, 0, 44100}, Case{&good, 4096, -1, 44100},
                   Case{&good, 1024, 2, 0}, Case{&good, 1024, 2, -48000}, Case{&good, 1024, 2, 2'000'000'000},
                   Case{&good, 1024, 2, 1}, Case{&poisoned, 4096, 2, 44100}, Case{&huge, 4096, 2, 44100},
                   Case{&allNaN, 4096, 1, 48000}, Case{nullptr, 1024, 2, 44100}}) {
        clock.advanceSeconds(0.01);
        source.processForBeat({c.samples ? c.samples->data() : nullptr, c.count, c.channels, c.rateHz});
        expectAllFinite(source);
        BeatTrackerSnapshot s = source.tracker.snapshot();
        EXPECT_TRUE(std::isfinite(s.bpm) && std::isfinite(s.phase) && std::isfinite(s.streamTime));
    }
}
