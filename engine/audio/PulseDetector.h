#pragma once
// Turns a level (the RMS of each analysed frame) into a 0-based, range-normalised feature value.
#include <cstddef>
#include <memory>
#include <vector>

class Parameter;
class ValueOscillator;

class PulseDetector {
public:
    // `level` is the feature Parameter this detector writes.
    explicit PulseDetector(std::shared_ptr<Parameter> level);
    PulseDetector(const PulseDetector&) = delete;
    PulseDetector& operator=(const PulseDetector&) = delete;

    // One step with level r: smooths it by "Release", then writes mean / (max - min) of the
    // recent smoothed levels (0 while they are all equal) to the level and "autoPulse" (float
    // value only). Sample thread; allocates nothing.
    void update(float r);
    // The same step with the given "Release", touching no Parameter: returns the value that update
    // writes. Sample thread.
    float step(float r, float releaseValue);

    // Sample thread only.
    float smoothedLevel = 0.0f;

    // Stored and shown; they enter no computation.
    std::shared_ptr<Parameter> pulseLength;
    std::shared_ptr<Parameter> pulseThreshold;
    std::shared_ptr<Parameter> release;
    std::shared_ptr<Parameter> level;
    std::shared_ptr<Parameter> autoPulse;
    // Plot-only recorders (engine thread).
    std::shared_ptr<ValueOscillator> autoPulseOscillator;
    std::shared_ptr<ValueOscillator> thresholdOscillator;

    static constexpr size_t kMeanWindowLength = 2;
    static constexpr size_t kRangeWindowLength = 800;

private:
    // A fixed-capacity first-in first-out window.
    struct Window {
        explicit Window(size_t capacity) : values(capacity) {}
        // Appends; returns whether the oldest value was pushed out (into `dropped`).
        bool push(double value, double& dropped);
        std::vector<double> values;
        size_t first = 0;
        size_t count = 0;
    };

    // Sample thread only.
    Window meanWindow{kMeanWindowLength};
    double meanSum = 0.0;
    Window rangeWindow{kRangeWindowLength};
};
