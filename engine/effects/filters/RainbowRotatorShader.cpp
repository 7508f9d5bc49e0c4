/*
 * Sets up the values and the program of a time-driven recolouring filter; the drawing is inherited
 * from FilterShader.
 */
#include "engine/effects/filters/RainbowRotatorShader.h"

#include <nlohmann/json.hpp>

#include "engine/effects/filters/FilterSettings.h"
#include "engine/parameters/Parameter.h"

// Both parameters exist before the body runs, as member initialisers come first, so
// listLoadAndRegister is handed live objects.
RainbowRotatorSettings::RainbowRotatorSettings(std::string shaderId, nlohmann::json json, std::string name)
    : ShaderSettings(std::move(shaderId), json, std::move(name)),
      frequency(std::make_shared<Parameter>("Frequency", 1.0f, 0.0f, 5.0f, ParameterType_Float)),
      height(std::make_shared<Parameter>("Height", 1.0f, 0.0f, 2.0f, ParameterType_Float)) {
    listLoadAndRegister(*this, {frequency, height}, waveformOscillatorsFor({frequency, height}), std::move(json));
}

RainbowRotatorShader::RainbowRotatorShader(RainbowRotatorSettings* settings)
    : FilterShader(settings, {.programPath = "shaders/RainbowRotator"}), typedSettings(settings) {}
