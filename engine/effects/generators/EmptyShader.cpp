/*
 * Draws the input through the "shaders/empty" program into the output, and leaves the output
 * untouched if a buffer or the program is not ready.
 */
#include "engine/effects/generators/EmptyShader.h"

#include <nlohmann/json.hpp>

#include "engine/kit/ofFbo.h"
#include "engine/kit/ofGraphics.h"
#include "engine/kit/ofShader.h"

EmptySettings::EmptySettings(std::string shaderId, nlohmann::json json, std::string name)
    : ShaderSettings(std::move(shaderId), std::move(json), std::move(name)) {}

EmptyShader::EmptyShader(EmptySettings* settings)
    : GeneratorShader(settings, "shaders/empty"), typedSettings(settings) {}

void EmptyShader::shade(std::shared_ptr<ofFbo> input, std::shared_ptr<ofFbo> output) {
    if (!input || !input->isAllocated() || !output || !output->isAllocated()) return;
    if (!program || !program->isLoaded()) return;
    output->begin();
    beginProgram();
    // Set after beginProgram, because a uniform goes to the program in use.
    program->setUniformTexture("tex", input->getTexture(), 4);
    // Opaque white keeps an earlier draw colour from tinting the image.
    ofSetColor(255, 255, 255, 255);
    input->draw(0, 0);
    program->end();
    output->end();
}
