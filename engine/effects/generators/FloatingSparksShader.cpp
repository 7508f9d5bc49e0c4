/*
 * Sends glow, radius and colour settings to the Floating Sparks program. setUniforms reads the
 * table by label on each call, and its uniform names are chosen by hand, so the labels do not
 * predict them.
 */
#include "engine/effects/generators/FloatingSparksShader.h"

#include <nlohmann/json.hpp>

#include "engine/kit/ofShader.h"

namespace {

const std::vector<ParameterRow> kFloatingSparksRows = {
    {"Glow", ParameterType_Float, 0.2f, 0.0f, 1.0f, true},
    {"Radius", ParameterType_Float, 0.5f, 0.0f, 2.0f, true},
    {"Red", ParameterType_Float, 1.0f, 0.0f, 2.0f, true},
    {"Green", ParameterType_Float, 1.0f, 0.0f, 2.0f, true},
    {"Blue", ParameterType_Float, 1.0f, 0.0f, 2.0f, true},
};

}  // namespace

FloatingSparksSettings::FloatingSparksSettings(std::string shaderId, nlohmann::json json)
    : TableSettings(std::move(shaderId), std::move(json), "Floating Sparks", kFloatingSparksRows) {}

FloatingSparksShader::FloatingSparksShader(FloatingSparksSettings* settings)
    : GeneratorShader(settings, "shaders/Floating Sparks"), typedSettings(settings) {}

void FloatingSparksShader::setUniforms(const ofFbo& input) {
    (void)input;
    // With all three colours at their starting 1, the program gets 0.7, 1 and 1; red at its
    // maximum 2 arrives as 1.4.
    const TableSettings& s = *typedSettings;
    const ofShader& p = *program;
    // "Glow" is sent as "distancePower" and "Radius" as "radiusMultiplier".
    p.setUniform1f("distancePower", s.value("Glow"));
    p.setUniform1f("radiusMultiplier", s.value("Radius"));
    // Only red is scaled; the product is formed in double precision.
    p.setUniform1f("redMultiplier", static_cast<float>(static_cast<double>(s.value("Red")) * 0.7));
    p.setUniform1f("greenMultiplier", s.value("Green"));
    p.setUniform1f("blueMultiplier", s.value("Blue"));
}
