/*
 * Sends three float knobs to the PlasmaTwo program. The row table creates them in the settings,
 * and setUniforms reads them back by row name each time it runs.
 */
#include "engine/effects/generators/PlasmaTwoShader.h"

#include <nlohmann/json.hpp>

#include "engine/kit/ofShader.h"

namespace {

const std::vector<ParameterRow> kPlasmaTwoRows = {
    {"Alpha", ParameterType_Float, 1.0f, 0.0f, 1.0f, true},
    {"Gamma", ParameterType_Float, 1.0f, 0.0f, 5.0f, true},
    {"Delta", ParameterType_Float, 1.0f, 0.0f, 5.0f, true},
};

}  // namespace

PlasmaTwoSettings::PlasmaTwoSettings(std::string shaderId, nlohmann::json json, std::string name)
    : TableSettings(std::move(shaderId), std::move(json), std::move(name), kPlasmaTwoRows, OscillatorOrder::AfterAllParameters) {}

PlasmaTwoShader::PlasmaTwoShader(PlasmaTwoSettings* settings)
    : GeneratorShader(settings, "shaders/PlasmaTwo"), typedSettings(settings) {}

// Each knob is sent by hand because the base version is not called. Renaming a row means changing
// its lookup string here too, while the lower-case uniform name belongs to the shader program.
void PlasmaTwoShader::setUniforms(const ofFbo& input) {
    (void)input;
    const PlasmaTwoSettings& s = *typedSettings;
    const ofShader& p = *program;
    p.setUniform1f("alpha", s.value("Alpha"));
    p.setUniform1f("gamma", s.value("Gamma"));
    p.setUniform1f("delta", s.value("Delta"));
}
