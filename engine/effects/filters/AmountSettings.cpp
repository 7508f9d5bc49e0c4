/*
 * Builds a filter's settings around one Amount parameter and the oscillator attached to it, and
 * fills both lists before it calls load and registerParameters.
 */
#include "engine/effects/filters/AmountSettings.h"

#include <nlohmann/json.hpp>

#include "engine/parameters/Oscillator.h"
#include "engine/parameters/Parameter.h"

AmountSettings::AmountSettings(std::string shaderId, nlohmann::json json, std::string name)
    : ShaderSettings(std::move(shaderId), json, std::move(name)),
      amount(std::make_shared<Parameter>("Amount", 0.0f, 0.0f, 1.0f, ParameterType_Float)),
      amountOscillator(std::make_shared<WaveformOscillator>(amount)) {
    parameters = {amount};
    oscillators = {amountOscillator};
    load(std::move(json));
    registerParameters();
}
