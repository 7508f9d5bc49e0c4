/*
 * Connects a single resolution control to the low-colour pixel filter and its program; rendering
 * stays in FilterShader.
 */
#include "engine/effects/filters/SixteenBitShader.h"

#include <nlohmann/json.hpp>

#include "engine/effects/filters/FilterSettings.h"
#include "engine/parameters/Parameter.h"

SixteenBitSettings::SixteenBitSettings(std::string shaderId, nlohmann::json json, std::string name)
    : ShaderSettings(std::move(shaderId), json, std::move(name)),
      pixelFactor(std::make_shared<Parameter>("Pixel Factor", 150.0f, 100.0f, 400.0f, ParameterType_Float)) {
    // The lone parameter appears twice: once to be loaded and registered, once to receive an
    // oscillator.
    listLoadAndRegister(*this, {pixelFactor}, waveformOscillatorsFor({pixelFactor}), std::move(json));
}

SixteenBitShader::SixteenBitShader(SixteenBitSettings* settings)
    : FilterShader(settings, {.programPath = "shaders/16bit"}), typedSettings(settings) {}
