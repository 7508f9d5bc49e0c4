/*
 * Builds the settings and uniforms of a filter that reduces the picture to a few tinted levels.
 * The constructor lists, loads and registers its Parameters itself, keeping each oscillator as a
 * member too. Each frame the base's shade binds the program and then calls setUniforms, which
 * sends the values by hand.
 */
#include "engine/effects/filters/GameboyShader.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "engine/kit/ofShader.h"
#include "engine/parameters/Oscillator.h"
#include "engine/parameters/Parameter.h"

// Members are initialised in the order the class declares them, so each Parameter must stay
// declared above the oscillator built on it.
GameboySettings::GameboySettings(std::string shaderId, nlohmann::json json, std::string name)
    : ShaderSettings(std::move(shaderId), json, std::move(name)),
      texture(std::make_shared<Parameter>("Texture", 0.0f, 0.0f, 1000.0f, ParameterType_Float)),
      scale(std::make_shared<Parameter>("Scale", 1.0f, 0.0f, 5.0f, ParameterType_Float)),
      scaleOscillator(std::make_shared<WaveformOscillator>(scale)),
      color(std::make_shared<Parameter>("Color", 1.0f, 0.0f, 1.0f, ParameterType_Bool)),
      tintColor(std::make_shared<Parameter>("Tint Color", ParameterType_Color)),
      levels(std::make_shared<Parameter>("Levels", 4.0f, 2.0f, 8.0f, ParameterType_Int)),
      ditherAmount(std::make_shared<Parameter>("Dither Amount", 1.0f, 0.0f, 1.0f, ParameterType_Float)),
      pixelGrid(std::make_shared<Parameter>("Pixel Grid", 0.0f, 0.0f, 1.0f, ParameterType_Float)),
      levelsOscillator(std::make_shared<WaveformOscillator>(levels)),
      ditherAmountOscillator(std::make_shared<WaveformOscillator>(ditherAmount)),
      pixelGridOscillator(std::make_shared<WaveformOscillator>(pixelGrid)) {
    // Set before load, so white is only the default and a saved tint can replace it.
    tintColor->setColor(1.0f, 1.0f, 1.0f, 1.0f);
    parameters = {tintColor, levels, ditherAmount, pixelGrid, color, scale, texture};
    oscillators = {levelsOscillator, ditherAmountOscillator, pixelGridOscillator, scaleOscillator};
    load(std::move(json));
    registerParameters();
}

GameboyShader::GameboyShader(GameboySettings* settings)
    : FilterShader(settings, {.programPath = "shaders/Gameboy", .clearsTwice = true, .textureUniform = "tex2"}),
      typedSettings(settings) {}

void GameboyShader::setup() {
    FilterShader::setup();
    // With a null name no texture is chosen at first, and "No Texture" becomes option 0, which
    // matches the default value 0.
    chooseLibraryTexture(nullptr, typedSettings->textureNames, *typedSettings->texture, true);
}

void GameboyShader::setUniforms(const ofFbo& input) {
    (void)input;
    const GameboySettings& s = *typedSettings;
    const auto& tint = *s.tintColor->color;
    program->setUniform1i("mode", s.color->boolValue ? 1 : 0);
    program->setUniform1f("scale", s.scale->value);
    program->setUniform4f("tintColor", tint[0], tint[1], tint[2], tint[3]);
    // Keeps the program from getting fewer than two levels: 1 is sent as 2, while 5 stays 5.
    program->setUniform1i("levels", std::max(2, s.levels->intValue));
    program->setUniform1f("ditherAmount", s.ditherAmount->value);
    program->setUniform1f("pixelGrid", s.pixelGrid->value);
    // Tells the program whether "tex2" has a texture behind it; shade has already updated
    // `texture` for this frame.
    program->setUniform1i("hasScreenTexture", texture ? 1 : 0);
}
