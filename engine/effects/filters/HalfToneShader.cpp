/*
 * Declares five float parameters with an oscillator each and names the program. There is no
 * setUniforms here, so the values reach the program through the base's naming rule: changing a
 * parameter's display name also changes the uniform it feeds.
 */
#include "engine/effects/filters/HalfToneShader.h"

#include <nlohmann/json.hpp>

#include "engine/parameters/Oscillator.h"
#include "engine/parameters/Parameter.h"

// Members are built in the header's order, not this list's, so the parameters must stay declared
// ahead of the oscillators, which copy their pointers.
HalfToneSettings::HalfToneSettings(std::string shaderId, nlohmann::json json, std::string name)
    : ShaderSettings(std::move(shaderId), json, std::move(name)),
      speed(std::make_shared<Parameter>("Speed", 0.0f, 0.0f, 10.0f, ParameterType_Float)),
      radius(std::make_shared<Parameter>("Radius", 0.0f, 0.0f, 10.0f, ParameterType_Float)),
      dotSize(std::make_shared<Parameter>("Dot Size", 1.48f, 0.5f, 3.0f, ParameterType_Float)),
      contrast(std::make_shared<Parameter>("Contrast", 0.888f, 0.3f, 1.0f, ParameterType_Float)),
      softness(std::make_shared<Parameter>("Softness", 0.288f, 0.05f, 0.5f, ParameterType_Float)),
      speedOscillator(std::make_shared<WaveformOscillator>(speed)),
      radiusOscillator(std::make_shared<WaveformOscillator>(radius)),
      dotSizeOscillator(std::make_shared<WaveformOscillator>(dotSize)),
      contrastOscillator(std::make_shared<WaveformOscillator>(contrast)),
      softnessOscillator(std::make_shared<WaveformOscillator>(softness)) {
    // Both lists keep the same order, Speed first and Softness last.
    parameters = {speed, radius, dotSize, contrast, softness};
    oscillators = {speedOscillator, radiusOscillator, dotSizeOscillator, contrastOscillator, softnessOscillator};
    load(std::move(json));
    registerParameters();
}

HalfToneShader::HalfToneShader(HalfToneSettings* settings)
    : FilterShader(settings, {.programPath = "shaders/Half Tone"}), typedSettings(settings) {}
