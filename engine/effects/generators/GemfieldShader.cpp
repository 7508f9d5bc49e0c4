/*
 * Draws the gem scene with a time value of its own: setUniforms advances animationTime each frame
 * and sends it with the table's values. Because the override replaces the base's default, a new
 * row reaches the program only once a line here sends it.
 */
#include "engine/effects/generators/GemfieldShader.h"

#include <nlohmann/json.hpp>

#include "engine/graph/TimeParameters.h"
#include "engine/kit/ofShader.h"

namespace {

const std::vector<ParameterRow> kGemfieldRows = {
    {"Speed", ParameterType_Float, 1.0f, 0.0f, 4.0f, true},
    {"Scale", ParameterType_Float, 2.5f, 1.0f, 6.0f, true},
    {"Seam Glow", ParameterType_Float, 0.9f, 0.0f, 2.0f, true},
    {"Ripple", ParameterType_Float, 1.0f, 0.0f, 2.0f, true},
    {"Hue Shift", ParameterType_Float, 0.0f, 0.0f, 1.0f, true},
    {"Brightness", ParameterType_Float, 1.3f, 0.3f, 4.0f, true},
};

}  // namespace

GemfieldSettings::GemfieldSettings(std::string shaderId, nlohmann::json json)
    : TableSettings(std::move(shaderId), std::move(json), "Gemfield", kGemfieldRows) {}

GemfieldShader::GemfieldShader(GemfieldSettings* settings)
    : GeneratorShader(settings, "shaders/Gemfield"), typedSettings(settings) {}

void GemfieldShader::setUniforms(const ofFbo& input) {
    (void)input;
    const TableSettings& s = *typedSettings;
    const ofShader& p = *program;
    // Going from time 10.00 to 10.02 at "Speed" 2 adds 0.04.
    animationTime += clock.advance(TimeParameters::instance().time->value) * s.value("Speed");
    // Replaces the global "time", which shade sent just before calling setUniforms.
    p.setUniform1f("time", animationTime);
    p.setUniform1f("scale", s.value("Scale"));
    p.setUniform1f("seamGlow", s.value("Seam Glow"));
    p.setUniform1f("ripple", s.value("Ripple"));
    p.setUniform1f("hueShift", s.value("Hue Shift"));
    p.setUniform1f("brightness", s.value("Brightness"));
}
