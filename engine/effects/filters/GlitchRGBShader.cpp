/*
 * Sets up a filter that tears colour channels sideways using a library texture. The texture and
 * its choices are prepared in setup, the base binds it on each draw, and setUniforms adds the two
 * knobs that shape the tear.
 */
#include "engine/effects/filters/GlitchRGBShader.h"

#include <nlohmann/json.hpp>

#include "engine/effects/filters/FilterSettings.h"
#include "engine/kit/ofShader.h"
#include "engine/parameters/Parameter.h"

GlitchRGBSettings::GlitchRGBSettings(std::string shaderId, nlohmann::json json)
    : ShaderSettings(std::move(shaderId), json, "GlitchRGB"),
      amplitude(std::make_shared<Parameter>("Amplitude", 0.1f, 0.0f, 1.0f, ParameterType_Float)),
      speed(std::make_shared<Parameter>("Speed", 0.1f, 0.0f, 1.0f, ParameterType_Float)),
      texture(std::make_shared<Parameter>("Texture", 0.0f, 0.0f, 1000.0f, ParameterType_Float)) {
    listLoadAndRegister(*this, {amplitude, speed, texture}, waveformOscillatorsFor({amplitude, speed}),
                        std::move(json));
}

GlitchRGBShader::GlitchRGBShader(GlitchRGBSettings* settings)
    : FilterShader(settings, {.programPath = "shaders/Glitch RGB", .textureUniform = "tex2"}),
      typedSettings(settings) {}

void GlitchRGBShader::setup() {
    // Puts "Gravel Path" first among the names, so the default index 0 selects it when the library
    // has it.
    chooseLibraryTexture("Gravel Path", typedSettings->textureNames, *typedSettings->texture);
    FilterShader::setup();
}

void GlitchRGBShader::setUniforms(const ofFbo& input) {
    (void)input;
    const GlitchRGBSettings& s = *typedSettings;
    // The "Texture" index is left out, as it only steers which texture the base binds to "tex2".
    program->setUniform1f("amplitude", s.amplitude->value);
    program->setUniform1f("speed", s.speed->value);
}
