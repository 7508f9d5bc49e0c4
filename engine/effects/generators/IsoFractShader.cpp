/*
 * Draws a fractal steered by four numbers, then mirrors the finished frame into the shader's own
 * canvas when the caller supplied a different buffer. The base class does the drawing, and shade
 * adds only the copy. An absent or unallocated input or output skips the copy.
 */
#include "engine/effects/generators/IsoFractShader.h"

#include <nlohmann/json.hpp>

#include "engine/kit/ofFbo.h"
#include "engine/kit/ofShader.h"

namespace {

const std::vector<ParameterRow> kIsoFractRows = {
    {"alpha", ParameterType_Float, 1.0f, 0.0f, 5.0f, true},
    {"beta", ParameterType_Float, 2.0f, -2.0f, 2.0f, true},
    {"gamma", ParameterType_Float, -2.0f, -2.0f, 2.0f, true},
    {"delta", ParameterType_Float, 1.0f, 0.1f, 2.0f, true},
};

}  // namespace

IsoFractSettings::IsoFractSettings(std::string shaderId, nlohmann::json json)
    : TableSettings(std::move(shaderId), std::move(json), "Isofractal", kIsoFractRows) {}

IsoFractShader::IsoFractShader(IsoFractSettings* settings)
    : GeneratorShader(settings, "shaders/Isofractal"), typedSettings(settings) {
    sendsInputTexture = false;
}

void IsoFractShader::shade(std::shared_ptr<ofFbo> input, std::shared_ptr<ofFbo> output) {
    // Passes copies of the pointers, since both are needed again for the mirror step.
    GeneratorShader::shade(input, output);
    // Inside a shader source the output is the source's buffer: keep a copy in the own canvas too.
    if (!input || !input->isAllocated() || !output || !output->isAllocated() || output == canvas) return;
    if (!canvas) canvas = std::make_shared<ofFbo>();
    // Takes the input's size, and only while canvas has no storage.
    if (!canvas->isAllocated()) canvas->allocate(input->getWidth(), input->getHeight(), GL_RGBA);
    // OpenGL leaves reading a texture while drawing into it undefined, so output == canvas has to
    // return before this.
    canvas->begin();
    output->draw(0, 0);
    canvas->end();
}

void IsoFractShader::setUniforms(const ofFbo& input) {
    (void)input;
    const IsoFractSettings& s = *typedSettings;
    const ofShader& p = *program;
    p.setUniform1f("alpha", s.value("alpha"));
    p.setUniform1f("beta", s.value("beta"));
    p.setUniform1f("gamma", s.value("gamma"));
    p.setUniform1f("delta", s.value("delta"));
}
