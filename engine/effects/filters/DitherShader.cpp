/*
 * Sets up one slider and its oscillator by filling the lists, loading and registering step by step
 * in the constructor.
 */
#include "engine/effects/filters/DitherShader.h"

#include <nlohmann/json.hpp>

#include "engine/parameters/Oscillator.h"
#include "engine/parameters/Parameter.h"

DitherSettings::DitherSettings(std::string shaderId, nlohmann::json json, std::string name)
    : ShaderSettings(std::move(shaderId), json, std::move(name)),
      shape(std::make_shared<Parameter>("shape", 0.0f, 0.0f, 1.0f, ParameterType_Float)),
      shapeOscillator(std::make_shared<WaveformOscillator>(shape)) {
    // Both lists are filled first because load and registerParameters are not passed them as
    // arguments.
    parameters = {shape};
    oscillators = {shapeOscillator};
    load(std::move(json));
    registerParameters();
}

DitherShader::DitherShader(DitherSettings* settings)
    : FilterShader(settings, {.programPath = "shaders/Dither"}), typedSettings(settings) {}
