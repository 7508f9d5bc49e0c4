/*
 * Builds four float parameters, pairs each with a waveform oscillator, and sends their current
 * values to the hsb program by hand. The settings constructor fills the lists, loads the saved
 * JSON and registers; the shader keeps a typed pointer to those settings, so setUniforms reads
 * members directly.
 */
#include "engine/effects/filters/HSBShader.h"

#include <nlohmann/json.hpp>

#include "engine/kit/ofShader.h"
#include "engine/parameters/Oscillator.h"
#include "engine/parameters/Parameter.h"

// json goes to the base unmoved because load() below still needs it; only that last use moves it.
HSBSettings::HSBSettings(std::string shaderId, nlohmann::json json, std::string name)
    : ShaderSettings(std::move(shaderId), json, std::move(name)),
      hue(std::make_shared<Parameter>("Hue", 0.0f, 0.0f, 1.0f, ParameterType_Float)),
      saturation(std::make_shared<Parameter>("Saturation", 1.0f, 0.0f, 2.0f, ParameterType_Float)),
      brightness(std::make_shared<Parameter>("Brightness", 1.0f, 0.0f, 2.0f, ParameterType_Float)),
      amount(std::make_shared<Parameter>("Amount", 1.0f, 0.0f, 1.0f, ParameterType_Float)),
      hueOscillator(std::make_shared<WaveformOscillator>(hue)),
      saturationOscillator(std::make_shared<WaveformOscillator>(saturation)),
      brightnessOscillator(std::make_shared<WaveformOscillator>(brightness)),
      amountOscillator(std::make_shared<WaveformOscillator>(amount)) {
    // load() and registerParameters() are given no list, so both vectors are filled first.
    parameters = {hue, saturation, brightness, amount};
    oscillators = {hueOscillator, saturationOscillator, brightnessOscillator, amountOscillator};
    load(std::move(json));
    registerParameters();
}

HSBShader::HSBShader(HSBSettings* settings)
    : FilterShader(settings, {.programPath = "shaders/hsb", .clearsTwice = true, .sendsTime = false}),
      typedSettings(settings) {}

void HSBShader::setUniforms(const ofFbo& input) {
    (void)input;
    const HSBSettings& s = *typedSettings;
    // At the defaults this sends (0, 1, 1): no hue turn and both factors neutral.
    program->setUniform3f("hsbScalar", s.hue->value, s.saturation->value, s.brightness->value);
    program->setUniform1f("amount", s.amount->value);
}
