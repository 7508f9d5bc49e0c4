#pragma once
// Tempo from tapping: a straight line fitted through the tap times against whole beat numbers, so
// a missed beat does not halve the tempo and one wild tap is dropped. When the newest taps drift
// to one side of the line, the list restarts from the last two taps.
//
// Threads: no lock; used by the thread that taps (the audio source service's caller).
#include <cstddef>
#include <vector>

class TapTempoEstimator {
public:
    // Steps of one tap at `timeSeconds` (steady clock): a tap too close to the previous one is
    // ignored, a tap long after it (or before it) starts a new list; otherwise the tap is added
    // (the oldest dropped past 16), the tempo estimated, and the list restarted on a tempo change.
    void addTap(double timeSeconds);
    // Recomputes valid, tapCount and, on success, the line, beatIndices, bpm and lastBeatTime.
    void estimateTempo();
    // True when the newest four taps lie on one side of the line fitted through the earlier ones
    // and the newest lies well off it.
    bool tempoChanged() const;
    // Forgets the taps and the estimate; the fitted line stays.
    void clear();

    std::vector<double> taps;  // seconds, oldest first
    bool valid = false;
    double bpm = 0.0;
    double lastBeatTime = 0.0;  // fitted time of the newest tap's beat
    int tapCount = 0;
    double intercept = 0.0;
    double period = 0.5;  // seconds per beat
    std::vector<double> beatIndices;

    static constexpr size_t kMaxTaps = 16;
};
