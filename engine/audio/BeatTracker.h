#pragma once
// Tempo and beat tracking of one sound stream.
//
// The stream is mixed to mono, gain-normalised, resampled to 22050 Hz and turned into an onset
// strength signal (1024-point frames, hop 128: 172.265625 values per second). Every 43 hops the
// tempo is re-estimated from the newest 8 s of onsets (autocorrelation, then a comb over beat
// phases); three agreeing estimates lock it. A running beat phase is kept in step with the comb.
// Results go out as a BeatTrackerSnapshot.
#include <atomic>
#include <complex>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/audio/FftPlan.h"
#include "engine/audio/SteadyClock.h"

struct BeatTrackerSnapshot {
    double bpm = 120.0;
    double confidence = 0.0;
    bool locked = false;
    double phase = 0.0;  // fraction 0..1 of the beat
    double streamTime = 0.0;
    uint64_t beatCount = 0;
    int64_t timestamp = 0;  // steady-clock ns of publication
};

class BeatTracker {
public:
    explicit BeatTracker(SteadyClock clock = steadyNowNs);
    ~BeatTracker();

    // Consumes one interleaved buffer. Ignored when frames, channels or the rate are not
    // positive, or the rate is outside kMinSampleRateHz .. kMaxSampleRateHz; non-finite samples
    // count as 0. Sample thread; allocates nothing once buffers of this size have been seen.
    void process(const float* samples, int frames, int channels, double sampleRateHz);
    // Back to searching at 120 BPM; publishes a snapshot. Sample thread.
    void reset();
    // The next process() call resets first. Any thread.
    void requestReset();
    // A tapped tempo and the steady-clock time of one of its beats. Any thread.
    void setTempoHint(double bpm, int64_t beatTimeNs);
    // The last published state. Any thread.
    BeatTrackerSnapshot snapshot() const;

    // Rates outside this range are not sound we can track (and would make the resampler's work
    // per buffer unbounded).
    static constexpr double kMinSampleRateHz = 1000.0;
    static constexpr double kMaxSampleRateHz = 1'000'000.0;

private:
    struct CombResult {
        double lag = 0.0;
        double score = 0.0;
        double phaseOffset = 0.0;  // onset frames back from the newest value to the last beat
        double prior = 1.0;        // the tempo prior that weighs `score`
    };

    void applyPendingHint();
    void resample(const float* mono, int count);
    void computeOnset(size_t start);
    void estimateTempo();
    void decideTempo(double estimate, double score);
    void correctPhase(double phaseOffset);
    void snapPhase(double fraction);
    void movePhase(double phase);
    void advancePhase(double t0, double t1);
    void publish();
    // Smooths the newest `count` onsets into `smoothed` and sets the normaliser.
    void smoothWindow(size_t count);
    double refineLag(double lag, size_t windowLength) const;
    CombResult evaluateComb(double lag, size_t windowLength);
    // The comb at half the winner's lag when, prior aside, it explains the onsets as well.
    CombResult preferDoubleTime(const CombResult& winner, size_t windowLength);

    SteadyClock clock;  // set at construction, read-only after

    // Sample thread only.
    bool isBuilt = false;
    double sampleRateHz = 0.0;
    double resampleStep = 0.0;
    double resampleCutoff = 0.0;
    double resampleSinStep = 0.0, resampleCosStep = 0.0;  // rotation by cutoff * pi
    std::vector<float> resamplerInput;
    double resamplerPosition = 0.0;
    double envelope = 0.0;
    std::vector<float> monoScratch;

    std::vector<float> stream;  // 22050 Hz samples
    uint64_t readPosition = 0;
    uint64_t hopCount = 0;

    std::unique_ptr<FftPlan> onsetFft;
    std::unique_ptr<FftPlan> correlationFft;
    std::unique_ptr<FftPlan> correlationInverseFft;
    std::vector<std::complex<float>> fftIn;
    std::vector<std::complex<float>> fftOut;
    std::vector<float> spectrumMagnitude;  // 513 values
    std::vector<float> onsetWindow;        // periodic Hann, 1024 values
    std::vector<float> filterBank;         // 24 rows of 513 weights
    std::vector<int> filterFirstBin;       // first and past-the-end bin of positive weight per band
    std::vector<int> filterEndBin;
    float bandHistory[3][24] = {};  // newest, previous, a row that stays zero

    std::vector<float> onsets;
    uint64_t droppedOnsets = 0;

    std::vector<double> windowScratch;  // local-mean-removed onsets, then prefix sums
    std::vector<double> prefixSums;
    std::vector<double> autocorrelation;
    std::vector<double> lagScores;
    std::vector<double> medianScratch;
    std::vector<size_t> peakScratch;
    std::vector<double> candidates;
    std::vector<float> smoothed;
    std::vector<double> combScratch;
    double normaliser = 1.0;
    double confidence = 0.0;

    double tempo = 120.0;
    bool isLocked = false;
    double lockCandidate = 0.0;
    int lockCount = 0;
    double switchCandidate = 0.0;
    int switchCount = 0;
    int phaseErrorCount = 0;
    bool isPhaseResetPending = true;
    double hintTempo = 0.0;
    double hintPhaseOffset = 0.0;

    double beatPhase = 0.0;
    double countedBeat = 0.0;  // the whole beat of the phase last counted; the phase never goes below it
    double streamTime = 0.0;
    uint64_t beatCount = 0;
    int64_t lastProcessTimeNs = 0;

    // Any thread.
    std::atomic<bool> isResetRequested{false};

    // Guarded by hintMutex.
    mutable std::mutex hintMutex;
    double requestedHintBpm = 0.0;
    int64_t requestedHintTimeNs = 0;
    bool isHintPending = false;

    // Guarded by snapshotMutex.
    mutable std::mutex snapshotMutex;
    BeatTrackerSnapshot published;
};
