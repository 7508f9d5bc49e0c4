/*
 * Reduces raw spectrum and waveform arrays to single numbers that can drive an animation. The
 * functions work on the caller's arrays without checking their length, so a spectrum needs 256
 * values and a waveform or history 1024. audioPresence builds on smoothUnit; the others stand
 * alone.
 */
#include "engine/effects/generators/AudioHelpers.h"

#include <algorithm>
#include <cmath>

float spectrumBandAverage(const float* spectrum, float lo, float hi) {
    const float w = hi - lo;
    float sum = 0.0f;
    for (int k = 0; k < 8; ++k) {
        // Dividing by 7 makes the eighth point fall on hi. For 0 to 1 the bins are 0, 36, 72, 109,
        // 145, 182, 218 and 255; a narrow band reads some bins more than once.
        const float t = (w * static_cast<float>(k)) / 7.0f + lo;
        const float position = t * 255.0f;
        // Clamp before converting: a position far outside the spectrum must not overflow an int.
        const int bin = position <= 0.0f ? 0 : position >= 255.0f ? 255 : static_cast<int>(position);
        sum += spectrum[bin];
    }
    return sum * 0.125f;
}

bool estimateAudioPeriod(const float* waveform, float& period, float& strength) {
    constexpr int kCount = 512;
    constexpr int kMaxLag = 400;
    double x[kCount];
    double mean = 0.0;
    for (int i = 0; i < kCount; ++i) {
        x[i] = static_cast<double>(waveform[kCount + i]);
        mean += x[i];
    }
    mean *= 1.0 / kCount;
    double energy = 0.0;
    for (int i = 0; i < kCount; ++i) {
        // A constant offset would correlate at every lag and hide the period, so the mean goes
        // first.
        x[i] -= mean;
        energy += x[i] * x[i];
    }
    strength = 0.0f;
    if (energy < 1e-6) return false;

    double r[kMaxLag + 1];
    for (int lag = 0; lag <= kMaxLag; ++lag) {
        double sum = 0.0;
        for (int i = 0; i < kCount - lag; ++i) sum += x[i] * x[i + lag];
        // Longer lags have fewer products to add, so each sum is scaled up to match: at lag 400
        // only 112 remain, a factor of about 4.57. Lag 0 gives 1.
        r[lag] = (sum / energy) * kCount / static_cast<double>(kCount - lag);
    }
    int firstNegative = 0;
    for (int lag = 1; lag <= kMaxLag; ++lag) {
        if (r[lag] < 0.0) {
            firstNegative = lag;
            break;
        }
    }
    // Near lag 0 a wave always resembles itself, so the search starts only after the correlation
    // has dipped below zero. Without a dip, or with one at the last lag, there is nothing to
    // search.
    if (firstNegative == 0 || firstNegative == kMaxLag) return false;
    int best = firstNegative;
    for (int lag = firstNegative + 1; lag <= kMaxLag; ++lag)
        if (r[lag] > r[best]) best = lag;
    float offset = 0.0f;
    // The fit needs a neighbour on either side, so a peak at lag 400 stays unrefined.
    if (best >= 1 && best <= kMaxLag - 1) {
        const double d = r[best - 1] - 2.0 * r[best] + r[best + 1];
        // Top of the parabola through three points: 0.8, 1.0 and 0.9 give d = -0.3 and an offset
        // of about 0.17, so lag 100 becomes 100.17.
        if (std::fabs(d) > 1e-9) offset = static_cast<float>((r[best - 1] - r[best + 1]) * 0.5 / d);
    }
    offset = std::clamp(offset, -0.5f, 0.5f);
    period = static_cast<float>(best) + offset;
    strength = static_cast<float>(r[best]);
    return true;
}

namespace audiogen {

float smoothUnit(float x) {
    x = std::clamp(x, 0.0f, 1.0f);
    return x * x * (3.0f - 2.0f * x);
}

void follow(float& v, float target, float tau, float dt) {
    // The share depends on dt, so the pace does not change with the frame rate. A dt of 0 leaves v
    // alone, and a dt equal to tau covers about 63 percent of the gap; tau must be above 0.
    v += (1.0f - std::exp(-dt / tau)) * (target - v);
}

float audioPresence(const float* spectrum) {
    float sum = 0.0f;
    for (int i = 0; i < 256; i += 8) sum += spectrum[i];
    // A sum of 0.05 or less gives 0, 0.225 gives 0.5, and 0.4 or more gives 1.
    return smoothUnit((sum - 0.05f) / 0.35f);
}

float historyLevel(const float* history) {
    double squares = 0.0;
    for (int block = 0; block < 16; ++block) {
        double sum = 0.0;
        for (int i = 0; i < 64; ++i) sum += history[block * 64 + i];
        // Averaging first cancels oscillations that complete whole cycles within 64 samples, so
        // slow movement counts most.
        const double mean = sum / 64.0;
        squares += mean * mean;
    }
    return static_cast<float>(std::sqrt(squares / 16.0));
}

}  // namespace audiogen
