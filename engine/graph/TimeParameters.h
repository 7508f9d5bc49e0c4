#pragma once
// The global time that effects read: "Time" = elapsed seconds * "Time Speed" + "Time Offset", or the
// frozen time while one is set. Each of the three Parameters has a waveform oscillator, off at start.
//
// Threads: created on first use without a lock; engine thread only.
#include <memory>

class Parameter;
class WaveformOscillator;

class TimeParameters {
public:
    static TimeParameters& instance();

    // Engine set-up: registers the three oscillators with the oscillation service, then the three
    // Parameters with the parameter service.
    void registerWithServices();
    // Frame step: writes "Time" from the kit's elapsed seconds, or the frozen time.
    void advance(float elapsedSeconds);

    std::shared_ptr<Parameter> time;        // "Time", 0 to 1e9
    std::shared_ptr<Parameter> timeSpeed;   // "Time Speed", 1, 0 to 10
    std::shared_ptr<Parameter> timeOffset;  // "Time Offset", 0, 0 to 10
    std::shared_ptr<WaveformOscillator> timeOscillator;
    std::shared_ptr<WaveformOscillator> timeSpeedOscillator;
    std::shared_ptr<WaveformOscillator> timeOffsetOscillator;
    float frozenTime = -1.0f;  // 0 or more freezes "Time" there

private:
    TimeParameters();
};
