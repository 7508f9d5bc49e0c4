/*
 * Keeps a painting across frames in two buffers that trade places. Each frame draws the input
 * through the program into nextBuffer, with paintBuffer as the earlier painting, swaps the two and
 * shows the result. clearPending, raised by setup or a change of size, restarts the painting and
 * makes that one frame show the plain input.
 */
#include "engine/effects/filters/PaintShader.h"

#include <nlohmann/json.hpp>
#include <utility>

#include "engine/effects/filters/FilterSettings.h"
#include "engine/graph/TimeParameters.h"
#include "engine/kit/ofFbo.h"
#include "engine/kit/ofGraphics.h"
#include "engine/kit/ofShader.h"
#include "engine/parameters/Parameter.h"

PaintSettings::PaintSettings(std::string shaderId, nlohmann::json json, std::string name)
    : ShaderSettings(std::move(shaderId), json, std::move(name)) {
    listLoadAndRegister(*this, {}, {}, std::move(json));
}

PaintShader::PaintShader(PaintSettings* settings)
    : FilterShader(settings, {.programPath = "shaders/Paint"}),
      paintBuffer(std::make_shared<ofFbo>()),
      nextBuffer(std::make_shared<ofFbo>()) {}

void PaintShader::setup() {
    FilterShader::setup();
    clearPending = true;
}

void PaintShader::shade(std::shared_ptr<ofFbo> input, std::shared_ptr<ofFbo> output) {
    // Returning here leaves the output and the painting as they were.
    if (!input || !input->isAllocated() || !output || !output->isAllocated()) return;
    const int width = input->getWidth(), height = input->getHeight();
    for (auto* buffer : {&paintBuffer, &nextBuffer}) {
        // A change from 1280x720 to 1920x1080 reallocates both buffers and so drops the painting.
        if ((*buffer)->isAllocated() && (*buffer)->getWidth() == width && (*buffer)->getHeight() == height) continue;
        (*buffer)->allocate(width, height, GL_RGBA);
        clearPending = true;
    }
    if (clearPending) {
        paintBuffer->begin();
        ofClear(0, 0, 0, 255);
        ofClear(0, 0, 0, 0);
        paintBuffer->end();
    }
    const bool hasProgram = program && program->isLoaded();
    ofPushStyle();
    ofSetColor(255, 255, 255, 255);
    nextBuffer->begin();
    ofClear(0, 0, 0, 0);
    beginProgram();
    if (hasProgram) {
        // beginProgram points every sampler at unit 0, so these two textures need units of their
        // own to be told apart.
        program->setUniformTexture("newTex", input->getTexture(), 4);
        program->setUniformTexture("baseTex", paintBuffer->getTexture(), 8);
        program->setUniform2f("dimensions", static_cast<float>(width), static_cast<float>(height));
        program->setUniform1f("time", TimeParameters::instance().time->value);
    }
    input->draw(0, 0);
    if (hasProgram) program->end();
    nextBuffer->end();
    // After the swap paintBuffer holds the frame just painted, and the old painting is free to be
    // overwritten next time.
    std::swap(paintBuffer, nextBuffer);

    output->begin();
    if (clearPending) {
        ofClear(0, 0, 0, 0);
        input->draw(0, 0);
        // The flag is lowered only here because the clearing above needs it too. The first input
        // is already in the painting, so the next frame blends onto it.
        clearPending = false;
    } else {
        paintBuffer->draw(0, 0);
    }
    output->end();
    ofPopStyle();
}
