/*
 * Sets up a filter whose one parameter is a colour, opaque black at first, and hands that colour
 * to the program when uniforms are set.
 */
#include "engine/effects/filters/BackgroundShader.h"

#include <nlohmann/json.hpp>

#include "engine/effects/filters/FilterSettings.h"
#include "engine/parameters/Parameter.h"

BackgroundSettings::BackgroundSettings(std::string shaderId, nlohmann::json json)
    : ShaderSettings(std::move(shaderId), json, "Background"),
      color(std::make_shared<Parameter>("Color", ParameterType_Color)) {
    color->setColor(0.0f, 0.0f, 0.0f, 1.0f);
    listLoadAndRegister(*this, {color}, {}, std::move(json));
}

BackgroundShader::BackgroundShader(BackgroundSettings* settings)
    : FilterShader(settings, {.programPath = "shaders/Background"}), typedSettings(settings) {}

void BackgroundShader::setUniforms(const ofFbo& input) {
    (void)input;
    // The program is dereferenced without a check, so it must exist before this call.
    setColorUniform(*program, "color", *typedSettings->color);
}
