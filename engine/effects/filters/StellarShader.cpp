/*
 * Drives a light-ray program with six controls. The settings object builds them and has them
 * loaded; setUniforms() reads their current values and writes them to the program, folding the two
 * centre coordinates into one vector.
 */
#include "engine/effects/filters/StellarShader.h"

#include <nlohmann/json.hpp>

#include "engine/effects/filters/FilterSettings.h"
#include "engine/kit/ofShader.h"
#include "engine/parameters/Parameter.h"

StellarSettings::StellarSettings(std::string shaderId, nlohmann::json json, std::string name)
    : ShaderSettings(std::move(shaderId), json, std::move(name)),
      threshold(std::make_shared<Parameter>("Threshold", 0.7f, 0.0f, 1.0f, ParameterType_Float)),
      decay(std::make_shared<Parameter>("Decay", 1.0f, 0.9f, 1.0f, ParameterType_Float)),
      density(std::make_shared<Parameter>("Density", 0.9f, 0.1f, 2.0f, ParameterType_Float)),
      weight(std::make_shared<Parameter>("Weight", 0.05f, 0.0f, 0.2f, ParameterType_Float)),
      centerX(std::make_shared<Parameter>("Center X", 0.5f, 0.0f, 1.0f, ParameterType_Float)),
      centerY(std::make_shared<Parameter>("Center Y", 0.5f, 0.0f, 1.0f, ParameterType_Float)) {
    listLoadAndRegister(*this, {threshold, decay, density, weight, centerX, centerY},
                        waveformOscillatorsFor({threshold, decay, density, weight, centerX, centerY}), std::move(json));
}

StellarShader::StellarShader(StellarSettings* settings)
    : FilterShader(settings, {.programPath = "shaders/Stellar"}), typedSettings(settings) {}

void StellarShader::setUniforms(const ofFbo& input) {
    (void)input;
    const StellarSettings& s = *typedSettings;
    // The uniform names are written out here, so renaming one means renaming it in shaders/Stellar
    // too.
    program->setUniform1f("threshold", s.threshold->value);
    program->setUniform1f("decay", s.decay->value);
    program->setUniform1f("density", s.density->value);
    program->setUniform1f("weight", s.weight->value);
    // The centre is held as two floats, each with its own oscillator, and joined only here: the
    // defaults give (0.5, 0.5).
    program->setUniform2f("center", s.centerX->value, s.centerY->value);
}
