#pragma once
// Made-up analysis values that keep audio-reactive catalogue previews moving while no audio input
// runs: a beat pulse restarted twice a second with slowly wandering bands, spectrum and waveform.
// The preview tick saves the real values, drives these, renders, and restores them.
//
// Threads: engine thread, only while the source's stream is stopped (nothing else writes it then).
#include <array>
#include <vector>

#include "engine/audio/AudioFeatures.h"

// What syntheticAudioDrive overwrites.
struct AudioAnalysisSnapshot {
    float loudness = 0.0f, lows = 0.0f, mids = 0.0f, highs = 0.0f, pulse = 0.0f;
    std::array<float, AudioFeatures::kRowCount * AudioFeatures::kRowLength> audioBlock{};
    std::vector<float> spectrumRow, melRow, waveform, smoothedWaveformRow;
};

AudioAnalysisSnapshot saveAudioAnalysis(const AudioFeatures& features);
void restoreAudioAnalysis(AudioFeatures& features, const AudioAnalysisSnapshot& snapshot);

// Writes the synthetic values for `timeSeconds` of engine time: the "Lows", "Mids", "Highs",
// "Loudness" and "BPM" (beat pulse) values, the 256-bin spectrum and band rows, the 256-sample
// waveform rows and the 1024-sample history (the waveform four times).
void syntheticAudioDrive(AudioFeatures& features, double timeSeconds);
