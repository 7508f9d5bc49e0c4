/*
 * Runs a blur as two draws of one program, with a scratch buffer between them. The settings
 * constructor builds the two knobs and gives each an oscillator; shade reads their current values
 * each frame. It replaces the base's single-draw sequence, so setUniforms and drawAfterProgram are
 * not used while the program is loaded.
 */
#include "engine/effects/filters/DoubleBlurShader.h"

#include <nlohmann/json.hpp>

#include "engine/effects/filters/FilterSettings.h"
#include "engine/graph/TimeParameters.h"
#include "engine/kit/ofFbo.h"
#include "engine/kit/ofGraphics.h"
#include "engine/kit/ofShader.h"
#include "engine/parameters/Parameter.h"

DoubleBlurSettings::DoubleBlurSettings(std::string shaderId, nlohmann::json json)
    : ShaderSettings(std::move(shaderId), json, "DoubleBlur"),
      amount(std::make_shared<Parameter>("Amount", 5.0f, 0.0f, 100.0f, ParameterType_Float)),
      brightness(std::make_shared<Parameter>("Brightness", 1.0f, 0.0f, 2.0f, ParameterType_Float)) {
    listLoadAndRegister(*this, {amount, brightness}, waveformOscillatorsFor({amount, brightness}), std::move(json));
}

DoubleBlurShader::DoubleBlurShader(DoubleBlurSettings* settings)
    : FilterShader(settings, {.programPath = "shaders/DoubleBlur"}), typedSettings(settings) {}
void DoubleBlurShader::shade(std::shared_ptr<ofFbo> input, std::shared_ptr<ofFbo> output) {
    if (!input || !input->isAllocated() || !output || !output->isAllocated()) return;
    if (!program || !program->isLoaded()) {
        FilterShader::shade(input, output);  // the input as it is
        return;
    }
    const DoubleBlurSettings& s = *typedSettings;
    // A size change, say 1920x1080 to 1280x720, allocates once and later frames reuse the buffer.
    // If allocation fails, the output is left untouched.
    if ((!across.isAllocated() || across.getWidth() != input->getWidth() || across.getHeight() != input->getHeight()) &&
        !across.allocate(input->getWidth(), input->getHeight(), GL_RGBA))
        return;
    // Read once, so both passes work with the same moment.
    const float time = TimeParameters::instance().time->value;
    auto pass = [&](ofFbo& source, int direction) {
        beginProgram();
        program->setUniformTexture("tex", source.getTexture(), 4);
        program->setUniform1f("amount", s.amount->value);
        program->setUniform1f("brightness", s.brightness->value);
        program->setUniform1f("time", time);
        program->setUniform2f("dimensions", static_cast<float>(source.getWidth()),
                              static_cast<float>(source.getHeight()));
        program->setUniform1i("direction", direction);
        ofSetColor(255, 255, 255, 255);
        source.draw(0, 0);
        program->end();
    };
    across.begin();
    // The buffer still holds the previous frame's result; the second clear leaves it transparent
    // black.
    ofClear(0, 0, 0, 255);
    ofClear(0, 0, 0, 0);
    pass(*input, 0);
    // Ended before the second pass samples it: reading a texture that is still the render target
    // is undefined in OpenGL.
    across.end();
    output->begin();
    pass(across, 1);
    output->end();
}
