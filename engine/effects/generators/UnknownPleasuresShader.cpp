/*
 * Turns a table of five oscillating Parameters into the uniforms of the "shaders/UnknownPleasures"
 * program. Four go out as stored; the line density is first brought back into its range.
 */
#include "engine/effects/generators/UnknownPleasuresShader.h"

#include <nlohmann/json.hpp>

#include "engine/kit/ofShader.h"

namespace {

const std::vector<ParameterRow> kUnknownPleasuresRows = {
    {"Height", ParameterType_Float, 1.0f, 0.0f, 3.0f, true},
    {"Line Density", ParameterType_Float, 0.5f, 0.1f, 2.0f, true},
    {"Noise Intensity", ParameterType_Float, 0.5f, 0.0f, 1.0f, true},
    {"Wave Frequency", ParameterType_Float, 1.5f, 0.1f, 3.0f, true},
    {"Time Scale", ParameterType_Float, 1.0f, 0.1f, 3.0f, true},
};

}  // namespace

UnknownPleasuresSettings::UnknownPleasuresSettings(std::string shaderId, nlohmann::json json)
    : TableSettings(std::move(shaderId), std::move(json), "UnknownPleasures", kUnknownPleasuresRows) {}

UnknownPleasuresShader::UnknownPleasuresShader(UnknownPleasuresSettings* settings)
    : GeneratorShader(settings, "shaders/UnknownPleasures"), typedSettings(settings) {}

void UnknownPleasuresShader::setUniforms(const ofFbo& input) {
    (void)input;
    const UnknownPleasuresSettings& s = *typedSettings;
    const ofShader& p = *program;
    p.setUniform1f("height", s.value("Height"));
    // Limited to 0.1..2, so the program never receives a zero or negative density: a stored -1 is
    // sent as 0.1, and a value that is not finite as the default 0.5. It stays a float, so 0.75
    // keeps its fraction.
    p.setUniform1f("lineDensity", s.clampedValue("Line Density"));
    p.setUniform1f("noiseIntensity", s.value("Noise Intensity"));
    p.setUniform1f("waveFrequency", s.value("Wave Frequency"));
    p.setUniform1f("timeScale", s.value("Time Scale"));
}
