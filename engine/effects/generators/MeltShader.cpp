/*
 * Builds five parameters, each paired with a waveform oscillator, and sends their values to the
 * Melt program. The settings class wires them by hand instead of using a row table, so setUniforms
 * reads the members directly and no name lookup is involved.
 */
#include "engine/effects/generators/MeltShader.h"

#include <nlohmann/json.hpp>

#include "engine/kit/ofAppGLFWWindow.h"
#include "engine/kit/ofShader.h"
#include "engine/parameters/Oscillator.h"
#include "engine/parameters/Parameter.h"

// Members are initialised in the order the header declares them, so each parameter must stay
// declared ahead of the oscillator that takes it. The base gets a copy of json because the
// constructor body still needs it.
MeltSettings::MeltSettings(std::string shaderId, nlohmann::json json, std::string name)
    : ShaderSettings(std::move(shaderId), json, std::move(name)),
      spread(std::make_shared<Parameter>("Spread", 1.0f, 0.0f, 2.0f, ParameterType_Float)),
      spreadOscillator(std::make_shared<WaveformOscillator>(spread)),
      offset(std::make_shared<Parameter>("Offset", 0.0f, -1.0f, 1.0f, ParameterType_Float)),
      offsetOscillator(std::make_shared<WaveformOscillator>(offset)),
      cycles(std::make_shared<Parameter>("Cycles", 1.0f, 0.0f, 5.0f, ParameterType_Float)),
      cyclesOscillator(std::make_shared<WaveformOscillator>(cycles)),
      speed(std::make_shared<Parameter>("Speed", 1.0f, 0.0f, 5.0f, ParameterType_Float)),
      speedOscillator(std::make_shared<WaveformOscillator>(speed)),
      smoothness(std::make_shared<Parameter>("Smoothness", 0.6f, 0.0f, 1.0f, ParameterType_Float)),
      smoothnessOscillator(std::make_shared<WaveformOscillator>(smoothness)) {
    // Both lists use the same order, so one index picks a parameter and its own oscillator.
    oscillators = {spreadOscillator, speedOscillator, smoothnessOscillator, cyclesOscillator, offsetOscillator};
    parameters = {spread, speed, smoothness, cycles, offset};
    load(std::move(json));
    registerParameters();
}

MeltShader::MeltShader(MeltSettings* settings) : GeneratorShader(settings, "shaders/Melt"), typedSettings(settings) {
    // Without a GL context (a factory test, a workspace read before the engine runs) setup loads it.
    if (ofHasCurrentContext()) loadProgram(generatorProgramPath);
}

void MeltShader::setUniforms(const ofFbo& input) {
    (void)input;
    const MeltSettings& s = *typedSettings;
    program->setUniform1f("spread", s.spread->value);
    program->setUniform1f("offset", s.offset->value);
    program->setUniform1f("cycles", s.cycles->value);
    program->setUniform1f("speed", s.speed->value);
    // The slider is inverted: the default 0.6 goes out as 0.4, and 1 goes out as 0.
    program->setUniform1f("smoothness", 1.0f - s.smoothness->value);
}
