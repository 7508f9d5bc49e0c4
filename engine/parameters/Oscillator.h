#pragma once
// Modulators bound to one target Parameter. WaveformOscillator moves its target along a wave between
// "Min Output" and "Max Output"; ValueOscillator and PulseOscillator only record an audio feature
// for display. Always created with std::make_shared.
//
// Threads: no lock; ticks and edits run on the engine thread.
#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <utility>
#include <vector>

#include "engine/core/ObjectRegistry.h"

class Parameter;

enum OscillatorType : int32_t {
    OscillatorType_Value = 0,
    OscillatorType_Pulse = 1,
    OscillatorType_Waveform = 2,
};

// The intValue of a waveform oscillator's "Wave Shape"; other numbers give a flat wave (0).
enum WaveShape : int32_t {
    WaveShape_Sine = 0,
    WaveShape_Square,
    WaveShape_Sawtooth,
    WaveShape_Triangle,
    WaveShape_PulseTrain,
    WaveShape_ExpSine,
    WaveShape_Harmonic,
    WaveShape_Rectified,
    WaveShape_NoiseSine,
    WaveShape_Bitcrushed,
    WaveShape_Moire,
};
inline constexpr std::array<const char*, 11> waveShapeNames{
    "Sine",     "Square",    "Sawtooth",   "Triangle",   "Pulse Train", "Exp Sine",
    "Harmonic", "Rectified", "Noise Sine", "Bitcrushed", "Moire",
};

struct OscillatorPoint {
    float x;
    float y;
};

class Oscillator : public std::enable_shared_from_this<Oscillator> {
public:
    // "enabled" starts off (value 0, range 0..1, Internal); the y range is the target's range.
    explicit Oscillator(std::shared_ptr<Parameter> target);
    Oscillator(const Oscillator&) = delete;
    Oscillator& operator=(const Oscillator&) = delete;

    virtual OscillatorType type() const = 0;
    // Once per frame from OscillationService::update while enabled.
    virtual void tick() = 0;
    virtual ~Oscillator() = default;

    std::shared_ptr<Parameter> enabled;  // its boolValue is the switch every reader uses
    std::shared_ptr<Parameter> target;
    // The oscillator's own Parameters that the owning settings save by name.
    std::vector<std::shared_ptr<Parameter>> parameters;
    std::pair<float, float> xRange{0.0f, 10.0f};
    std::pair<float, float> yRange{0.0f, 1.0f};
    std::deque<OscillatorPoint> history;  // plot points

    LifetimeTracker lifetime;
};

class WaveformOscillator : public Oscillator {
public:
    static constexpr size_t historyLimit = 1000;

    // Outputs at 30 % and 70 % of the target's range, "Frequency" 1 rad/s, "Wave Shape" 0, a random
    // phase in [0, 2 pi).
    explicit WaveformOscillator(std::shared_ptr<Parameter> target);

    OscillatorType type() const override { return OscillatorType_Waveform; }
    // target = clamp(lo + (hi - lo) * (w + 1) / 2) to the target's range, with w the wave at angle
    // frequency * elapsed seconds + phase; lo and hi may be given in either order.
    void tick() override;

    std::shared_ptr<Parameter> minOutput;
    std::shared_ptr<Parameter> maxOutput;
    std::shared_ptr<Parameter> frequency;  // radians per second, 0..12
    std::shared_ptr<Parameter> waveShape;  // not saved with the oscillator
    float phase = 0.0f;                    // fixed for the oscillator's life

    LifetimeTracker waveformLifetime;
};

// The wave value of `shape` at angle `angle`, at elapsed time `seconds`, for the Noise Sine and Moire
// shapes that also read the clock, frequency and phase.
float waveValue(int32_t shape, float angle, float seconds, float frequency, float phase);

// Records the last 400 values of an audio feature, then starts again from empty.
class ValueOscillator : public Oscillator {
public:
    explicit ValueOscillator(std::shared_ptr<Parameter> feature);

    OscillatorType type() const override { return OscillatorType_Value; }
    void tick() override;

    std::shared_ptr<Parameter> feature;
    bool recording = true;
    float lastValue = 0.0f;
    float window = 400.0f;
    std::vector<float> values;
};

// Records (counter, feature value) points; past 600 points the history and the shared counter restart.
class PulseOscillator : public Oscillator {
public:
    static constexpr size_t historyLimit = 600;
    static float pointCounter;  // shared by all pulse oscillators; engine thread only

    explicit PulseOscillator(std::shared_ptr<Parameter> feature);

    OscillatorType type() const override { return OscillatorType_Pulse; }
    void tick() override;

    bool recording = false;
    std::shared_ptr<Parameter> feature;
};
