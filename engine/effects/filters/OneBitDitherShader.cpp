/*
 * Builds a dot scale and two colours, and sends them to the dither program by hand, the colours
 * through a helper that takes the whole Parameter.
 */
#include "engine/effects/filters/OneBitDitherShader.h"

#include <nlohmann/json.hpp>

#include "engine/effects/filters/FilterSettings.h"
#include "engine/kit/ofShader.h"
#include "engine/parameters/Parameter.h"

OneBitDitherSettings::OneBitDitherSettings(std::string shaderId, nlohmann::json json)
    : ShaderSettings(std::move(shaderId), json, "OneBitDither"),
      scale(std::make_shared<Parameter>("Scale", 1.0f, 0.0f, 5.0f, ParameterType_Float)),
      lightColor(std::make_shared<Parameter>("Light Color", 1.0f, -1.0f, 2.0f, ParameterType_Color)),
      darkColor(std::make_shared<Parameter>("Dark Color", 1.0f, -1.0f, 2.0f, ParameterType_Color)) {
    // The colour defaults are set before loading, so that saved colours replace them; set
    // afterwards, they would overwrite what was loaded.
    lightColor->setColor(0.5f, 0.8f, 0.65f, 1.0f);
    darkColor->setColor(0.2f, 0.3f, 0.4f, 1.0f);
    // Only Scale gets an oscillator; the two colours are listed and loaded without one.
    listLoadAndRegister(*this, {scale, lightColor, darkColor}, waveformOscillatorsFor({scale}), std::move(json));
}

OneBitDitherShader::OneBitDitherShader(OneBitDitherSettings* settings)
    : FilterShader(settings, {.programPath = "shaders/OneBitDither"}), typedSettings(settings) {}

void OneBitDitherShader::setUniforms(const ofFbo& input) {
    (void)input;
    const OneBitDitherSettings& s = *typedSettings;
    program->setUniform1f("scale", s.scale->value);
    setColorUniform(*program, "lightColor", *s.lightColor);
    setColorUniform(*program, "darkColor", *s.darkColor);
}
