// The sources against a real sound server: the sample track played into the null sink is what
// the system audio source and a microphone source on the sink's monitor hear.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

#include "engine/audio/AudioSourceService.h"
#include "engine/audio/FileAudioSource.h"
#include "engine/audio/SystemAudioSource.h"
#include "engine/kit/ofUtils.h"
#include "engine/parameters/Parameter.h"
#include "tests/audio/AudioTestSupport.h"
#include "tests/support/TestSupport.h"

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

// Runs the beat clock of the current source for `seconds` as the frame step would, and gives the
// times (s) at which the "BPM" pulse went back to its peak: where the beat phase wrapped, which a
// loaded machine's late frame steps still see when they miss the peak itself. The tracker's phase
// is published per buffer and corrected as it goes, so the clock may step back over a beat it has
// just passed and wrap again a few milliseconds later: wraps within a quarter second count as one.
std::vector<double> pulsePeaks(AudioSourceService& audio, double seconds) {
    std::vector<double> peaks;
    const AudioFeatures& features = audio.currentSource->features;
    auto start = std::chrono::steady_clock::now();
    float previousPhase = features.lastPhase;
    while (std::chrono::steady_clock::now() - start < std::chrono::duration<double>(seconds)) {
        audio.update();
        double at = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (previousPhase - features.lastPhase > 0.5f && (peaks.empty() || at - peaks.back() > 0.25))
            peaks.push_back(at);
        previousPhase = features.lastPhase;
        std::this_thread::sleep_for(4ms);
    }
    return peaks;
}

void expectBeatEveryHalfSecond(AudioSourceService& audio, const std::string& what) {
    EXPECT_NEAR(audio.currentSource->features.bpm->value, 120.0f, 2.0f) << what;
    std::vector<double> peaks = pulsePeaks(audio, 3.0);
    ASSERT_GE(peaks.size(), 5u) << what;
    for (size_t i = 1; i < peaks.size(); ++i) EXPECT_NEAR(peaks[i] - peaks[i - 1], 0.5, 0.1) << what << " peak " << i;
    EXPECT_NEAR((peaks.back() - peaks.front()) / static_cast<double>(peaks.size() - 1), 0.5, 0.02) << what;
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
    expectBeatEveryHalfSecond(audio, "file");

    audio.setCurrentSource(system);  // the file source keeps playing
    ASSERT_TRUE(waitUntil([&] { return isLockedNear(*system, 120.0); }, 30s)) << system->tracker.snapshot().bpm;
    // The test thread collects the analysis as the engine thread would.
    EXPECT_TRUE(waitUntil([&] {
        system->features.publish();
        return system->features.loudness->value > 0.0f;
    }, 5s));
    expectBeatEveryHalfSecond(audio, "system");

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

TEST(AudioEndToEnd, WithoutASoundServerEverySourceFailsWithOneLine) {
    setenv("PULSE_SERVER", "unix:/nonexistent/halcyra-no-server", 1);
    AudioSourceService& audio = service();
    EXPECT_EQ(audio.sources().size(), 2u);  // no inputs: the file and system sources
    EXPECT_EQ(audio.currentSource, audio.fileSource());
    for (const char* id : {"file-audio-source", "system-audio-source"}) {
        LogCapture log;
        auto before = std::chrono::steady_clock::now();
        audio.selectSource(audio.sourceForId(id));
        EXPECT_FALSE(audio.currentSource->active) << id;
        ASSERT_EQ(log.entries().size(), 1u) << id;
        audio.update();
        audio.currentSource->stop();
        EXPECT_LT(std::chrono::steady_clock::now() - before, 3s) << id;
    }
    LogCapture log;
    audio.selectSource(audio.fileSource());
    EXPECT_TRUE(log.contains("FileAudioSource", "couldn't open an output stream for " + audio.firstTrack()->path));
}
