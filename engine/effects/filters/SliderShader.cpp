/*
 * Configures a scrolling filter with a rate and an axis switch, and hands FilterShader the options
 * it draws with.
 */
#include "engine/effects/filters/SliderShader.h"

#include <nlohmann/json.hpp>

#include "engine/effects/filters/FilterSettings.h"
#include "engine/parameters/Parameter.h"

SliderSettings::SliderSettings(std::string shaderId, nlohmann::json json, std::string name)
    : ShaderSettings(std::move(shaderId), json, std::move(name)),
      speed(std::make_shared<Parameter>("Speed", 0.1f, 0.01f, 1.0f, ParameterType_Float)),
      vertical(std::make_shared<Parameter>("Vertical", ParameterType_Bool)) {
    // Vertical is an on/off switch with no range to sweep, so only speed is given an oscillator.
    listLoadAndRegister(*this, {speed, vertical}, waveformOscillatorsFor({speed}), std::move(json));
}

SliderShader::SliderShader(SliderSettings* settings)
    : FilterShader(settings, {.programPath = "shaders/Slider", .clearsTwice = true, .sendsDimensions = false}),
      typedSettings(settings) {}
