/*
 * Feeds the "shaders/Companions" program from fourteen Parameters and the engine's elapsed time.
 * The settings pass the row table to TableSettings, and setUniforms reads the rows back by label.
 * Most go out one to one as floats; the position pair, the octave count and the glow colour need a
 * different upload call.
 */
#include "engine/effects/generators/CompanionsShader.h"

#include <nlohmann/json.hpp>

#include "engine/kit/ofShader.h"
#include "engine/kit/ofUtils.h"

namespace {

const std::vector<ParameterRow> kCompanionsRows = {
    {"X Position", ParameterType_Float, 0.5f, 0.0f, 1.0f, true},
    {"Y Position", ParameterType_Float, 0.5f, 0.0f, 1.0f, true},
    {"Zoom", ParameterType_Float, 1.0f, 0.3f, 3.0f, true},
    {"Octaves", ParameterType_Int, 6.0f, 1.0f, 8.0f, false},
    {"Lacunarity", ParameterType_Float, 2.0f, 1.5f, 3.0f, true},
    {"Gain", ParameterType_Float, 0.2f, 0.1f, 0.7f, true},
    {"Focus Pull", ParameterType_Float, 1.0f, 0.0f, 2.0f, true},
    {"Brightness", ParameterType_Float, 1.0f, 0.1f, 3.0f, true},
    {"Hue Shift", ParameterType_Float, 0.0f, 0.0f, 1.0f, true},
    {"Domain Warp", ParameterType_Float, 1.0f, 0.0f, 3.0f, true},
    {"Perspective", ParameterType_Float, 1.4f, 0.5f, 3.0f, true},
    {"Glow Color", ParameterType_Color, 0.0f, 0.0f, 1.0f, false, {0.5f, 0.2f, 1.0f, 1.0f}},
    {"Saturation", ParameterType_Float, 1.0f, 0.0f, 2.0f, true},
    {"Vignette", ParameterType_Float, 0.0f, 0.0f, 1.0f, true},
};

}  // namespace

CompanionsSettings::CompanionsSettings(std::string shaderId, nlohmann::json json)
    : TableSettings(std::move(shaderId), std::move(json), "Companions", kCompanionsRows) {}

CompanionsShader::CompanionsShader(CompanionsSettings* settings)
    : GeneratorShader(settings, "shaders/Companions"), typedSettings(settings) {}

void CompanionsShader::setUniforms(const ofFbo& input) {
    (void)input;
    const TableSettings& s = *typedSettings;
    const ofShader& p = *program;
    // No knob scales this clock, so the table has no speed row and the pace is fixed by the
    // program.
    p.setUniform1f("time", ofGetElapsedTimef());
    // Two separate knobs are packed into one vec2, X first; each runs from 0 to 1, and 0.5, 0.5 is
    // the starting pair.
    p.setUniform2f("position", s.value("X Position"), s.value("Y Position"));
    p.setUniform1f("zoom", s.value("Zoom"));
    // An int uniform needs setUniform1i, as OpenGL rejects a float upload to it. The clamp keeps
    // the count within 1 to 8, so a stored 12 goes out as 8 and the loop cannot grow past the
    // row's limit.
    p.setUniform1i("octaves", s.clampedInt("Octaves"));
    p.setUniform1f("lacunarity", s.value("Lacunarity"));
    p.setUniform1f("gain", s.value("Gain"));
    p.setUniform1f("focusPull", s.value("Focus Pull"));
    p.setUniform1f("brightness", s.value("Brightness"));
    p.setUniform1f("hueShift", s.value("Hue Shift"));
    p.setUniform1f("domainWarp", s.value("Domain Warp"));
    p.setUniform1f("perspective", s.value("Perspective"));
    const auto& glow = s.color("Glow Color");
    // All four components are sent, so here the alpha of the colour reaches the program.
    p.setUniform4f("glowColor", glow[0], glow[1], glow[2], glow[3]);
    p.setUniform1f("saturation", s.value("Saturation"));
    p.setUniform1f("vignette", s.value("Vignette"));
}
