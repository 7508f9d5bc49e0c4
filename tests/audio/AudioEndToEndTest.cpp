// The sources against a real sound server: the sample track played into the null sink is what
// the system audio source and a microphone source on the sink's monitor hear.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "engine/audio/AudioSourceService.h"
#include "engine/audio/FileAudioSource.h"
#include "engine/audio/SystemAudioSource.h"
#include "engine/kit/ofUtils.h"
#include "engine/parameters/Parameter.h"
#include "tests/audio/AudioTestSupport.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TimeScale.h"

using namespace halcyra::test;
using namespace std::chrono_literals;

namespace {

AudioSourceService& service() {
    ofSetDataPathRoot(dataDir().string() + "/");
    return *AudioSourceService::getService();
}

bool isLockedNear(const AudioSource& source, double bpm) {
    BeatTrackerSnapshot snapshot = source.tracker.snapshot();
    return snapshot.locked && std::fabs(snapshot.bpm - bpm) < 3.0;
}

// Runs the beat clock of the current source as the frame step would until it has given 8 pulses
// (4 s at 120 BPM; at most 30 s), and checks its pulses strictly: one pulse per beat at 120 BPM,
// never two within half a beat nor a beat left out, and the beat count rising by exactly one at each
// pulse and at no other time. On a loaded machine a buffer handed over late or a late frame step can
// move a single pulse by a few tenths of a second, so a left-out beat is a gap near a whole second
// and the tempo is judged by the median spacing.
void expectOnePulsePerBeat(AudioSourceService& audio, const std::string& what) {
    EXPECT_NEAR(audio.currentSource->features.bpm->value, 120.0f, 2.0f) << what;
    const AudioFeatures& features = audio.currentSource->features;
    audio.update();  // takes up the tracker's count
    PulseRecorder recorder(features);
    auto start = std::chrono::steady_clock::now();
    double seconds = 0.0;
    while (recorder.pulses.size() < 8 && seconds < 30.0) {
        audio.update();
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        recorder.observe(seconds, features.bpm->value);
        std::this_thread::sleep_for(2ms);
    }
    const auto& pulses = recorder.pulses;
    ASSERT_GE(pulses.size(), 7u) << what;
    std::vector<double> gaps;
    for (size_t i = 1; i < pulses.size(); ++i) {
        gaps.push_back(pulses[i].seconds - pulses[i - 1].seconds);
        EXPECT_GT(gaps.back(), 0.25) << what << " pulse " << i;
        EXPECT_LT(gaps.back(), 0.9) << what << " pulse " << i;
        EXPECT_EQ(pulses[i].beatCount, pulses[i - 1].beatCount + 1) << what << " pulse " << i;
    }
    for (const auto& step : recorder.countSteps)
        EXPECT_TRUE(step.isAtPulse && step.to == step.from + 1) << what << " count " << step.from << " -> " << step.to;
    std::nth_element(gaps.begin(), gaps.begin() + static_cast<long>(gaps.size() / 2), gaps.end());
    EXPECT_NEAR(gaps[gaps.size() / 2], 0.5, 0.02) << what;
}

}  // namespace

TEST(AudioEndToEnd, FileAndSystemSourcesFindTheTempoOfTheSampleTrack) {
    HALCYRA_REQUIRE_SOUND_SERVER();
    AudioSourceService& audio = service();
    auto file = audio.fileSource();
    ASSERT_EQ(file->track->bpm, 120);
    audio.selectSource(file);
    ASSERT_TRUE(file->active);
    auto system = std::dynamic_pointer_cast<SystemAudioSource>(audio.sourceForId("system-audio-source"));
    system->setup();
    ASSERT_TRUE(system->active);

    ASSERT_TRUE(waitUntil([&] { return isLockedNear(*file, 120.0); }, 30s)) << file->tracker.snapshot().bpm;
    expectOnePulsePerBeat(audio, "file");

    audio.setCurrentSource(system);  // the file source keeps playing
    ASSERT_TRUE(waitUntil([&] { return isLockedNear(*system, 120.0); }, 30s)) << system->tracker.snapshot().bpm;
    // The test thread collects the analysis as the engine thread would.
    EXPECT_TRUE(waitUntil([&] {
        system->features.publish();
        return system->features.loudness->value > 0.0f;
    }, 5s));
    expectOnePulsePerBeat(audio, "system");

    auto before = std::chrono::steady_clock::now();
    system->stop();
    file->stop();
    EXPECT_LT(std::chrono::steady_clock::now() - before, 1s);
}

