/*
 * Builds the two parameters, gives each an oscillator and names the program. No uniforms are set
 * here.
 */
#include "engine/effects/filters/WobbleShader.h"

#include <nlohmann/json.hpp>

#include "engine/effects/filters/FilterSettings.h"
#include "engine/parameters/Parameter.h"

WobbleSettings::WobbleSettings(std::string shaderId, nlohmann::json json, std::string name)
    : ShaderSettings(std::move(shaderId), json, std::move(name)),
      speed(std::make_shared<Parameter>("Speed", 1.0f, 0.0f, 2.0f, ParameterType_Float)),
      amount(std::make_shared<Parameter>("Amount", 1.0f, 0.0f, 2.0f, ParameterType_Float)) {
    // The JSON is moved only now, after the base has had its copy; nothing may read it afterwards.
    listLoadAndRegister(*this, {speed, amount}, waveformOscillatorsFor({speed, amount}), std::move(json));
}

WobbleShader::WobbleShader(WobbleSettings* settings)
    : FilterShader(settings, {.programPath = "shaders/Wobble", .clearsTwice = true}), typedSettings(settings) {}
