/*
 * Feeds a particle ring shader from three table rows, each read by its label and sent as a float
 * uniform on every setUniforms call.
 */
#include "engine/effects/generators/SpaceRingsShader.h"

#include <nlohmann/json.hpp>

#include "engine/kit/ofShader.h"

namespace {

const std::vector<ParameterRow> kSpaceRingsRows = {
    {"Particle Size", ParameterType_Float, 0.03f, 0.01f, 0.1f, true},
    {"Ring Count", ParameterType_Int, 5.0f, 1.0f, 10.0f, true},
    {"Color Variation", ParameterType_Float, 0.5f, 0.0f, 1.0f, true},
};

}  // namespace

SpaceRingsSettings::SpaceRingsSettings(std::string shaderId, nlohmann::json json)
    : TableSettings(std::move(shaderId), std::move(json), "SpaceRings", kSpaceRingsRows) {}

SpaceRingsShader::SpaceRingsShader(SpaceRingsSettings* settings)
    : GeneratorShader(settings, "shaders/SpaceRings"), typedSettings(settings) {}

void SpaceRingsShader::setUniforms(const ofFbo& input) {
    (void)input;
    const SpaceRingsSettings& s = *typedSettings;
    const ofShader& p = *program;
    p.setUniform1f("particleSize", s.value("Particle Size"));
    // Held to the row's range, so 14 is sent as 10, and a value that is not finite becomes the
    // default. The row is an Int, but the uniform is a float.
    p.setUniform1f("ringCount", s.clampedValue("Ring Count"));
    p.setUniform1f("colorVariation", s.value("Color Variation"));
}
