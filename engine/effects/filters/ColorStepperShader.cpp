/*
 * Supplies three sliders to a program that paints brightness bands in stepping colours. All three
 * can be driven by oscillators, and setUniforms passes on their current values, turning the speed
 * round on the way.
 */
#include "engine/effects/filters/ColorStepperShader.h"

#include <nlohmann/json.hpp>

#include "engine/effects/filters/FilterSettings.h"
#include "engine/kit/ofShader.h"
#include "engine/parameters/Parameter.h"

ColorStepperSettings::ColorStepperSettings(std::string shaderId, nlohmann::json json)
    : ShaderSettings(std::move(shaderId), json, "ColorStepper"),
      speed(std::make_shared<Parameter>("Speed", 1.0f, 0.1f, 10.0f, ParameterType_Float)),
      smoothness(std::make_shared<Parameter>("Smoothness", 0.5f, 0.0f, 1.0f, ParameterType_Float)),
      amount(std::make_shared<Parameter>("Amount", 1.0f, 0.0f, 1.0f, ParameterType_Float)) {
    listLoadAndRegister(*this, {speed, smoothness, amount}, waveformOscillatorsFor({speed, smoothness, amount}),
                        std::move(json));
}

ColorStepperShader::ColorStepperShader(ColorStepperSettings* settings)
    : FilterShader(settings, {.programPath = "shaders/ColorStepper", .clearsTwice = true}), typedSettings(settings) {}

void ColorStepperShader::setUniforms(const ofFbo& input) {
    (void)input;
    const ColorStepperSettings& s = *typedSettings;
    // A higher slider gives a smaller uniform: 1 gives 10 - 1 = 9, 10 gives 0 and 0.1 gives 9.9.
    // Changing the maximum in the constructor therefore shifts the result for every setting.
    program->setUniform1f("speed", s.speed->max - s.speed->value);
    program->setUniform1f("smoothness", s.smoothness->value);
    program->setUniform1f("amount", s.amount->value);
}
