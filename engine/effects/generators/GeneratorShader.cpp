/*
 * Runs the shared drawing pass: setup loads the program, and shade binds it, sends the common
 * uniforms, lets the class add its own and draws the input. Subclasses change single steps through
 * the virtual hooks and leave the order to shade.
 */
#include "engine/effects/generators/GeneratorShader.h"

#include "engine/effects/generators/EffectUniforms.h"
#include "engine/graph/Settings.h"
#include "engine/graph/TimeParameters.h"
#include "engine/kit/ofFbo.h"
#include "engine/kit/ofGraphics.h"
#include "engine/kit/ofShader.h"
#include "engine/parameters/Parameter.h"

GeneratorShader::GeneratorShader(ShaderSettings* settings, std::string programPath)
    : Shader(settings), generatorProgramPath(std::move(programPath)) {}

void GeneratorShader::setup() {
    loadProgram(generatorProgramPath);
}

void GeneratorShader::shade(std::shared_ptr<ofFbo> input, std::shared_ptr<ofFbo> output) {
    // Checked before begin, so this early return leaves no output open.
    if (!input || !input->isAllocated() || !output || !output->isAllocated()) return;
    // Without its program a generator has no scene: a transparent frame rather than a stale one
    // (the failed load has logged already).
    if (!program || !program->isLoaded()) {
        output->begin();
        ofClear(0, 0, 0, 0);
        output->end();
        return;
    }
    output->begin();
    beginCanvas(*input);
    beginProgram();
    programBound(*input);
    if (sendsInputTexture) program->setUniformTexture("tex", input->getTexture(), 4);
    program->setUniform1f("time", TimeParameters::instance().time->value);
    program->setUniform2f("dimensions", static_cast<float>(input->getWidth()), static_cast<float>(input->getHeight()));
    // Comes after "time" so that a class can replace the value, as GemfieldShader does; sent
    // earlier, its value would be overwritten.
    setUniforms(*input);
    ofSetColor(255, 255, 255, 255);
    drawInput(*input);
    program->end();
    output->end();
}

void GeneratorShader::setUniforms(const ofFbo& input) {
    (void)input;
    // An override that does not call this takes over sending all listed parameters.
    setParameterUniforms(*program, shaderSettings->parameters);
}

void GeneratorShader::drawInput(const ofFbo& input) {
    input.draw(0, 0);
}
