/*
 * Sets up a glitch filter with four oscillator-driven knobs and no library texture. The base's
 * shade clears the canvas, binds the program and calls setUniforms, then sends size and time
 * itself.
 */
#include "engine/effects/filters/GlitchShader.h"

#include <nlohmann/json.hpp>

#include "engine/effects/filters/FilterSettings.h"
#include "engine/kit/ofShader.h"
#include "engine/parameters/Parameter.h"

GlitchSettings::GlitchSettings(std::string shaderId, nlohmann::json json, std::string name)
    : ShaderSettings(std::move(shaderId), json, std::move(name)),
      amount(std::make_shared<Parameter>("amount", 0.5f, 0.0f, 1.0f, ParameterType_Float)),
      blockSize(std::make_shared<Parameter>("Block Size", 0.5f, 0.01f, 2.0f, ParameterType_Float)),
      aberration(std::make_shared<Parameter>("Aberration", 1.0f, 0.0f, 5.0f, ParameterType_Float)),
      speed(std::make_shared<Parameter>("Speed", 1.0f, 0.0f, 5.0f, ParameterType_Float)) {
    listLoadAndRegister(*this, {amount, blockSize, aberration, speed},
                        waveformOscillatorsFor({amount, blockSize, aberration, speed}), std::move(json));
}

// The settings pointer goes to the base, which owns it; typedSettings is a second view of the same
// object and must not be deleted.
GlitchShader::GlitchShader(GlitchSettings* settings)
    : FilterShader(settings, {.programPath = "shaders/Glitch", .clearsTwice = true}), typedSettings(settings) {}

void GlitchShader::setUniforms(const ofFbo& input) {
    (void)input;
    const GlitchSettings& s = *typedSettings;
    program->setUniform1f("amount", s.amount->value);
    program->setUniform1f("blockSize", s.blockSize->value);
    // The uniform's name is not the label "Aberration", so sending by label would not reach it;
    // renaming either side means changing this line or the program.
    program->setUniform1f("aberrationAmount", s.aberration->value);
    program->setUniform1f("speed", s.speed->value);
}
