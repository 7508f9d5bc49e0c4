/*
 * Builds the stroke weight, fineness and colour, and sends them to the Outline program by hand.
 */
#include "engine/effects/filters/OutlineShader.h"

#include <nlohmann/json.hpp>

#include "engine/effects/filters/FilterSettings.h"
#include "engine/kit/ofShader.h"
#include "engine/parameters/Parameter.h"

OutlineSettings::OutlineSettings(std::string shaderId, nlohmann::json json)
    : ShaderSettings(std::move(shaderId), json, "Outline"),
      weight(std::make_shared<Parameter>("Weight", 10.0f, 0.0f, 100.0f, ParameterType_Float)),
      fineness(std::make_shared<Parameter>("Fineness", 64.0f, 1.0f, 300.0f, ParameterType_Float)),
      color(std::make_shared<Parameter>("Color", ParameterType_Color)) {
    // Color is listed between Weight and Fineness, unlike the member order, and has no oscillator.
    listLoadAndRegister(*this, {weight, color, fineness}, waveformOscillatorsFor({weight, fineness}), std::move(json));
}

OutlineShader::OutlineShader(OutlineSettings* settings)
    : FilterShader(settings, {.programPath = "shaders/Outline"}), typedSettings(settings) {}

void OutlineShader::setUniforms(const ofFbo& input) {
    (void)input;
    const OutlineSettings& s = *typedSettings;
    program->setUniform1f("weight", s.weight->value);
    program->setUniform1f("fineness", s.fineness->value);
    // The uniform's name differs from the parameter's, "Color", so it is sent here. The final true
    // asks for the opaque form, whatever alpha the colour holds.
    setColorUniform(*program, "strokeColor", *s.color, true);
}
