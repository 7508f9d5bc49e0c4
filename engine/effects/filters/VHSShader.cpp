/*
 * Runs two programs over the frame, with a scratch buffer between them. The settings feed both
 * passes: "amount" and the time go to each, the other values to one of the two. setup must have
 * loaded both programs before shade can use them; otherwise shade copies the input through. The
 * canvas is the first pass's target and then the second's source, so the order of the three begin
 * and end blocks matters.
 */
#include "engine/effects/filters/VHSShader.h"

#include <nlohmann/json.hpp>

#include "engine/core/Logging.h"
#include "engine/effects/filters/FilterSettings.h"
#include "engine/graph/TimeParameters.h"
#include "engine/kit/ofFbo.h"
#include "engine/kit/ofGraphics.h"
#include "engine/parameters/Parameter.h"

namespace {
// Used for both the load and its error message.
constexpr const char* kTapeProgram = "shaders/VHS2";
}

VHSSettings::VHSSettings(std::string shaderId, nlohmann::json json, std::string name)
    : ShaderSettings(std::move(shaderId), json, std::move(name)),
      amount(std::make_shared<Parameter>("Amount", 1.0f, 0.0f, 1.0f, ParameterType_Float)),
      hsyncJitter(std::make_shared<Parameter>("Hsync Jitter", 0.5f, 0.0f, 1.0f, ParameterType_Float)),
      chromaEmphasis(std::make_shared<Parameter>("Chroma Emphasis", 0.5f, 0.0f, 2.0f, ParameterType_Float)),
      noiseIntensity(std::make_shared<Parameter>("Noise Intensity", 1.0f, 0.0f, 1.0f, ParameterType_Float)),
      noiseFrequency(std::make_shared<Parameter>("Noise Frequency", 1.0f, 1.0f, 2.0f, ParameterType_Float)),
      crossColorIntensity(std::make_shared<Parameter>("Cross Color Intensity", 1.0f, 0.0f, 2.0f, ParameterType_Float)),
      blurIntensity(std::make_shared<Parameter>("Blur Intensity", 1.0f, 0.0f, 2.0f, ParameterType_Float)),
      jitterIntensity(std::make_shared<Parameter>("Jitter Intensity", 1.0f, 0.0f, 3.0f, ParameterType_Float)),
      jitterFrequency(std::make_shared<Parameter>("Jitter Frequency", 1.0f, 0.5f, 2.0f, ParameterType_Float)),
      kernelBias(std::make_shared<Parameter>("Kernel Bias", 0.0f, -1.0f, 1.0f, ParameterType_Float)) {
    std::vector<std::shared_ptr<Parameter>> all = {
        amount,        hsyncJitter,     chromaEmphasis,  noiseIntensity, noiseFrequency, crossColorIntensity,
        blurIntensity, jitterIntensity, jitterFrequency, kernelBias};
    // Built in its own statement before the list is moved: within a single call the order of
    // evaluating arguments is not fixed, and the list might already be empty.
    auto oscillators = waveformOscillatorsFor(all);
    listLoadAndRegister(*this, std::move(all), std::move(oscillators), std::move(json));
}

VHSShader::VHSShader(VHSSettings* settings)
    : FilterShader(settings, {.programPath = "shaders/VHS"}),
      typedSettings(settings),
      scratch(std::make_shared<ofFbo>()) {}

void VHSShader::setup() {
    FilterShader::setup();
    // A failed load is only logged here; shade checks isLoaded and falls back to the plain frame.
    if (!tapeProgram.load(kTapeProgram)) logMessage("Could not load shader program %s", kTapeProgram);
}

void VHSShader::shade(std::shared_ptr<ofFbo> input, std::shared_ptr<ofFbo> output) {
    // Without two allocated buffers nothing is drawn and the output keeps what it had.
    if (!input || !input->isAllocated() || !output || !output->isAllocated()) return;
    // One program alone is not enough: if either is not loaded, the frame skips both passes.
    if (!program || !program->isLoaded() || !tapeProgram.isLoaded()) {
        output->begin();
        ofSetColor(255, 255, 255, 255);
        input->draw(0, 0);
        output->end();
        return;
    }
    const VHSSettings& s = *typedSettings;
    if (!scratch->isAllocated()) scratch->allocate(input->getWidth(), input->getHeight(), GL_RGBA);
    const float width = static_cast<float>(input->getWidth()), height = static_cast<float>(input->getHeight());
    // Read once, so both passes work with the same moment.
    const float time = TimeParameters::instance().time->value;
    ofSetColor(255, 255, 255, 255);

    output->begin();
    beginProgram();
    program->setUniformTexture("tex", input->getTexture(), 4);
    program->setUniform1f("time", time);
    program->setUniform2f("dimensions", width, height);
    program->setUniform1f("chromaEmphasis", s.chromaEmphasis->value);
    program->setUniform1f("noiseIntensity", s.noiseIntensity->value);
    program->setUniform1f("noiseFrequency", s.noiseFrequency->value);
    program->setUniform1f("crossColorIntensity", s.crossColorIntensity->value);
    program->setUniform1f("amount", s.amount->value);
    input->draw(0, 0);
    program->end();
    output->end();

    scratch->begin();
    // The scratch buffer lives on between calls, so it is cleared or the last frame could remain
    // behind transparent pixels.
    ofClear(0, 0, 0, 0);
    tapeProgram.begin();
    // The tape pass reads the canvas as a texture, so it must draw elsewhere: OpenGL leaves
    // reading and writing the same texture in one pass undefined.
    tapeProgram.setUniformTexture("tex", output->getTexture(), 8);
    tapeProgram.setUniform1f("time", time);
    tapeProgram.setUniform1f("hsyncJitter", s.hsyncJitter->value);
    tapeProgram.setUniform2f("dimensions", width, height);
    tapeProgram.setUniform1f("blurIntensity", s.blurIntensity->value);
    tapeProgram.setUniform1f("jitterIntensity", s.jitterIntensity->value);
    tapeProgram.setUniform1f("jitterFrequency", s.jitterFrequency->value);
    tapeProgram.setUniform1f("kernelBias", s.kernelBias->value);
    tapeProgram.setUniform1f("amount", s.amount->value);
    output->draw(0, 0);
    tapeProgram.end();
    scratch->end();

    // The result has to end up in the output, which is the buffer the caller passed in.
    output->begin();
    scratch->draw(0, 0);
    output->end();
}