TEST(AudioEndToEnd, MicrophoneOnTheMonitorHearsTheSink) {
    HALCYRA_REQUIRE_SOUND_SERVER();
    AudioSourceService& audio = service();
    auto microphone = audio.currentSource;
    ASSERT_EQ(microphone->type(), AudioSourceType_Microphone);
    audio.selectSource(microphone);
    ASSERT_TRUE(microphone->active);
    audio.fileSource()->setup();
    ASSERT_TRUE(audio.fileSource()->active);

    ASSERT_TRUE(waitUntil([&] { return isLockedNear(*microphone, 120.0); }, 30s)) << microphone->tracker.snapshot().bpm;
    // The test thread collects the analysis as the engine thread would.
    EXPECT_TRUE(waitUntil([&] {
        microphone->features.publish();
        return microphone->features.loudness->value > 0.0f;
    }, 5s));
    microphone->stop();
    audio.fileSource()->stop();
}

// A kick on every beat at 128 BPM played into system audio: at the default settings the features
// and a Parameter they drive must rise and fall with every kick, as a performer sees them.
TEST(AudioEndToEnd, AKickTrackSwingsTheDriversOnEveryBeat) {
    HALCYRA_REQUIRE_REAL_TIME();  // every beat's window is read against the wall clock
    HALCYRA_REQUIRE_SOUND_SERVER();
    TempDir folder;
    const double bpm = 128.0, beatSeconds = 60.0 / bpm;
    const auto track = makeBeatLoop(folder.path(), "kick", bpm, 48000, 2, 8.0);
    ASSERT_FALSE(track.empty());
    AudioSourceService& audio = service();
    auto system = audio.sourceForId("system-audio-source");
    audio.selectSource(system);
    ASSERT_TRUE(system->active);
    AudioFeatures& features = system->features;
    // Driven at the defaults: shift 0.5, scale 1, over a 0..1 range.
    auto loudnessDriven = std::make_shared<Parameter>("Hue", 0.5f, 0.0f, 1.0f, ParameterType_Float);
    auto lowsDriven = std::make_shared<Parameter>("Zoom", 0.5f, 0.0f, 1.0f, ParameterType_Float);
    loudnessDriven->setDriver(features.loudness);
    lowsDriven->setDriver(features.lows);

    std::thread player([&] { EXPECT_EQ(std::system(("paplay '" + track.string() + "'").c_str()), 0); });
    // Waits for the onset (an idle sink may take a while to deliver), then reads as the frame step
    // would, every 10 ms, for 4 s.
    ASSERT_TRUE(waitUntil([&] {
        features.publish();
        return features.loudness->value > 0.0f;
    }, 10s));
    struct Reading {
        double seconds;
        float loudness, lows, mids, highs, loudnessDriven, lowsDriven;
    };
    std::vector<Reading> readings;
    const auto start = std::chrono::steady_clock::now();
    for (double seconds = 0.0; seconds < 4.0;) {
        features.publish();
        loudnessDriven->applyDriver();
        lowsDriven->applyDriver();
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        readings.push_back({seconds, features.loudness->value, features.lows->value, features.mids->value,
                            features.highs->value, loudnessDriven->value, lowsDriven->value});
        std::this_thread::sleep_for(10ms);
    }
    player.join();
    system->stop();
    loudnessDriven->removeDriver();
    lowsDriven->removeDriver();

    // Every whole beat window: the lowest and highest reading of each value.
    const int beats = static_cast<int>(4.0 / beatSeconds);
    ASSERT_GE(beats, 7);
    for (int beat = 0; beat < beats; ++beat) {
        Reading low{0, 1, 1, 1, 1, 1, 1}, high{0, 0, 0, 0, 0, 0, 0};
        for (const Reading& r : readings) {
            if (r.seconds < beat * beatSeconds || r.seconds >= (beat + 1) * beatSeconds) continue;
            low = {0, std::min(low.loudness, r.loudness), std::min(low.lows, r.lows), std::min(low.mids, r.mids),
                   std::min(low.highs, r.highs), std::min(low.loudnessDriven, r.loudnessDriven),
                   std::min(low.lowsDriven, r.lowsDriven)};
            high = {0, std::max(high.loudness, r.loudness), std::max(high.lows, r.lows), std::max(high.mids, r.mids),
                    std::max(high.highs, r.highs), std::max(high.loudnessDriven, r.loudnessDriven),
                    std::max(high.lowsDriven, r.lowsDriven)};
        }
        std::printf("beat %d: Loudness %.2f-%.2f Lows %.2f-%.2f Mids %.2f-%.2f Highs %.2f-%.2f driven by Loudness "
                    "%.3f-%.3f by Lows %.3f-%.3f\n",
                    beat, low.loudness, high.loudness, low.lows, high.lows, low.mids, high.mids, low.highs, high.highs,
                    low.loudnessDriven, high.loudnessDriven, low.lowsDriven, high.lowsDriven);
        // Each window holds one kick and the silence after it (where the analysis rests on the
        // kick's tail). Loudness and the lows rise with the kick and fall back; a kick has no highs.
        EXPECT_GT(high.loudness - low.loudness, 0.5f) << "beat " << beat;
        EXPECT_GT(high.lows - low.lows, 0.5f) << "beat " << beat;
        EXPECT_GT(high.lows, 0.8f) << "beat " << beat;
        EXPECT_LT(high.highs, 0.2f) << "beat " << beat;
        // A driver moves its Parameter by (feature - 0.5) x range x scale x 0.1 around the shift:
        // at the defaults 0.45 to 0.55 at most.
        for (float driven : {low.loudnessDriven, high.loudnessDriven, low.lowsDriven, high.lowsDriven}) {
            EXPECT_GE(driven, 0.45f) << "beat " << beat;
            EXPECT_LE(driven, 0.55f) << "beat " << beat;
        }
        EXPECT_GT(high.loudnessDriven - low.loudnessDriven, 0.05f) << "beat " << beat;
        EXPECT_GT(high.lowsDriven - low.lowsDriven, 0.05f) << "beat " << beat;
    }
}

