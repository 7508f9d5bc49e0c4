/*
 * Turns the clock into wave values that move a target, and copies feature values into buffers for
 * plotting. WaveformOscillator derives its angle from absolute elapsed time on each tick instead
 * of adding up steps, so a skipped frame does not shift the wave. waveValue yields the shape's
 * height, which tick maps onto the two outputs and then limits to the target's range. The other
 * two oscillators leave their feature unchanged and obey `recording`, not `enabled`.
 */
#include "engine/parameters/Oscillator.h"

#include <algorithm>
#include <cmath>

#include "engine/kit/ofUtils.h"
#include "engine/parameters/Parameter.h"

namespace {

constexpr float twoPi = 6.2831855f;

// Remainder of x divided by 1, with the sign of x.
float fraction(float x) {
    return std::fmod(x, 1.0f);
}

}  // namespace

Oscillator::Oscillator(std::shared_ptr<Parameter> target)
    : enabled(std::make_shared<Parameter>("enabled", 0.0f, 0.0f, 1.0f, ParameterType_Internal)),
      target(std::move(target)),
      parameters{enabled} {
    // Reads the member, because the constructor argument of the same name has been moved from.
    if (this->target) yRange = {this->target->min, this->target->max};
    lifetime.track("Oscillator");
}

float waveValue(int32_t shape, float angle, float seconds, float frequency, float phase) {
    float s = std::sin(angle);
    float u = angle / twoPi;
    switch (shape) {
        case WaveShape_Sine:
            return s;
        case WaveShape_Square:
            return s >= 0.0f ? 1.0f : -1.0f;
        case WaveShape_Sawtooth:
            return 2.0f * fraction(u) - 1.0f;
        case WaveShape_Triangle:
            // Starts at its peak: a fraction of 0 gives 1, 0.25 gives 0 and 0.5 gives -1.
            return 2.0f * std::fabs(2.0f * fraction(u) - 1.0f) - 1.0f;
        case WaveShape_PulseTrain:
            return fraction(u) < 0.1f ? 1.0f : -1.0f;
        case WaveShape_ExpSine:
            // Runs from about -0.37 to 2.72, so the mapped value can pass the larger output, up to
            // the target's own bound.
            return s * std::exp(s);
        case WaveShape_Harmonic:
            // Dividing by the sum of the weights, 0.5 + 1 + 0.25, keeps the result within -1..1.
            return (0.5f * std::sin(2.0f * angle) + s + 0.25f * std::sin(3.0f * angle)) / 1.75f;
        case WaveShape_Rectified:
            return 2.0f * std::fabs(s) - 1.0f;
        case WaveShape_NoiseSine:
            return std::sin(5.0f * ofNoise(0.1f * seconds) + angle);
        case WaveShape_Bitcrushed: {
            float steps = std::floor(8.0f * s) * 0.125f;
            // Stretches the step at 7/8 to 1: s = 0.95 floors to 0.875 and becomes 1. The lowest
            // step would reach about -1.14, hence the clamp.
            float w = static_cast<float>(steps * 1.1428571428571428);
            return std::clamp(w, -1.0f, 1.0f);
        }
        case WaveShape_Moire:
            return 0.5f * std::sin(1.05f * frequency * seconds + phase) + 0.5f * s;
        default:
            return 0.0f;
    }
}

WaveformOscillator::WaveformOscillator(std::shared_ptr<Parameter> target) : Oscillator(std::move(target)) {
    float low = this->target ? this->target->min : 0.0f;
    float high = this->target ? this->target->max : 1.0f;
    double span = static_cast<double>(high - low);
    minOutput = std::make_shared<Parameter>("Min Output", static_cast<float>(low + 0.3 * span), low, high,
                                            ParameterType_Internal);
    maxOutput = std::make_shared<Parameter>("Max Output", static_cast<float>(low + 0.7 * span), low, high,
                                            ParameterType_Internal);
    // Up to 12, as far as the oscillator panels' Frequency sliders reach.
    frequency = std::make_shared<Parameter>("Frequency", 1.0f, 0.0f, 12.0f, ParameterType_Internal);
    waveShape = std::make_shared<Parameter>("Wave Shape", 0.0f, 0.0f, 10.0f, ParameterType_Float);
    phase = ofRandom(0.0f, twoPi);
    // Replaces the base class's list, so "enabled" is no longer in it.
    parameters = {minOutput, maxOutput, frequency};
    waveformLifetime.track("WaveformOscillator");
}

void WaveformOscillator::tick() {
    if (!enabled->boolValue || !target) return;
    float seconds = ofGetElapsedTimef();
    float f = frequency->value;
    float w = waveValue(waveShape->intValue, f * seconds + phase, seconds, f, phase);
    float lo = std::min(minOutput->value, maxOutput->value);
    float hi = std::max(minOutput->value, maxOutput->value);
    // With outputs 3 and 7, w = 0.5 gives 4 * 0.75 + 3 = 6.
    float v = (hi - lo) * ((w + 1.0f) * 0.5f) + lo;
    v = std::min(target->max, std::max(v, target->min));
    // A value that is not finite is refused and leaves no plot point.
    if (!target->setValue(v)) return;
    if (history.size() >= historyLimit) history.pop_front();
    history.push_back({seconds, v});
}

ValueOscillator::ValueOscillator(std::shared_ptr<Parameter> feature) : Oscillator(feature), feature(feature) {
    values.reserve(400);
    xRange = {0.0f, 400.0f};
}

void ValueOscillator::tick() {
    if (!recording || !feature) return;
    // With the default window, the 401st value finds 400 stored, clears them and becomes the first
    // of a new run. clear keeps the reserved capacity.
    if (static_cast<float>(values.size()) >= window) values.clear();
    lastValue = feature->value;
    values.push_back(lastValue);
}

float PulseOscillator::pointCounter = 0.0f;

PulseOscillator::PulseOscillator(std::shared_ptr<Parameter> feature) : Oscillator(feature), feature(feature) {
    xRange = {0.0f, 600.0f};
}

void PulseOscillator::tick() {
    if (!recording || !feature) return;
    // The counter is shared, so when several pulse oscillators record, each one's x values have
    // gaps.
    pointCounter += 1.0f;
    history.push_back({pointCounter, feature->value});
    if (history.size() > historyLimit) {
        pointCounter = 0.0f;
        // Swapping with an empty deque drops the new point too and releases the storage, which
        // clear need not do.
        std::deque<OscillatorPoint>().swap(history);
    }
}
