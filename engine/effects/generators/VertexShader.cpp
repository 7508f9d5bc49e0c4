/*
 * Supplies the "shaders/Vertex" program with a colour, a mode and nine float controls, built from
 * a table and read back by label. Most values pass through unchanged, while the layer count and
 * the mode are limited to their ranges and the speed is scaled down.
 */
#include "engine/effects/generators/VertexShader.h"

#include <nlohmann/json.hpp>

#include "engine/effects/generators/EffectUniforms.h"
#include "engine/kit/ofShader.h"

namespace {

// No row asks for an oscillator. The Color row leaves out its RGBA, so it starts from the struct's
// default, opaque black.
const std::vector<ParameterRow> kVertexRows = {
    {"Color", ParameterType_Color, 1.0f, -1.0f, 2.0f, false},
    {"Layer Count", ParameterType_Float, 4.0f, 1.0f, 12.0f, false},
    {"Net Speed", ParameterType_Float, 1.0f, 0.01f, 5.0f, false},
    {"Sparkle Intensity", ParameterType_Float, 1.0f, 0.0f, 5.0f, false},
    {"Line Thickness", ParameterType_Float, 1.0f, 0.1f, 5.0f, false},
    {"Net Rotation", ParameterType_Float, 0.0f, -6.28f, 6.28f, false},
    {"Glow Strength", ParameterType_Float, 2.0f, 0.0f, 10.0f, false},
    {"Color Mode", ParameterType_Int, 0.0f, 0.0f, 2.0f, false},
    {"Pulse Frequency", ParameterType_Float, 5.0f, 0.1f, 20.0f, false},
    {"Net Scale", ParameterType_Float, 1.0f, 0.1f, 5.0f, false},
    {"Edge Fade", ParameterType_Float, 1.0f, 0.0f, 5.0f, false},
};

}  // namespace

VertexSettings::VertexSettings(std::string shaderId, nlohmann::json json, std::string name)
    : TableSettings(std::move(shaderId), std::move(json), std::move(name), kVertexRows) {}

VertexShader::VertexShader(VertexSettings* settings)
    : GeneratorShader(settings, "shaders/Vertex"), typedSettings(settings) {}

void VertexShader::setUniforms(const ofFbo& input) {
    (void)input;
    const VertexSettings& s = *typedSettings;
    const ofShader& p = *program;
    setRgb(p, "color", s.color("Color"));
    // Limited to 1..12 but still a float, so 4.5 layers reach the program as 4.5 and not as 4.
    p.setUniform1f("layerCount", s.clampedValue("Layer Count"));
    // The program gets a tenth of the slider: the default 1 becomes 0.1 and the range 0.01..5
    // becomes 0.001..0.5. The product is a double, hence the cast.
    p.setUniform1f("netSpeed", static_cast<float>(0.1 * s.value("Net Speed")));
    p.setUniform1f("sparkleIntensity", s.value("Sparkle Intensity"));
    p.setUniform1f("lineThickness", s.value("Line Thickness"));
    p.setUniform1f("netRotation", s.value("Net Rotation"));
    p.setUniform1f("glowStrength", s.value("Glow Strength"));
    p.setUniform1i("colorMode", s.clampedInt("Color Mode"));
    p.setUniform1f("pulseFrequency", s.value("Pulse Frequency"));
    p.setUniform1f("netScale", s.value("Net Scale"));
    p.setUniform1f("edgeFade", s.value("Edge Fade"));
}
