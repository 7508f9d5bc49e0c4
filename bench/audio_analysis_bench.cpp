// Cost of one sound buffer on the sample thread: AudioSource::processForBeat with the beat tracker
// and the spectrum analysis, for 512-frame stereo buffers at 44.1 kHz of a 120 BPM beat with noise.
// Reports the median and the worst buffer; the target is a median under 0.25 ms.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>
#include <vector>

#include "bench/SmokeRun.h"
#include "engine/audio/AudioSource.h"

namespace {

class BenchAudioSource : public AudioSource {
public:
    AudioSourceType type() const override { return AudioSourceType_Microphone; }
    void setup() override { active = true; }
    void stop() override { active = false; }
};

// 40 s of stereo sound: a decaying low thump every 0.5 s over quiet noise.
std::vector<float> makeBeatSound(int rateHz, double seconds) {
    size_t frames = static_cast<size_t>(rateHz * seconds);
    std::vector<float> samples(frames * 2);
    std::mt19937 random(7);
    std::uniform_real_distribution<float> noise(-0.05f, 0.05f);
    const size_t period = static_cast<size_t>(rateHz / 2);
    for (size_t i = 0; i < frames; ++i) {
        double t = static_cast<double>(i % period) / rateHz;
        float thump = static_cast<float>(0.8 * std::exp(-t * 30.0) * std::sin(2.0 * M_PI * 60.0 * t));
        samples[2 * i] = thump + noise(random);
        samples[2 * i + 1] = thump + noise(random);
    }
    return samples;
}

void reportMedianAndWorst(benchmark::State& state, std::vector<double>& costsMs) {
    if (costsMs.empty()) return;
    std::sort(costsMs.begin(), costsMs.end());
    state.counters["median_ms"] = costsMs[costsMs.size() / 2];
    state.counters["p99_ms"] = costsMs[costsMs.size() * 99 / 100];
    state.counters["worst_ms"] = costsMs.back();
}

// Each iteration hands the next buffer of the sound to processForBeat, as the sound callback does.
template <class Process>
void runBuffers(benchmark::State& state, Process process) {
    static const std::vector<float> sound = makeBeatSound(44100, 40.0);
    const size_t step = 512 * 2;
    std::vector<double> costsMs;
    costsMs.reserve(1 << 20);
    size_t at = 0;
    for (auto _ : state) {
        if (at + step > sound.size()) at = 0;
        auto start = std::chrono::steady_clock::now();
        process(sound.data() + at, step);
        auto end = std::chrono::steady_clock::now();
        costsMs.push_back(std::chrono::duration<double, std::milli>(end - start).count());
        at += step;
    }
    reportMedianAndWorst(state, costsMs);
}

void BM_ProcessForBeat(benchmark::State& state) {
    BenchAudioSource source;
    runBuffers(state, [&](const float* samples, size_t count) { source.processForBeat({samples, count, 2, 44100}); });
}
BENCHMARK(BM_ProcessForBeat)->Iterations(halcyra::bench::iterations(20000))->Unit(benchmark::kMicrosecond);

void BM_BeatTrackerOnly(benchmark::State& state) {
    BeatTracker tracker;
    runBuffers(state, [&](const float* samples, size_t count) {
        tracker.process(samples, static_cast<int>(count / 2), 2, 44100.0);
    });
}
BENCHMARK(BM_BeatTrackerOnly)->Iterations(halcyra::bench::iterations(20000))->Unit(benchmark::kMicrosecond);

void BM_AnalysisOnly(benchmark::State& state) {
    BenchAudioSource source;
    std::vector<float> mono(512);
    runBuffers(state, [&](const float* samples, size_t) {
        for (size_t i = 0; i < 512; ++i) mono[i] = (samples[2 * i] + samples[2 * i + 1]) * 0.5f;
        source.analyze(mono);
    });
}
BENCHMARK(BM_AnalysisOnly)->Iterations(halcyra::bench::iterations(20000))->Unit(benchmark::kMicrosecond);

}  // namespace
