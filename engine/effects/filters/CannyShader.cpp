/*
 * Builds two colours and two thresholds, then passes them to the edge program as vec4 and float
 * uniforms. The settings hold the Parameters; the shader reads them through typedSettings each
 * time setUniforms runs.
 */
#include "engine/effects/filters/CannyShader.h"

#include <nlohmann/json.hpp>

#include "engine/effects/filters/FilterSettings.h"
#include "engine/kit/ofShader.h"
#include "engine/parameters/Parameter.h"

CannySettings::CannySettings(std::string shaderId, nlohmann::json json, std::string name)
    : ShaderSettings(std::move(shaderId), json, std::move(name)),
      background(std::make_shared<Parameter>("Background Color", 1.0f, -1.0f, 2.0f, ParameterType_Color)),
      edgeColor(std::make_shared<Parameter>("Edge Color", 1.0f, -1.0f, 2.0f, ParameterType_Color)),
      minThreshold(std::make_shared<Parameter>("Min Threshold", 0.1f, 0.0f, 5.0f, ParameterType_Float)),
      maxThreshold(std::make_shared<Parameter>("Max Threshold", 0.6f, 0.0f, 5.0f, ParameterType_Float)) {
    // Comes before the load below so that white is just the default and a stored colour can
    // replace it; placed after, it would overwrite the loaded colour.
    edgeColor->setColor(1.0f, 1.0f, 1.0f, 1.0f);
    // The oscillator list is empty on purpose of the call: neither the colours nor the two Float
    // thresholds are passed in for one.
    listLoadAndRegister(*this, {background, edgeColor, minThreshold, maxThreshold}, waveformOscillatorsFor({}),
                        std::move(json));
}

CannyShader::CannyShader(CannySettings* settings)
    : FilterShader(settings, {.programPath = "shaders/Canny"}), typedSettings(settings) {}

void CannyShader::setUniforms(const ofFbo& input) {
    (void)input;
    const CannySettings& s = *typedSettings;
    setColorUniform(*program, "backgroundColor", *s.background);
    setColorUniform(*program, "edgeColor", *s.edgeColor);
    program->setUniform1f("minThresh", s.minThreshold->value);
    program->setUniform1f("maxThresh", s.maxThreshold->value);
}
