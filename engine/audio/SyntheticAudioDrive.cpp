/*
 * Replaces the analysis values with functions of time alone, and can save and put back what it
 * replaces. syntheticAudioDrive remembers nothing between calls, so the same time gives the same
 * values. The order is save, drive, restore: a snapshot taken after a drive would hold made-up
 * values. A null Parameter reads as 0 and is skipped on writing.
 */
#include "engine/audio/SyntheticAudioDrive.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/parameters/Parameter.h"

namespace {

float valueOf(const std::shared_ptr<Parameter>& parameter) { return parameter ? parameter->value : 0.0f; }

void setValue(const std::shared_ptr<Parameter>& parameter, float value) {
    if (parameter) parameter->value = value;
}

float clamp01(double x) { return static_cast<float>(std::clamp(x, 0.0, 1.0)); }

double fract(double x) { return x - std::floor(x); }

}  // namespace

AudioAnalysisSnapshot saveAudioAnalysis(const AudioFeatures& features) {
    AudioAnalysisSnapshot snapshot;
    snapshot.loudness = valueOf(features.loudness);
    snapshot.lows = valueOf(features.lows);
    snapshot.mids = valueOf(features.mids);
    snapshot.highs = valueOf(features.highs);
    snapshot.pulse = valueOf(features.pulse);
    snapshot.audioBlock = features.audioBlock;
    snapshot.spectrumRow = features.spectrumRow;
    snapshot.melRow = features.melRow;
    snapshot.waveform = features.waveform;
    snapshot.smoothedWaveformRow = features.smoothedWaveformRow;
    return snapshot;
}

void restoreAudioAnalysis(AudioFeatures& features, const AudioAnalysisSnapshot& snapshot) {
    setValue(features.loudness, snapshot.loudness);
    setValue(features.lows, snapshot.lows);
    setValue(features.mids, snapshot.mids);
    setValue(features.highs, snapshot.highs);
    setValue(features.pulse, snapshot.pulse);
    features.audioBlock = snapshot.audioBlock;
    features.spectrumRow = snapshot.spectrumRow;
    features.melRow = snapshot.melRow;
    features.waveform = snapshot.waveform;
    features.smoothedWaveformRow = snapshot.smoothedWaveformRow;
}

void syntheticAudioDrive(AudioFeatures& features, double t) {
    // A beat envelope that restarts every half second: 1 at t = 0, exp(-3) or about 0.05 at t =
    // 0.25, and 1 again at t = 0.5. It also feeds e, b and g, so they jump with the beat.
    const double a = std::exp(-6.0 * fract(2.0 * t));
    const double e = 0.75 * a + 0.2;
    const double b = (0.5 * std::sin(3.1 * t) + 0.5) * 0.25 + 0.25 + 0.15 * a;
    const double c = (0.5 * std::sin(7.3 * t + 1.0) + 0.5) * 0.18 + 0.2 + (0.5 * std::sin(13.0 * t) + 0.5) * 0.2;
    const double g = (0.3 * b + 0.45 * a + 0.25 * e) * 0.55 + 0.2;
    setValue(features.lows, clamp01(e));
    setValue(features.mids, clamp01(b));
    setValue(features.highs, clamp01(c));
    setValue(features.loudness, clamp01(g));
    setValue(features.pulse, clamp01(a));

    constexpr int bins = AudioFeatures::kRowLength;
    // The loop below writes by index, so each row must already hold kRowLength values, whatever
    // length it had before.
    features.spectrumRow.resize(bins);
    features.melRow.resize(bins);
    features.waveform.resize(bins);
    features.smoothedWaveformRow.resize(bins);
    float* spectrum = features.row(0);
    float* bands = features.row(1);
    float* smoothedWave = features.row(2);
    float* newestWave = features.row(3);
    for (int i = 0; i < bins; ++i) {
        const double o = i / 255.0;
        // Low bins follow e, middle bins b and the rest c: i = 30 lies at 0.118 and takes e, i =
        // 31 at 0.122 takes b, i = 128 at 0.502 takes c.
        const double k = o < 0.12 ? e : o < 0.5 ? b : c;
        const float v = clamp01(((0.5 * std::sin((9.0 * o + 2.0) * t + 22.0 * o) + 0.5) * 0.65 + 0.35) *
                                std::pow(1.0 - o, 1.6) * (0.85 * k + 0.45));
        // Three cycles across the row, shifting by two cycles a second. g stays below 0.69, so the
        // amplitude stays below 0.77 and this signed wave needs no clamp.
        const float w = static_cast<float>(std::sin(6.0 * M_PI * o + 4.0 * M_PI * t) * (0.75 * g + 0.25));
        spectrum[i] = bands[i] = features.spectrumRow[i] = features.melRow[i] = v;
        smoothedWave[i] = newestWave[i] = features.smoothedWaveformRow[i] = features.waveform[i] = w;
    }
    // Rows 4..7 are the sample history: the newest waveform repeated four times.
    float* history = features.row(4);
    for (int j = 0; j < 4 * bins; ++j) history[j] = newestWave[j % bins];
}
