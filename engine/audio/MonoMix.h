#pragma once
// The one mono mix of the audio input, shared by the analysis and the beat tracker.
#include <algorithm>
#include <cmath>
#include <cstddef>

// Scratch buffers are reserved for blocks of up to this many frames, so the audio thread never allocates.
constexpr size_t kReservedFrames = 16384;

// Samples further out than this are far beyond full scale; clamping them keeps every power sum
// of the analysis finite.
constexpr float kSampleLimit = 1000.0f;

// A non-finite sample counts as 0; the rest are clamped to +-kSampleLimit.
inline float sanitizeSample(float value) {
    return std::isfinite(value) ? std::clamp(value, -kSampleLimit, kSampleLimit) : 0.0f;
}

// out[i] = mean of the sanitised channels of frame i. `channels` must be at least 1.
inline void mixToMono(const float* interleaved, int frames, int channels, float* out) {
    for (int i = 0; i < frames; ++i) {
        const float* frame = interleaved + static_cast<long>(i) * channels;
        double sum = 0.0;
        for (int c = 0; c < channels; ++c) sum += sanitizeSample(frame[c]);
        out[i] = static_cast<float>(sum / channels);
    }
}
