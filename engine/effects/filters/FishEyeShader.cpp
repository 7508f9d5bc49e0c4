/*
 * Sets up a filter with a single oscillator-driven knob and leaves everything else to
 * FilterShader, whose default setUniforms sends "Amount" by its label, so no override is needed
 * here.
 */
#include "engine/effects/filters/FishEyeShader.h"

#include <nlohmann/json.hpp>

#include "engine/effects/filters/FilterSettings.h"
#include "engine/parameters/Parameter.h"

FishEyeSettings::FishEyeSettings(std::string shaderId, nlohmann::json json, std::string name)
    : ShaderSettings(std::move(shaderId), json, std::move(name)),
      amount(std::make_shared<Parameter>("Amount", 0.5f, 0.0f, 1.0f, ParameterType_Float)) {
    listLoadAndRegister(*this, {amount}, waveformOscillatorsFor({amount}), std::move(json));
}

FishEyeShader::FishEyeShader(FishEyeSettings* settings)
    : FilterShader(settings, {.programPath = "shaders/FishEye"}), typedSettings(settings) {}
