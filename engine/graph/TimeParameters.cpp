/*
 * Owns the three time Parameters with their oscillators, registers them with the services at
 * set-up and recomputes "Time" from the other two on each advance.
 */
#include "engine/graph/TimeParameters.h"

#include "engine/parameters/OscillationService.h"
#include "engine/parameters/Oscillator.h"
#include "engine/parameters/Parameter.h"
#include "engine/parameters/ParameterService.h"

TimeParameters& TimeParameters::instance() {
    static TimeParameters* record = new TimeParameters();  // lives until the process ends
    return *record;
}

// Each oscillator is built from its Parameter, so the Parameters must stay declared before the
// oscillators in the class.
TimeParameters::TimeParameters()
    : time(std::make_shared<Parameter>("Time", 0.0f, 0.0f, 1e9f, ParameterType_Float)),
      timeSpeed(std::make_shared<Parameter>("Time Speed", 1.0f, 0.0f, 10.0f, ParameterType_Float)),
      timeOffset(std::make_shared<Parameter>("Time Offset", 0.0f, 0.0f, 10.0f, ParameterType_Float)),
      timeOscillator(std::make_shared<WaveformOscillator>(time)),
      timeSpeedOscillator(std::make_shared<WaveformOscillator>(timeSpeed)),
      timeOffsetOscillator(std::make_shared<WaveformOscillator>(timeOffset)) {}

void TimeParameters::registerWithServices() {
    auto* oscillation = OscillationService::getService();
    oscillation->addOscillator(timeOscillator);
    oscillation->addOscillator(timeSpeedOscillator);
    oscillation->addOscillator(timeOffsetOscillator);
    auto* parameters = ParameterService::getService();
    parameters->addParameter(time);
    parameters->addParameter(timeSpeed);
    parameters->addParameter(timeOffset);
}

void TimeParameters::advance(float elapsedSeconds) {
    // With 10 s elapsed, speed 2 and offset 1, "Time" becomes 21. Speed scales the whole elapsed
    // time, so changing it moves "Time" at once rather than from that moment on. A frozen time of
    // 0 counts as set; a negative one means running.
    time->setValue(frozenTime >= 0.0f ? frozenTime : elapsedSeconds * timeSpeed->value + timeOffset->value);
}
