/*
 * Builds three float parameters and names the Liquid program. With no setUniforms of its own, the
 * shader relies on the base to send the values by the naming rule, "Flow Speed" as "flowSpeed".
 */
#include "engine/effects/filters/LiquidShader.h"

#include <nlohmann/json.hpp>

#include "engine/effects/filters/FilterSettings.h"
#include "engine/parameters/Parameter.h"

LiquidSettings::LiquidSettings(std::string shaderId, nlohmann::json json, std::string name)
    : ShaderSettings(std::move(shaderId), json, std::move(name)),
      intensity(std::make_shared<Parameter>("Intensity", 0.2f, 0.0f, 1.0f, ParameterType_Float)),
      flowSpeed(std::make_shared<Parameter>("Flow Speed", 0.8f, 0.1f, 2.0f, ParameterType_Float)),
      turbulence(std::make_shared<Parameter>("Turbulence", 1.0f, 0.0f, 3.0f, ParameterType_Float)) {
    // The parameters and their oscillators are passed in the same order.
    listLoadAndRegister(*this, {intensity, flowSpeed, turbulence},
                        waveformOscillatorsFor({intensity, flowSpeed, turbulence}), std::move(json));
}

LiquidShader::LiquidShader(LiquidSettings* settings)
    : FilterShader(settings, {.programPath = "shaders/Liquid"}), typedSettings(settings) {}
