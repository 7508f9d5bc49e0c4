// The automatic beat clock on rendered music, fed offline: buffers reach the source as a sound
// callback hands them over (a little late, by a varying amount), and the clock runs every
// millisecond between them, so every pulse it fires and every change of its count is seen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <ostream>
#include <random>

#include "engine/audio/AudioSourceService.h"
#include "engine/kit/ofUtils.h"
#include "engine/parameters/Parameter.h"
#include "tests/audio/AudioTestSupport.h"
#include "tests/audio/RenderedMusic.h"
#include "tests/support/TestSupport.h"

using namespace halcyra::test;

namespace halcyra::test {
void PrintTo(const MusicStyle& style, std::ostream* out) {
    *out << style.name << " at " << style.bpm << " BPM";
}
}  // namespace halcyra::test

namespace {

constexpr double kClipSeconds = 60.0;
constexpr int kBufferFrames = 512;
// The tracker locks within 2 % and closes in on the tempo with each estimate.
constexpr double kSettleSeconds = 5.0;

struct ClockRun {
    double lockedAt = std::numeric_limits<double>::infinity();  // stream seconds
    double lockTempoError = 0.0;                                // relative, at the lock
    double settledTempoError = 0.0;                             // relative, worst from kSettleSeconds after it
    std::vector<PulseRecorder::Pulse> pulses;                   // stream seconds
    std::vector<PulseRecorder::CountStep> countSteps;           // from the lock on
};

// Plays `music` through a stream-less source made current in the service. Each buffer arrives
// between 0 and `lateMs` after its last sample was due; the clock runs every millisecond.
ClockRun runClock(const RenderedMusic& music, double lateMs) {
    ofSetDataPathRoot(dataDir().string() + "/");
    AudioSourceService& service = *AudioSourceService::getService();
    ManualClock clock;
    auto source = std::make_shared<TestAudioSource>(clock.source());
    source->id = "rendered-music";
    service.sourcesById[source->id] = source;
    service.setCurrentSource(source);
    service.setClock(clock.source());
    source->setup();

    const int64_t startNs = *clock.nowNs;
    auto streamSeconds = [&] { return static_cast<double>(*clock.nowNs - startNs) / 1e9; };
    std::mt19937 random(11);
    std::uniform_real_distribution<double> lateness(0.0, lateMs);
    const double expectedBpm = 60.0 / (music.beatTimes[1] - music.beatTimes[0]);

    ClockRun run;
    PulseRecorder recorder(source->features);
    size_t stepsBeforeLock = 0;
    const size_t bufferCount = music.samples.size() / kBufferFrames;
    for (size_t k = 0; k < bufferCount; ++k) {
        double dueSeconds = static_cast<double>((k + 1) * kBufferFrames) / music.rateHz + lateness(random) / 1000.0;
        auto dueNs = startNs + static_cast<int64_t>(dueSeconds * 1e9);
        while (*clock.nowNs + 1'000'000 < dueNs) {
            *clock.nowNs += 1'000'000;
            service.update();
            recorder.observe(streamSeconds(), source->features.bpm->value);
        }
        *clock.nowNs = dueNs;
        source->processForBeat({music.samples.data() + k * kBufferFrames, kBufferFrames, 1, music.rateHz});
        BeatTrackerSnapshot snapshot = source->tracker.snapshot();
        double tempoError = std::fabs(snapshot.bpm / expectedBpm - 1.0);
        if (snapshot.locked && !std::isfinite(run.lockedAt)) {
            run.lockedAt = streamSeconds();
            run.lockTempoError = tempoError;
            stepsBeforeLock = recorder.countSteps.size();
        }
        if (streamSeconds() > run.lockedAt + kSettleSeconds)
            run.settledTempoError = std::max(run.settledTempoError, tempoError);
    }
    run.pulses = recorder.pulses;
    run.countSteps.assign(recorder.countSteps.begin() + static_cast<long>(stepsBeforeLock), recorder.countSteps.end());
    service.sourcesById.erase(source->id);
    return run;
}

class BeatClockOnMusic : public ::testing::TestWithParam<MusicStyle> {};

}  // namespace

