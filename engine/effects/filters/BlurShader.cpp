/*
 * Holds one slider, lets a stored value replace its default, and hands the current value to the
 * blur program as "radius" whenever setUniforms runs.
 */
#include "engine/effects/filters/BlurShader.h"

#include <nlohmann/json.hpp>

#include "engine/effects/filters/FilterSettings.h"
#include "engine/kit/ofShader.h"
#include "engine/parameters/Parameter.h"

BlurSettings::BlurSettings(std::string shaderId, nlohmann::json json, std::string name)
    : ShaderSettings(std::move(shaderId), json, std::move(name)),
      amount(std::make_shared<Parameter>("Amount", 0.01f, 0.0f, 10.0f, ParameterType_Float)) {
    // The same `amount` pointer goes into both lists, so the oscillator is built for the very
    // Parameter that setUniforms reads.
    listLoadAndRegister(*this, {amount}, waveformOscillatorsFor({amount}), std::move(json));
}

BlurShader::BlurShader(BlurSettings* settings)
    : FilterShader(settings, {.programPath = "shaders/blur", .clearsTwice = true}), typedSettings(settings) {}

void BlurShader::setUniforms(const ofFbo& input) {
    (void)input;
    const BlurSettings& s = *typedSettings;
    program->setUniform1f("radius", s.amount->value);
}
