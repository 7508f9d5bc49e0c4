/*
 * Sends one colour to a program that either mixes it over a frame or, after drawsAlone, covers
 * every pixel with it. The flag set by drawsAlone overrides two table values in setUniforms.
 */
#include "engine/effects/generators/SolidColorShader.h"

#include <nlohmann/json.hpp>

#include "engine/kit/ofShader.h"

namespace {

const std::vector<ParameterRow> kSolidColorRows = {
    {"Color", ParameterType_Color, 0.0f, 0.0f, 1.0f, false, {1.0f, 0.5f, 0.5f, 1.0f}},
    {"Mix", ParameterType_Float, 0.5f, 0.0f, 1.0f, true},
    {"Alpha", ParameterType_Float, 1.0f, 0.0f, 1.0f, true},
    {"Color Transparent Pixels", ParameterType_Bool, 0.0f, 0.0f, 1.0f, false},
};

}  // namespace

SolidColorSettings::SolidColorSettings(std::string shaderId, nlohmann::json json, std::string name)
    : TableSettings(std::move(shaderId), std::move(json), std::move(name), kSolidColorRows) {}

SolidColorShader::SolidColorShader(SolidColorSettings* settings)
    : GeneratorShader(settings, "shaders/SolidColor"), typedSettings(settings) {}

// Nothing in the class clears the flag, so the change lasts as long as the object. The two
// parameters stay in the list with their values and are only marked hidden.
void SolidColorShader::drawsAlone() {
    isAlone = true;
    typedSettings->parameter("Mix").hidden = true;
    typedSettings->parameter("Color Transparent Pixels").hidden = true;
}

void SolidColorShader::setUniforms(const ofFbo& input) {
    (void)input;
    const SolidColorSettings& s = *typedSettings;
    const ofShader& p = *program;
    p.setUniform1f("colorMix", isAlone ? 1.0f : s.value("Mix"));
    p.setUniform1i("colorTransparentPixels", isAlone || s.boolValue("Color Transparent Pixels") ? 1 : 0);
    const auto& c = s.color("Color");
    // The fourth component is the "Alpha" parameter; the alpha stored in "Color" is not sent.
    p.setUniform4f("color", c[0], c[1], c[2], s.value("Alpha"));
}
