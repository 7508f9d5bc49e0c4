/*
 * Draws the picture as pen hatching, with a library texture supplying the wiggle. The settings
 * load first, then the shader's constructor picks the texture by file name, and setup picks it
 * again once the base has done its own setup. The sliders reach the program through hand-written
 * uniform names, several of which differ from the Parameters' names.
 */
#include "engine/effects/filters/CrosshatchShader.h"

#include <nlohmann/json.hpp>

#include "engine/effects/filters/FilterSettings.h"
#include "engine/kit/ofShader.h"
#include "engine/parameters/Parameter.h"

CrosshatchSettings::CrosshatchSettings(std::string shaderId, nlohmann::json json, std::string name)
    : ShaderSettings(std::move(shaderId), json, std::move(name)),
      amount(std::make_shared<Parameter>("Amount", 1.0f, 0.0f, 10.0f, ParameterType_Float)),
      texture(std::make_shared<Parameter>("texture", 0.0f, 0.0f, 1000.0f, ParameterType_Float)),
      outlineExponentBase(std::make_shared<Parameter>("Outline Exponent Base", 1.3f, 0.5f, 3.0f, ParameterType_Float)),
      hatchAngleQuadFactor(
          std::make_shared<Parameter>("Hatch Angle Quad Factor", 0.08f, 0.0f, 0.5f, ParameterType_Float)),
      hatchSharpness(std::make_shared<Parameter>("Hatch Sharpness", 1.0f, 0.01f, 5.0f, ParameterType_Float)),
      paperColorR(std::make_shared<Parameter>("Paper Color R", 0.95f, 0.0f, 1.0f, ParameterType_Float)),
      paperColorG(std::make_shared<Parameter>("Paper Color G", 0.95f, 0.0f, 1.0f, ParameterType_Float)),
      paperColorB(std::make_shared<Parameter>("Paper Color B", 0.92f, 0.0f, 1.0f, ParameterType_Float)),
      noiseWiggleAmount(std::make_shared<Parameter>("Noise Wiggle Amount", 10.0f, 0.0f, 50.0f, ParameterType_Float)) {
    // `texture` is in the first list but not the second: it is an index into textureNames, so
    // sweeping it with an oscillator would jump between unrelated images.
    listLoadAndRegister(*this,
                        {amount, texture, outlineExponentBase, hatchAngleQuadFactor, hatchSharpness, paperColorR,
                         paperColorG, paperColorB, noiseWiggleAmount},
                        waveformOscillatorsFor({amount, outlineExponentBase, hatchAngleQuadFactor, hatchSharpness,
                                                paperColorR, paperColorG, paperColorB, noiseWiggleAmount}),
                        std::move(json));
}

CrosshatchShader::CrosshatchShader(CrosshatchSettings* settings)
    : FilterShader(settings, {.programPath = "shaders/Crosshatch", .clearsTwice = true, .textureUniform = "rand"}),
      typedSettings(settings) {
    // The settings were loaded before this shader was built, so the choice by name comes after any
    // "texture" index the JSON held.
    chooseLibraryTexture("bark1.png", settings->textureNames, *settings->texture);
}

void CrosshatchShader::setup() {
    // The base goes first, so the program is loaded before the texture is chosen again.
    FilterShader::setup();
    chooseLibraryTexture("bark1.png", typedSettings->textureNames, *typedSettings->texture);
}

void CrosshatchShader::setUniforms(const ofFbo& input) {
    (void)input;
    const CrosshatchSettings& s = *typedSettings;
    program->setUniform1f("amount", s.amount->value);
    // This uniform and the next are spelled differently from their Parameters, so the naming rule
    // would not reach them.
    program->setUniform1f("outlineStyleExponentBase", s.outlineExponentBase->value);
    program->setUniform1f("hatchAngleQuadraticFactor", s.hatchAngleQuadFactor->value);
    program->setUniform1f("hatchSharpness", s.hatchSharpness->value);
    // Three separate sliders are packed into one vec3; by default it is (0.95, 0.95, 0.92), a
    // slightly warm white.
    program->setUniform3f("paperBaseColor", s.paperColorR->value, s.paperColorG->value, s.paperColorB->value);
    program->setUniform1f("noiseWiggleAmount", s.noiseWiggleAmount->value);
}
