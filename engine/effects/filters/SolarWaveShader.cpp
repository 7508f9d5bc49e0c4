/*
 * Feeds six wave controls to a solarising program. The settings object creates them and has them
 * loaded, and setUniforms() copies their current values into the program, so a changed value takes
 * effect the next time it is called.
 */
#include "engine/effects/filters/SolarWaveShader.h"

#include <nlohmann/json.hpp>

#include "engine/effects/filters/FilterSettings.h"
#include "engine/effects/generators/EffectUniforms.h"
#include "engine/kit/ofShader.h"
#include "engine/parameters/Parameter.h"

SolarWaveSettings::SolarWaveSettings(std::string shaderId, nlohmann::json json, std::string name)
    : ShaderSettings(std::move(shaderId), json, std::move(name)),
      frequency(std::make_shared<Parameter>("Frequency", 1.0f, 0.5f, 6.0f, ParameterType_Float)),
      phase(std::make_shared<Parameter>("Phase", 0.0f, 0.0f, 6.2832f, ParameterType_Float)),
      phaseSpread(std::make_shared<Parameter>("Phase Spread", 0.0f, -3.1416f, 3.1416f, ParameterType_Float)),
      drive(std::make_shared<Parameter>("Drive", 1.0f, 0.5f, 3.0f, ParameterType_Float)),
      bias(std::make_shared<Parameter>("Bias", 0.0f, -0.5f, 0.5f, ParameterType_Float)),
      mix(std::make_shared<Parameter>("Mix", 1.0f, 0.0f, 1.0f, ParameterType_Float)) {
    listLoadAndRegister(*this, {frequency, phase, phaseSpread, drive, bias, mix},
                        waveformOscillatorsFor({frequency, phase, phaseSpread, drive, bias, mix}), std::move(json));
}

SolarWaveShader::SolarWaveShader(SolarWaveSettings* settings)
    : FilterShader(settings, {.programPath = "shaders/SolarWave"}), typedSettings(settings) {}

void SolarWaveShader::setUniforms(const ofFbo& input) {
    (void)input;
    const SolarWaveSettings& s = *typedSettings;
    // The helper is given only the parameters, so the uniform names have to come from them.
    setParameterUniforms(*program, {s.frequency, s.phase, s.phaseSpread, s.drive, s.bias});
    // Mix is sent by hand because its uniform is called mixAmount and not after the parameter; mix
    // is also a built-in function in GLSL.
    program->setUniform1f("mixAmount", s.mix->value);
}
