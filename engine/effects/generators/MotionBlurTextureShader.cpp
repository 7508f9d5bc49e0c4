/*
 * Smears a texture from the library, not the input frame. setup looks the texture up and fills the
 * list of choices; shade then asks choice which texture applies and either clears the output or
 * lets the base draw; setUniforms binds the result. setup has to run first, because it gives
 * choice its starting state.
 */
#include "engine/effects/generators/MotionBlurTextureShader.h"

#include <nlohmann/json.hpp>

#include "engine/core/Logging.h"
#include "engine/kit/ofGraphics.h"
#include "engine/kit/ofShader.h"
#include "engine/library/TextureLibrary.h"
#include "engine/parameters/Parameter.h"

namespace {

const std::vector<ParameterRow> kMotionBlurTextureRows = {
    {"texture", ParameterType_Float, 0.0f, 0.0f, 1000.0f, false},
};

}  // namespace

MotionBlurTextureSettings::MotionBlurTextureSettings(std::string shaderId, nlohmann::json json)
    : TableSettings(std::move(shaderId), std::move(json), "MotionBlurTexture", kMotionBlurTextureRows) {}

MotionBlurTextureShader::MotionBlurTextureShader(MotionBlurTextureSettings* settings)
    : GeneratorShader(settings, "shaders/MotionBlurTexture"), typedSettings(settings) {
    sendsInputTexture = false;
}

void MotionBlurTextureShader::setup() {
    TextureLibrary& library = TextureLibrary::instance();
    texture = library.textureNamed(kTextureName);
    // The flag survives repeated set-ups, so a missing texture is logged once per shader object.
    if (!texture && !hasLoggedMissingTexture) {
        logMessage("Motion Blur: the texture library has no texture \"%s\"", kTextureName);
        hasLoggedMissingTexture = true;
    }
    typedSettings->textureNames = library.textureNamesLedBy(kTextureName);
    // The parameter is an index, so its options and textureNames must be the same list in the same
    // order.
    typedSettings->parameter("texture").options = typedSettings->textureNames;
    choice.reset(typedSettings->parameter("texture"), typedSettings->textureNames, library.allTextureNames(), texture);
    GeneratorShader::setup();
}

void MotionBlurTextureShader::shade(std::shared_ptr<ofFbo> input, std::shared_ptr<ofFbo> output) {
    // Asked again on each call, so a moved parameter can take effect at the next frame; the result
    // may be empty.
    texture = choice.follow(typedSettings->parameter("texture"), typedSettings->textureNames);
    if (!texture) {
        // Without its texture the program would smear whatever unit 0 holds.
        if (output && output->isAllocated()) {
            output->begin();
            ofClear(0, 0, 0, 0);
            output->end();
        }
        return;
    }
    GeneratorShader::shade(std::move(input), std::move(output));
}

void MotionBlurTextureShader::setUniforms(const ofFbo& input) {
    (void)input;
    // Binds to texture unit 4, leaving unit 0 alone.
    if (texture) program->setUniformTexture("tex", texture->frameBuffer.getTexture(), 4);
}
