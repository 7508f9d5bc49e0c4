/*
 * Sets up a filter that breaks the frame into blocks guided by a library texture. setup picks the
 * texture and loads the program; the base then binds the texture each frame before setUniforms
 * sends the two knobs.
 */
#include "engine/effects/filters/GlitchDigitalShader.h"

#include <nlohmann/json.hpp>

#include "engine/effects/filters/FilterSettings.h"
#include "engine/kit/ofShader.h"
#include "engine/parameters/Parameter.h"

GlitchDigitalSettings::GlitchDigitalSettings(std::string shaderId, nlohmann::json json)
    : ShaderSettings(std::move(shaderId), json, "GlitchDigital"),
      texture(std::make_shared<Parameter>("texture", 0.0f, 0.0f, 1000.0f, ParameterType_Float)),
      amount(std::make_shared<Parameter>("amount", 0.5f, 0.0f, 1.0f, ParameterType_Float)),
      threshold(std::make_shared<Parameter>("threshold", 0.5f, 0.0f, 1.0f, ParameterType_Float)) {
    // "texture" is listed but gets no oscillator, since its value is an index into the names.
    listLoadAndRegister(*this, {texture, amount, threshold}, waveformOscillatorsFor({amount, threshold}),
                        std::move(json));
}

GlitchDigitalShader::GlitchDigitalShader(GlitchDigitalSettings* settings)
    : FilterShader(settings, {.programPath = "shaders/GlitchDigital", .textureUniform = "tex2"}),
      typedSettings(settings) {}

void GlitchDigitalShader::setup() {
    chooseLibraryTexture("bark1.png", typedSettings->textureNames, *typedSettings->texture);
    FilterShader::setup();
}

void GlitchDigitalShader::setUniforms(const ofFbo& input) {
    (void)input;
    const GlitchDigitalSettings& s = *typedSettings;
    // Sent by hand: the base's default would also send the listed "texture" index as a uniform.
    program->setUniform1f("amount", s.amount->value);
    program->setUniform1f("threshold", s.threshold->value);
}
