/*
 * Supplies the grid scene with five floats and one colour, read by label from the table each time
 * the base's pass calls setUniforms. The settings take their name from the caller.
 */
#include "engine/effects/generators/GridRunShader.h"

#include <nlohmann/json.hpp>

#include "engine/effects/generators/EffectUniforms.h"
#include "engine/kit/ofShader.h"

namespace {

const std::vector<ParameterRow> kGridRunRows = {
    {"Zoom", ParameterType_Float, 0.1f, -1.0f, 1.0f, true},
    {"Perspective", ParameterType_Float, 0.75f, -5.0f, 5.0f, true},
    {"Color", ParameterType_Color, 0.0f, -1.0f, 1.0f, false, {1.0f, 0.5f, 1.0f, 1.0f}},
    {"Grid Skew", ParameterType_Float, 1.0f, 0.0f, 5.0f, true},
    {"Line Wobble", ParameterType_Float, 0.0f, 0.0f, 0.1f, true},
    {"Fog Position", ParameterType_Float, 0.2f, -1.0f, 1.0f, true},
};

}  // namespace

// Unlike the other tables here, this one passes AfterAllParameters for the oscillator order;
// dropping the argument would fall back to the default.
GridRunSettings::GridRunSettings(std::string shaderId, nlohmann::json json, std::string name)
    : TableSettings(std::move(shaderId), std::move(json), std::move(name), kGridRunRows, OscillatorOrder::AfterAllParameters) {}

// The program name contains a space and differs from the class name, so renaming the class must
// leave this path alone.
GridRunShader::GridRunShader(GridRunSettings* settings)
    : GeneratorShader(settings, "shaders/Cyber Run"), typedSettings(settings) {}

void GridRunShader::setUniforms(const ofFbo& input) {
    (void)input;
    const GridRunSettings& s = *typedSettings;
    const ofShader& p = *program;
    p.setUniform1f("zoom", s.value("Zoom"));
    setRgb(p, "color", s.color("Color"));
    p.setUniform1f("perspective", s.value("Perspective"));
    p.setUniform1f("gridSkew", s.value("Grid Skew"));
    p.setUniform1f("lineWobble", s.value("Line Wobble"));
    p.setUniform1f("fogPosition", s.value("Fog Position"));
}
