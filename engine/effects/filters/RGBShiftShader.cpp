/*
 * Gives the colour-split filter its two tunable values and names the program that FilterShader
 * runs with them.
 */
#include "engine/effects/filters/RGBShiftShader.h"

#include <nlohmann/json.hpp>

#include "engine/effects/filters/FilterSettings.h"
#include "engine/parameters/Parameter.h"

RGBShiftSettings::RGBShiftSettings(std::string shaderId, nlohmann::json json, std::string name)
    : ShaderSettings(std::move(shaderId), json, std::move(name)),
      speed(std::make_shared<Parameter>("speed", 1.0f, 0.0f, 5.0f, ParameterType_Float)),
      amount(std::make_shared<Parameter>("amount", 1.0f, 0.0f, 2.0f, ParameterType_Float)) {
    listLoadAndRegister(*this, {speed, amount}, waveformOscillatorsFor({speed, amount}), std::move(json));
}

// The same settings pointer goes to the base and to typedSettings, which gives access to the
// concrete type without taking ownership.
RGBShiftShader::RGBShiftShader(RGBShiftSettings* settings)
    : FilterShader(settings, {.programPath = "shaders/RGBShift", .clearsTwice = true}), typedSettings(settings) {}
