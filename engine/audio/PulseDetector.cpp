/*
 * Smooths an incoming level with a one-pole filter and divides a short mean of the result by the
 * spread of a much longer window. The computation sits in step, which keeps the smoothed level and
 * both ring windows between calls; update runs it with the stored release and publishes the result
 * twice. Each call advances that state, so a frame must go through only one of the two.
 */
#include "engine/audio/PulseDetector.h"

#include <algorithm>
#include <cmath>

#include "engine/parameters/Oscillator.h"
#include "engine/parameters/Parameter.h"

PulseDetector::PulseDetector(std::shared_ptr<Parameter> level)
    : pulseLength(std::make_shared<Parameter>("pulseLength", 0.8f, 0.0f, 1.0f, ParameterType_Float)),
      pulseThreshold(std::make_shared<Parameter>("pulseThreshold", 0.6f, 0.0f, 1.0f, ParameterType_Float)),
      release(std::make_shared<Parameter>("Release", 0.6f, 0.0f, 1.0f, ParameterType_Float)),
      level(std::move(level)),
      autoPulse(std::make_shared<Parameter>("autoPulse", 0.0f, 0.0f, 1.0f, ParameterType_Float)),
      autoPulseOscillator(std::make_shared<ValueOscillator>(autoPulse)),
      thresholdOscillator(std::make_shared<ValueOscillator>(pulseThreshold)) {}

bool PulseDetector::Window::push(double value, double& dropped) {
    size_t capacity = values.size();
    if (count < capacity) {
        values[(first + count) % capacity] = value;
        ++count;
        return false;
    }
    dropped = values[first];
    values[first] = value;
    first = (first + 1) % capacity;
    return true;
}

void PulseDetector::update(float r) {
    float v = step(r, release->value);
    level->value = v;
    autoPulse->value = v;
}

float PulseDetector::step(float r, float releaseValue) {
    float s = releaseValue;
    smoothedLevel = (1.0f - s) * r + s * smoothedLevel;
    // The filter feeds on its own output, so one NaN would otherwise stay in it and in meanSum for
    // good.
    if (!std::isfinite(smoothedLevel)) smoothedLevel = 0.0f;
    double y = smoothedLevel;

    double dropped = 0.0;
    meanSum += y;
    if (meanWindow.push(y, dropped)) meanSum -= dropped;
    rangeWindow.push(y, dropped);

    auto begin = rangeWindow.values.begin();
    // While the window fills, its values sit at 0 .. count - 1; the unused zeros behind them would
    // pull the minimum down.
    auto [low, high] = rangeWindow.count < rangeWindow.values.size()
                           ? std::minmax_element(begin, begin + static_cast<long>(rangeWindow.count))
                           : std::minmax_element(begin, rangeWindow.values.end());
    double mean = meanWindow.count > 0 ? meanSum / static_cast<double>(meanWindow.count) : 0.0;
    // With release 0.6 and two first levels of 1.0, y is 0.4, then 0.64: mean 0.52 over range 0.24
    // gives about 2.17, so the result is not bounded by 1.
    double v = *high != *low ? mean / (*high - *low) : 0.0;
    return static_cast<float>(v);
}