TEST_P(BeatClockOnMusic, CountsEachBeatOnceOnTimeFromTheLock) {
    const MusicStyle& style = GetParam();
    TempDir dir;
    RenderedMusic music = renderMusic(style, kClipSeconds, dir.path());
    ASSERT_FALSE(music.samples.empty()) << "sox failed";
    ClockRun run = runClock(music, 4.0);
    const double beatSeconds = 60.0 / style.bpm;

    // Lock and tempo as the tracker has always had them.
    ASSERT_TRUE(std::isfinite(run.lockedAt));
    EXPECT_GT(run.lockedAt, 3.0);
    EXPECT_LT(run.lockedAt, 4.5);
    EXPECT_LT(run.lockTempoError, 0.02);
    EXPECT_LT(run.settledTempoError, 0.002);

    // The count moves only at a pulse, and then by exactly one.
    std::string strayCounts;
    for (const auto& step : run.countSteps) {
        if (!step.isAtPulse || step.to != step.from + 1)
            strayCounts += " " + std::to_string(step.from) + "->" + std::to_string(step.to) + " at " +
                           std::to_string(step.seconds) + (step.isAtPulse ? "" : " without a pulse");
    }
    EXPECT_TRUE(strayCounts.empty()) << strayCounts.substr(0, 400);

    // From the lock on: never two pulses within half a beat, exactly one for each true beat, so
    // the count rises by one per beat.
    std::vector<long> pulsedBeats;
    std::vector<double> offsets;  // from two bars after the lock
    std::string doublePulses;
    for (size_t i = 0; i < run.pulses.size(); ++i) {
        double at = run.pulses[i].seconds;
        if (at < run.lockedAt) continue;
        if (i > 0 && run.pulses[i - 1].seconds >= run.lockedAt && at - run.pulses[i - 1].seconds < beatSeconds / 2)
            doublePulses += " " + std::to_string(run.pulses[i - 1].seconds) + "/" + std::to_string(at);
        long beat = std::lround(at / beatSeconds);  // the beats fall every beatSeconds from 0
        pulsedBeats.push_back(beat);
        if (at > run.lockedAt + 8.0 * beatSeconds) offsets.push_back(std::fabs(at - beat * beatSeconds));
    }
    EXPECT_TRUE(doublePulses.empty()) << "pulses within half a beat at" << doublePulses.substr(0, 400);
    long firstBeat = std::lround(std::ceil((run.lockedAt + beatSeconds / 2) / beatSeconds));
    long lastBeat = std::lround(std::floor((kClipSeconds - beatSeconds) / beatSeconds));
    std::string beatsWithout, beatsWithMore;
    for (long beat = firstBeat; beat <= lastBeat; ++beat) {
        auto count = std::count(pulsedBeats.begin(), pulsedBeats.end(), beat);
        if (count != 1) (count == 0 ? beatsWithout : beatsWithMore) += " " + std::to_string(beat * beatSeconds);
    }
    EXPECT_TRUE(beatsWithout.empty()) << "beats without a pulse at" << beatsWithout.substr(0, 300);
    EXPECT_TRUE(beatsWithMore.empty()) << "beats with more than one pulse at" << beatsWithMore.substr(0, 300);

    // On time once settled.
    ASSERT_GT(offsets.size(), 40u);
    std::vector<double> sorted = offsets;
    std::sort(sorted.begin(), sorted.end());
    double median = sorted[sorted.size() / 2];
    double worst = sorted.back();
    EXPECT_LE(median, 0.010);
    EXPECT_LE(worst, 0.030);
    std::printf(
        "%s at %g BPM: locked after %.2f s (tempo %.2f %% off, %.3f %% once settled); %zu beats from the "
        "lock, median offset %.1f ms, worst %.1f ms\n",
        style.name, style.bpm, run.lockedAt, run.lockTempoError * 100, run.settledTempoError * 100, pulsedBeats.size(),
        median * 1000, worst * 1000);
}

INSTANTIATE_TEST_SUITE_P(Styles, BeatClockOnMusic, ::testing::ValuesIn(musicStyles()),
                         [](const auto& info) { return std::string(info.param.name); });
