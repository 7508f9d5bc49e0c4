/*
 * Turns each delivered buffer into beat and spectrum data. processForBeat feeds the interleaved
 * samples to the tracker, then mixes them to mono and, unless they are near silent, hands them to
 * analyze. There the analyser takes them frame by frame and the features read its result; a
 * remainder waits in pendingSamples for the next buffer.
 */
#include "engine/audio/AudioSource.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/audio/MonoMix.h"

namespace {
constexpr size_t kPendingLimit = 4096;
// Mean |mono sample| below this is near silence: the analysis keeps its last values.
constexpr double kSilenceLevel = 0.001;
}  // namespace

// `clock` is declared after the other members built here, so it may move from clockSource once
// they have used it.
AudioSource::AudioSource(SteadyClock clockSource)
    : features(clockSource ? clockSource() : steadyNowNs()),
      analyzer(kFrameSize, 44100),
      tracker(clockSource),
      clock(clockSource ? std::move(clockSource) : SteadyClock(steadyNowNs)) {
    monoBuffer.reserve(kReservedFrames);
    pendingSamples.reserve(kPendingLimit + kReservedFrames);
}

AudioSource::~AudioSource() = default;

nlohmann::json AudioSource::toJson() {
    return nullptr;
}

void AudioSource::fromJson(const nlohmann::json&) {}

void AudioSource::toggle() {
    if (active)
        stop();
    else
        setup();
}

void AudioSource::processForBeat(const SoundBuffer& buffer) {
    const int channels = std::max(buffer.channelCount, 1);
    const size_t frames = buffer.sampleCount / static_cast<size_t>(channels);
    // The upper bound keeps frames * channels within int, so the casts below cannot overflow.
    if (!buffer.samples || frames == 0 || frames > static_cast<size_t>(INT_MAX / channels)) return;

    // Stamped before the silence check, so a quiet input still counts as delivering.
    markDelivery();
    int64_t now = clock();
    if (now - lastBufferTime > kTrackerGapNs) tracker.reset();
    lastBufferTime = now;

    tracker.process(buffer.samples, static_cast<int>(frames), channels, buffer.sampleRateHz);

    monoBuffer.resize(frames);
    mixToMono(buffer.samples, static_cast<int>(frames), channels, monoBuffer.data());
    double level = 0.0;
    for (float m : monoBuffer) level += std::fabs(m);
    if (level / static_cast<double>(frames) < kSilenceLevel) return;
    analyze(monoBuffer);
    afterAnalyze();
}

void AudioSource::analyze(const std::vector<float>& monoSamples) {
    pendingSamples.insert(pendingSamples.end(), monoSamples.begin(), monoSamples.end());
    const size_t frameSize = static_cast<size_t>(analyzer.frameSize());
    // After a stall the analysis does not catch up: only the newest frame is kept.
    if (pendingSamples.size() > kPendingLimit) {
        // With 5000 samples pending, the oldest 4488 go and 512 stay, exactly one frame.
        pendingSamples.erase(pendingSamples.begin(), pendingSamples.end() - static_cast<long>(frameSize));
    }
    size_t consumed = 0;
    while (pendingSamples.size() - consumed >= frameSize) {
        analyzer.processFrame(pendingSamples.data() + consumed);
        features.analyzeFrame(analyzer, clock());
        consumed += frameSize;
    }
    // Erased once after the loop: 1200 pending samples give two frames and leave 176.
    pendingSamples.erase(pendingSamples.begin(), pendingSamples.begin() + static_cast<long>(consumed));
}
