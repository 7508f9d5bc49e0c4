#pragma once
// Analysis shared by the audio-reactive generators: band levels of a spectrum, the dominant period
// of a waveform, the envelope followers and the level of the sample history. Pure functions: no
// state, no allocation, any thread.
#include <cstdint>

// The mean of eight bins of a 256-bin spectrum taken evenly from `lo` to `hi` (fractions of the
// spectrum, 0 = bin 0, 1 = bin 255), both edges included; positions outside the spectrum read bin
// 0 or bin 255.
float spectrumBandAverage(const float* spectrum, float lo, float hi);

// The dominant period, in samples, of the newest 512 of 1024 waveform samples, by autocorrelation
// over lags 1 to 400, refined between samples. True with `period` and `strength` (the correlation at
// the period, near 1 for a clean tone) written; false with `strength` 0 and `period` untouched for
// silence, a constant, or a waveform that never turns negative in correlation before lag 400.
bool estimateAudioPeriod(const float* waveform, float& period, float& strength);

namespace audiogen {

// x * x * (3 - 2x) of x clamped to 0..1.
float smoothUnit(float x);
// Moves `v` toward `target` with time constant `tau` over `dt`: v += (1 - e^(-dt/tau)) (target - v).
void follow(float& v, float target, float tau, float dt);
// Presence of sound from 0 to 1: the sum of every eighth bin of the spectrum (32 bins) past 0.05,
// smoothed over the next 0.35.
float audioPresence(const float* spectrum);
// Level of the 1024-sample history: the root mean square of its sixteen 64-sample block means.
float historyLevel(const float* history);

}  // namespace audiogen
