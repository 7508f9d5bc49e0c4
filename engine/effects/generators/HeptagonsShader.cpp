/*
 * Declares a colour and a threshold as table rows and sends their current values to the heptagon
 * program as the uniforms color and colorThreshold.
 */
#include "engine/effects/generators/HeptagonsShader.h"

#include <nlohmann/json.hpp>

#include "engine/effects/generators/EffectUniforms.h"
#include "engine/kit/ofShader.h"

namespace {

// The row names are lookup keys: setUniforms asks for the same strings, so renaming a row means
// changing both places.
const std::vector<ParameterRow> kHeptagonsRows = {
    {"Color Tint", ParameterType_Color, 0.0f, 0.0f, 1.0f, false},
    {"Color Threshold", ParameterType_Float, 0.8f, 0.0f, 1.0f, true},
};

}  // namespace

HeptagonsSettings::HeptagonsSettings(std::string shaderId, nlohmann::json json)
    : TableSettings(std::move(shaderId), std::move(json), "Heptagons", kHeptagonsRows) {}

HeptagonsShader::HeptagonsShader(HeptagonsSettings* settings)
    : GeneratorShader(settings, "shaders/Heptagons"), typedSettings(settings) {}

void HeptagonsShader::setUniforms(const ofFbo& input) {
    (void)input;
    const HeptagonsSettings& s = *typedSettings;
    const ofShader& p = *program;
    setRgb(p, "color", s.color("Color Tint"));
    p.setUniform1f("colorThreshold", s.value("Color Threshold"));
}
