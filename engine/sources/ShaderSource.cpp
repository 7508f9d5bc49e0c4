/*
 * Renders one generator effect per frame through two buffers of the same size: the generator draws
 * into canvas, and the result is then copied into fbo. The generator is built in the constructor
 * and survives teardown, while the storage of both buffers comes from setup and goes in teardown.
 * saveFrame compares fbo with the layout's output size and reruns setup on a mismatch, so a resize
 * is picked up at the next frame.
 */
#include "engine/sources/ShaderSource.h"

#include <nlohmann/json.hpp>

#include "engine/core/LayoutStateService.h"
#include "engine/effects/generators/GeneratorFactory.h"
#include "engine/graph/Settings.h"
#include "engine/graph/Shader.h"
#include "engine/kit/ofFbo.h"
#include "engine/kit/ofGraphics.h"

namespace {

// Allocates `target` at the output resolution and fills it with opaque black.
void allocateBlack(ofFbo& target, int width, int height) {
    target.allocate(width, height, GL_RGBA, 0);
    if (!target.isAllocated()) return;
    target.begin();
    ofSetColor(0, 0, 0, 255);
    ofDrawRectangle(0, 0, static_cast<float>(target.getWidth()), static_cast<float>(target.getHeight()));
    target.end();
}

// Clears the bound target to opaque and then transparent black.
void clearTwice() {
    // The second clear decides the result: alpha ends at 0 everywhere, so with no generator to
    // draw, the frame stays transparent.
    ofClear(0, 0, 0, 255);
    ofClear(0, 0, 0, 0);
}

}  // namespace

ShaderSource::ShaderSource(std::string id, ShaderSourceType shaderSourceType)
    : VideoSource(std::move(id), shaderSourceTypeName(shaderSourceType), VideoSourceType_Shader),
      shaderSourceType(shaderSourceType),
      canvas(std::make_shared<ofFbo>()) {
    lifetime.track("ShaderSource");
    createShader(shaderSourceType);
}

ShaderSource::~ShaderSource() = default;

void ShaderSource::createShader(ShaderSourceType index) {
    shader = makeGenerator(index);
}

void ShaderSource::drawSettings() {
    if (shader) shader->drawSettings();
}

void ShaderSource::setup() {
    // Reached again on every change of output size, through saveFrame, so the generator's setup
    // has to bear repeated calls.
    if (shader) shader->setup();
    const LayoutStateService* layout = LayoutStateService::getService();
    const int width = static_cast<int>(layout->outputWidth);
    const int height = static_cast<int>(layout->outputHeight);
    allocateBlack(*fbo, width, height);
    allocateBlack(*canvas, width, height);
}

void ShaderSource::saveFrame() {
    const LayoutStateService* layout = LayoutStateService::getService();
    if (fbo->getWidth() != static_cast<int>(layout->outputWidth) ||
        fbo->getHeight() != static_cast<int>(layout->outputHeight))
        setup();
    // A failed allocation or a buffer without a texture skips the frame before anything is bound
    // or the generator runs.
    if (!fbo->isAllocated() || !canvas->isAllocated() || fbo->getTexture().getId() == 0 ||
        canvas->getTexture().getId() == 0)
        return;

    canvas->begin();
    clearTwice();
    canvas->end();
    if (shader) {
        // fbo is cleared only further down, so the generator receives the previous frame as input
        // (black right after setup). The separate canvas keeps input and output apart.
        shader->shade(fbo, canvas);
        shader->touchParameters();
    }

    fbo->begin();
    clearTwice();
    ofSetColor(255, 255, 255, 255);  // the copy is untinted
    canvas->draw(0, 0, static_cast<float>(fbo->getWidth()), static_cast<float>(fbo->getHeight()));
    fbo->end();
}

nlohmann::json ShaderSource::serialize() {
    // No engine-side graph view exists, so the node's own position is the one saved.
    nlohmann::json json = {
        {"videoSourceType", static_cast<int>(VideoSourceType_Shader)},
        {"shaderSourceType", shaderSourceType},
        {"id", id},
        {"x", savedPosition().x},
        {"y", savedPosition().y},
    };
    if (shader && shader->settings()) json["shader"] = shader->settings()->serialize();
    return json;
}

void ShaderSource::teardown() {
    // Only the storage is freed; the objects stay, so a later setup can allocate them again.
    if (fbo) fbo->clear();
    if (optionalShaderFbo) optionalShaderFbo->clear();
    if (canvas) canvas->clear();
    if (shader) shader->releaseFrameBuffers();
}
