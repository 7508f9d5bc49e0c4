/*
 * Holds six float knobs, each with its own oscillator, and draws the Plasma program with them. The
 * settings are built by hand instead of from a row table. On the drawing side, shade sets the
 * texture wrapping before the base takes over, and setUniforms adds the input size to what the
 * base sends.
 */
#include "engine/effects/generators/PlasmaShader.h"

#include <nlohmann/json.hpp>

#include "engine/kit/ofFbo.h"
#include "engine/kit/ofShader.h"
#include "engine/parameters/Oscillator.h"
#include "engine/parameters/Parameter.h"

// The base gets a copy of json, not a move, because load still needs it in the body. Members are
// initialised in the order the header declares them, so the parameters must stay declared ahead of
// the oscillators built from them.
PlasmaSettings::PlasmaSettings(std::string shaderId, nlohmann::json json, std::string name)
    : ShaderSettings(std::move(shaderId), json, std::move(name)),
      speed(std::make_shared<Parameter>("Speed", 1.0f, 0.0f, 5.0f, ParameterType_Float)),
      color(std::make_shared<Parameter>("Color", 1.0f, 0.0f, 1.0f, ParameterType_Float)),
      alpha(std::make_shared<Parameter>("Alpha", 0.5f, 0.0f, 1.0f, ParameterType_Float)),
      gamma(std::make_shared<Parameter>("Gamma", 1.0f, 0.0f, 3.0f, ParameterType_Float)),
      beta(std::make_shared<Parameter>("Beta", 1.0f, 0.0f, 3.0f, ParameterType_Float)),
      delta(std::make_shared<Parameter>("Delta", 1.0f, 0.0f, 3.0f, ParameterType_Float)),
      speedOscillator(std::make_shared<WaveformOscillator>(speed)),
      colorOscillator(std::make_shared<WaveformOscillator>(color)),
      alphaOscillator(std::make_shared<WaveformOscillator>(alpha)),
      gammaOscillator(std::make_shared<WaveformOscillator>(gamma)),
      betaOscillator(std::make_shared<WaveformOscillator>(beta)),
      deltaOscillator(std::make_shared<WaveformOscillator>(delta)) {
    // Both lists are filled before load and registerParameters run, so those calls find all six
    // knobs and oscillators in place.
    parameters = {speed, color, alpha, gamma, beta, delta};
    oscillators = {speedOscillator, colorOscillator, alphaOscillator, gammaOscillator, betaOscillator, deltaOscillator};
    load(std::move(json));
    registerParameters();
}

PlasmaShader::PlasmaShader(PlasmaSettings* settings)
    : GeneratorShader(settings, "shaders/Plasma"), typedSettings(settings) {
    sendsInputTexture = false;
}

void PlasmaShader::shade(std::shared_ptr<ofFbo> input, std::shared_ptr<ofFbo> output) {
    // Wrapping has to be set before the pointers are moved into the base call, which leaves them
    // empty here. A missing or unallocated buffer is skipped.
    if (input && input->isAllocated()) input->getTexture().setTextureWrap(GL_REPEAT, GL_REPEAT);
    if (output && output->isAllocated()) output->getTexture().setTextureWrap(GL_REPEAT, GL_REPEAT);
    GeneratorShader::shade(std::move(input), std::move(output));
}

void PlasmaShader::setUniforms(const ofFbo& input) {
    // The base version sends the six knobs; without this call only sourceDimensions would go out
    // from here.
    GeneratorShader::setUniforms(input);
    program->setUniform2f("sourceDimensions", static_cast<float>(input.getWidth()),
                          static_cast<float>(input.getHeight()));
}
