/*
 * Builds six float parameters, each with a waveform oscillator of its own, and ties them to the
 * program "shaders/Galaxy". The settings constructor creates the parameters, wraps them in
 * oscillators, lists both for the base, and only then loads the saved values and registers. The
 * shader adds no uniform code of its own.
 */
#include "engine/effects/generators/GalaxyShader.h"

#include <nlohmann/json.hpp>

#include "engine/parameters/Oscillator.h"
#include "engine/parameters/Parameter.h"

GalaxySettings::GalaxySettings(std::string shaderId, nlohmann::json json, std::string name)
    : ShaderSettings(std::move(shaderId), json, std::move(name)),
      colorScale(std::make_shared<Parameter>("Color Scale", 1.0f, 0.0f, 2.0f, ParameterType_Float)),
      starCount(std::make_shared<Parameter>("Star Count", 1.0f, 0.0f, 5.0f, ParameterType_Float)),
      moonPhase(std::make_shared<Parameter>("Moon Phase", 0.0f, 0.0f, 1.0f, ParameterType_Float)),
      skyBrightness(std::make_shared<Parameter>("Sky Brightness", 1.0f, 0.0f, 5.0f, ParameterType_Float)),
      galaxyScale(std::make_shared<Parameter>("Galaxy Scale", 1.0f, 0.1f, 5.0f, ParameterType_Float)),
      cameraSpeed(std::make_shared<Parameter>("Camera Speed", 1.0f, 0.0f, 5.0f, ParameterType_Float)),
      colorScaleOscillator(std::make_shared<WaveformOscillator>(colorScale)),
      starCountOscillator(std::make_shared<WaveformOscillator>(starCount)),
      moonPhaseOscillator(std::make_shared<WaveformOscillator>(moonPhase)),
      skyBrightnessOscillator(std::make_shared<WaveformOscillator>(skyBrightness)),
      galaxyScaleOscillator(std::make_shared<WaveformOscillator>(galaxyScale)),
      cameraSpeedOscillator(std::make_shared<WaveformOscillator>(cameraSpeed)) {
    // Both lists keep the same order, so an oscillator and its parameter share an index.
    parameters = {colorScale, starCount, moonPhase, skyBrightness, galaxyScale, cameraSpeed};
    oscillators = {colorScaleOscillator,    starCountOscillator,   moonPhaseOscillator,
                   skyBrightnessOscillator, galaxyScaleOscillator, cameraSpeedOscillator};
    // The base received json without a move, so it is still whole here; moving it in the
    // initialiser list would leave load with an emptied value.
    load(std::move(json));
    registerParameters();
}

GalaxyShader::GalaxyShader(GalaxySettings* settings)
    : GeneratorShader(settings, "shaders/Galaxy"), typedSettings(settings) {}