TEST(AudioEndToEnd, WithoutASoundServerEverySourceFailsWithOneLine) {
    setenv("PULSE_SERVER", "unix:/nonexistent/halcyra-no-server", 1);
    AudioSourceService& audio = service();
    EXPECT_EQ(audio.sources().size(), 2u);  // no inputs: the file and system sources
    EXPECT_EQ(audio.currentSource, audio.fileSource());
    for (const char* id : {"file-audio-source", "system-audio-source"}) {
        LogCapture log;
        auto before = std::chrono::steady_clock::now();
        audio.selectSource(audio.sourceForId(id));
        // The system audio's capture thread tells its failure a moment after the pick.
        EXPECT_TRUE(waitUntil([&] { return !audio.currentSource->active; }, 2s)) << id;
        // Besides the process's one line on the sound threads' priority, which a capture's start may give.
        auto entries = log.entries();
        std::erase_if(entries, [](const LogCapture::Entry& entry) { return entry.module == "ThreadPriority"; });
        ASSERT_EQ(entries.size(), 1u) << id;
        audio.update();
        audio.currentSource->stop();
        EXPECT_LT(std::chrono::steady_clock::now() - before, 3s) << id;
    }
    LogCapture log;
    audio.selectSource(audio.fileSource());
    EXPECT_TRUE(log.contains("FileAudioSource", "couldn't open an output stream for " + audio.firstTrack()->path));
}
