/*
 * Builds two float parameters under the fixed name "PixelPlay" and picks the program; the base
 * sends the values by the naming rule.
 */
#include "engine/effects/filters/PixelPlayShader.h"

#include <nlohmann/json.hpp>

#include "engine/effects/filters/FilterSettings.h"
#include "engine/parameters/Parameter.h"

PixelPlaySettings::PixelPlaySettings(std::string shaderId, nlohmann::json json)
    : ShaderSettings(std::move(shaderId), json, "PixelPlay"),
      displaceFactor(std::make_shared<Parameter>("Displace Factor", 0.5f, 0.0f, 1.0f, ParameterType_Float)),
      amount(std::make_shared<Parameter>("Amount", 1.0f, 0.0f, 1.0f, ParameterType_Float)) {
    // Amount is listed first although declared second; the oscillators follow the listed order.
    listLoadAndRegister(*this, {amount, displaceFactor}, waveformOscillatorsFor({amount, displaceFactor}),
                        std::move(json));
}

PixelPlayShader::PixelPlayShader(PixelPlaySettings* settings)
    : FilterShader(settings, {.programPath = "shaders/PixelPlay"}), typedSettings(settings) {}
