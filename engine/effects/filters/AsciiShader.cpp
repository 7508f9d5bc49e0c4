/*
 * Sets up a filter with a single Size parameter, which also gets a waveform oscillator, and binds
 * its shader to a program with sendsTime off.
 */
#include "engine/effects/filters/AsciiShader.h"

#include <nlohmann/json.hpp>

#include "engine/effects/filters/FilterSettings.h"
#include "engine/parameters/Parameter.h"

AsciiSettings::AsciiSettings(std::string shaderId, nlohmann::json json, std::string name)
    : ShaderSettings(std::move(shaderId), json, std::move(name)),
      size(std::make_shared<Parameter>("Size", 1.0f, 0.0f, 5.0f, ParameterType_Float)) {
    // The base was given json without a move because it is still needed here.
    listLoadAndRegister(*this, {size}, waveformOscillatorsFor({size}), std::move(json));
}

AsciiShader::AsciiShader(AsciiSettings* settings)
    : FilterShader(settings, {.programPath = "shaders/Ascii", .sendsTime = false}), typedSettings(settings) {}
