#pragma once
// The analysis block of one audio source: feature and setting Parameters, smoothed rows, the
// 8 x 256 audio block that effects upload, the loudness detector and the beat-clock state.
//
// Threads: the analysis (analyzeFrame) runs on the source's sample thread and owns the rows, the
// block and the smoothing state. The engine thread owns every Parameter, the settings and the
// beat-clock members. The two meet only in `publish`, under a lock: the engine hands the analysis
// its settings and takes the newest level values into their Parameters. A source used on its own
// (no engine collecting, as in tools and tests) has the analysis write the Parameters itself.
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/audio/PulseDetector.h"

class Parameter;
class PulseOscillator;
class SpectrumAnalyzer;
class ValueOscillator;

// `BpmMode`: who drives tempo and phase.
enum BpmMode : int {
    BpmMode_Automatic = 0,  // the beat tracker
    BpmMode_Manual = 1,     // typed or tapped tempo with a beat anchor
    BpmMode_External = 2,   // no provider exists: runs as manual and ignores taps
};

// `SmoothingMode` of the spectrum, mel and waveform rows; other stored values act as None.
enum SmoothingMode : int {
    SmoothingMode_Exponential = 0,
    SmoothingMode_MovingAverage = 1,
    SmoothingMode_None = 2,
    SmoothingMode_PeakHold = 3,
};
inline constexpr const char* kSmoothingModeLabels[] = {"Exponential", "Mov. Avg", "None", "Peak Hold"};

class AudioFeatures {
public:
    static constexpr int kRowLength = 256;
    static constexpr int kRowCount = 8;
    static constexpr int kMelRowLength = 11;

    // `nowNs`: the steady-clock time taken as the previous analysis step.
    explicit AudioFeatures(int64_t nowNs);
    AudioFeatures(const AudioFeatures&) = delete;
    AudioFeatures& operator=(const AudioFeatures&) = delete;

    // Sets the "BPM" pulse from a beat phase in 0..1: e^(-5q), q = phase + "BPM Nudge" wrapped into
    // 0..1. Does nothing while bpmRunning is clear or for a phase outside 0..1. Engine thread.
    void applyBeatPhase(float phase);

    // The feature step and waveform rows for the frame the analyser has just processed.
    // Sample thread; allocates nothing.
    void analyzeFrame(SpectrumAnalyzer& analyzer, int64_t nowNs);

    // Gives the analysis the current "Release", "Scale", "Loudness Scale" and the loudness
    // follower's "Release", and writes the newest "Loudness", "Lows", "Mids", "Highs" (and the
    // follower's "autoPulse") into their Parameters. Engine thread, once per frame step; from the
    // first call on, the analysis no longer writes any Parameter.
    void publish();

    // Engine thread: the levels and the block read silence, as while no sound arrives; what the
    // analysis handed over before is dropped. Its next analysed frame sets them again.
    void silence();

    // The engine thread's copy of the block (see audioBlock).
    float* row(int index) { return audioBlock.data() + index * kRowLength; }
    const float* row(int index) const { return audioBlock.data() + index * kRowLength; }

    bool bpmRunning = true;
    int bpmMode = BpmMode_Automatic;
    std::atomic<int> smoothingMode{SmoothingMode_MovingAverage};  // set on the engine thread, read by the analysis

    std::shared_ptr<Parameter> loudness;
    std::shared_ptr<Parameter> highs;
    std::shared_ptr<Parameter> lows;
    std::shared_ptr<Parameter> mids;
    std::shared_ptr<Parameter> pulse;
    std::shared_ptr<Parameter> bpm;
    std::shared_ptr<Parameter> bpmModeParameter;  // its intValue mirrors bpmMode
    std::shared_ptr<Parameter> bpmLocked;
    std::shared_ptr<Parameter> bpmNudge;
    std::shared_ptr<Parameter> release;
    std::shared_ptr<Parameter> scale;
    std::shared_ptr<Parameter> loudnessScale;

    // Plot-only recorders of the features (engine thread).
    std::shared_ptr<ValueOscillator> loudnessOscillator;
    std::shared_ptr<PulseOscillator> pulseOscillator;
    std::shared_ptr<ValueOscillator> highsOscillator;
    std::shared_ptr<ValueOscillator> midsOscillator;
    std::shared_ptr<ValueOscillator> lowsOscillator;

    // Written by the analysis (sample thread).
    std::vector<float> rawMelValues;         // 11 mel values relative to the largest
    std::vector<float> rawSpectrum;          // the analyser's last magnitude spectrum
    std::vector<float> spectrumRow;          // smoothed, scaled, clamped 0..1
    std::vector<float> melRow;               // smoothed, clamped 0..1
    std::vector<float> waveform;             // 256 points of the last frame
    std::vector<float> smoothedWaveformRow;  // smoothed, scaled, clamped -1..1
    // Rows: 0 spectrum, 1 mel (11 values), 2 smoothed waveform, 3 newest waveform,
    // 4..7 the last four waveforms, oldest first. The engine thread's copy, which effects upload:
    // the analysis builds the next one in its own block and hands it over through publish().
    using Block = std::array<float, kRowCount * kRowLength>;
    Block audioBlock{};

    // Smoothing history of the spectrum, mel and waveform rows (sample thread).
    struct SmoothingHistory {
        std::array<std::vector<float>, 3> entries;  // moving-average ring
        int entryCount = 0;
        int nextEntry = 0;
        std::vector<float> average;
        std::vector<float> hold;  // peak hold; empty until first used
    };
    std::array<SmoothingHistory, 3> smoothingHistory;
    int movingAverageLength = 3;

    int64_t lastAnalysisTime;  // steady-clock ns of the previous feature step
    float decayFactor = 1.0f;

    PulseDetector loudnessDetector;
    PulseDetector highsDetector;
    PulseDetector midsDetector;
    PulseDetector lowsDetector;

    // Beat-clock state (engine thread).
    uint64_t beatAnchorMs;
    int beatCount = 0;
    bool beatArmed = false;
    float lastPhase = 0.0f;

    std::vector<std::shared_ptr<Parameter>> drivers;  // pulse, loudness, highs, mids, lows
    std::vector<PulseDetector*> pulseDetectors;       // loudness, lows, mids, highs

private:
    struct Settings {
        float release = 0.0f;
        float scale = 0.0f;
        float loudnessScale = 0.0f;
        float loudnessRelease = 0.0f;
    };
    struct Levels {
        float loudness = 0.0f;
        float autoPulse = 0.0f;
        float lows = 0.0f;
        float mids = 0.0f;
        float highs = 0.0f;
    };
    // Settings of the Parameters; read by the thread that owns them.
    Settings currentSettings() const;
    void applyLevels(const Levels& levels);

    // Guards what the engine and the analysis hand each other.
    std::mutex exchangeMutex;
    bool isEngineCollecting = false;
    Settings publishedSettings;
    bool hasNewLevels = false;
    Levels newLevels;
    bool hasNewBlock = false;
    Block newBlock{};

    Block analysisBlock{};  // the block the analysis writes (sample thread)
    float* analysisRow(int index) { return analysisBlock.data() + index * kRowLength; }

    // out (also the previous row) = smoothed `fresh` by smoothingMode with this frame's decay.
    void smooth(const std::vector<float>& fresh, std::vector<float>& row, SmoothingHistory& history);
    // Into the analysis' block.
    void writeRow(int index, const std::vector<float>& values);
};
