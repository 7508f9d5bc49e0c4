/*
 * Feeds four float knobs to the Perplexion program. The row table defines them, the settings
 * constructor passes the table to its base, and setUniforms looks each value up by row name on its
 * way to the shader.
 */
#include "engine/effects/generators/PerplexionShader.h"

#include <nlohmann/json.hpp>

#include "engine/kit/ofShader.h"

namespace {

const std::vector<ParameterRow> kPerplexionRows = {
    {"Speed", ParameterType_Float, 1.0f, 0.0f, 10.0f, true},
    {"Alpha", ParameterType_Float, 1.0f, 0.0f, 5.0f, true},
    {"Beta", ParameterType_Float, 1.0f, 0.0f, 5.0f, true},
    {"Gamma", ParameterType_Float, 1.0f, 0.0f, 5.0f, true},
};

}  // namespace

PerplexionSettings::PerplexionSettings(std::string shaderId, nlohmann::json json)
    : TableSettings(std::move(shaderId), std::move(json), "Perplexion", kPerplexionRows) {}

PerplexionShader::PerplexionShader(PerplexionSettings* settings)
    : GeneratorShader(settings, "shaders/Perplexion"), typedSettings(settings) {}

// The base version is not called, so a new row reaches the shader only when a line for it is added
// here. The lookup strings must match the row names exactly, capitals included.
void PerplexionShader::setUniforms(const ofFbo& input) {
    (void)input;
    const PerplexionSettings& s = *typedSettings;
    const ofShader& p = *program;
    p.setUniform1f("speed", s.value("Speed"));
    p.setUniform1f("alpha", s.value("Alpha"));
    p.setUniform1f("beta", s.value("Beta"));
    p.setUniform1f("gamma", s.value("Gamma"));
}
