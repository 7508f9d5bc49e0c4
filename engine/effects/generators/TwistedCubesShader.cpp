/*
 * Passes two oscillating Parameters to the "shaders/TwistedCubes" program, reading them by the
 * labels that the table gave them.
 */
#include "engine/effects/generators/TwistedCubesShader.h"

#include <nlohmann/json.hpp>

#include "engine/kit/ofShader.h"

namespace {

const std::vector<ParameterRow> kTwistedCubesRows = {
    {"Spacing", ParameterType_Float, 0.25f, 0.01f, 0.5f, true},
    {"Shape", ParameterType_Float, 1.0f, 0.5f, 1.0f, true},
};

}  // namespace

// Both Parameters are made before the first oscillator, unlike the default order, which would pair
// each oscillator with its Parameter. The settings name is fixed, so no caller can supply one.
TwistedCubesSettings::TwistedCubesSettings(std::string shaderId, nlohmann::json json)
    : TableSettings(std::move(shaderId), std::move(json), "TwistedCubes", kTwistedCubesRows, OscillatorOrder::AfterAllParameters) {}

TwistedCubesShader::TwistedCubesShader(TwistedCubesSettings* settings)
    : GeneratorShader(settings, "shaders/TwistedCubes"), typedSettings(settings) {}

void TwistedCubesShader::setUniforms(const ofFbo& input) {
    (void)input;
    const TwistedCubesSettings& s = *typedSettings;
    const ofShader& p = *program;
    p.setUniform1f("shape", s.value("Shape"));
    p.setUniform1f("spacing", s.value("Spacing"));
}
