/*
 * Feeds a ring shader from a two-row table: the settings turn the rows into parameters, and
 * setUniforms sends both to the program. No clock or other state is kept here.
 */
#include "engine/effects/generators/SmokeRingShader.h"

#include <nlohmann/json.hpp>

#include "engine/kit/ofShader.h"

namespace {

const std::vector<ParameterRow> kSmokeRingRows = {
    {"radius", ParameterType_Float, 1.0f, 0.0f, 2.0f, true},
    {"colorFactor", ParameterType_Float, 0.0f, -2.0f, 2.0f, true},
};

}  // namespace

SmokeRingSettings::SmokeRingSettings(std::string shaderId, nlohmann::json json, std::string name)
    : TableSettings(std::move(shaderId), std::move(json), std::move(name), kSmokeRingRows) {}

SmokeRingShader::SmokeRingShader(SmokeRingSettings* settings)
    : GeneratorShader(settings, "shaders/SmokeRing"), typedSettings(settings) {}

// program is dereferenced without a check, so it has to exist before this runs.
void SmokeRingShader::setUniforms(const ofFbo& input) {
    (void)input;
    const SmokeRingSettings& s = *typedSettings;
    const ofShader& p = *program;
    p.setUniform1f("radius", s.value("radius"));
    p.setUniform1f("colorFactor", s.value("colorFactor"));
}
