/*
 * Builds the two adjustable values of a block filter and binds them to its shader program, leaving
 * the drawing to FilterShader.
 */
#include "engine/effects/filters/PixelShader.h"

#include <nlohmann/json.hpp>

#include "engine/effects/filters/FilterSettings.h"
#include "engine/parameters/Parameter.h"

PixelSettings::PixelSettings(std::string shaderId, nlohmann::json json, std::string name)
    : ShaderSettings(std::move(shaderId), json, std::move(name)),
      size(std::make_shared<Parameter>("Size", 24.1f, 1.0f, 300.0f, ParameterType_Float)),
      gradient(std::make_shared<Parameter>("Gradient", 0.0f, 0.0f, 1.0f, ParameterType_Float)) {
    // This is the last use of json, so it can be moved here; the base constructor had to be given
    // it unmoved.
    listLoadAndRegister(*this, {size, gradient}, waveformOscillatorsFor({size, gradient}), std::move(json));
}

PixelShader::PixelShader(PixelSettings* settings)
    : FilterShader(settings, {.programPath = "shaders/Pixel", .sendsTime = false}), typedSettings(settings) {}
