/*
 * Sends two float knobs, both starting in the middle of a 0 to 1 range, to the Plasmor program,
 * with the input texture switched off.
 */
#include "engine/effects/generators/PlasmorShader.h"

#include <nlohmann/json.hpp>

#include "engine/kit/ofShader.h"

namespace {

const std::vector<ParameterRow> kPlasmorRows = {
    {"Beta", ParameterType_Float, 0.5f, 0.0f, 1.0f, true},
    {"Gamma", ParameterType_Float, 0.5f, 0.0f, 1.0f, true},
};

}  // namespace

PlasmorSettings::PlasmorSettings(std::string shaderId, nlohmann::json json)
    : TableSettings(std::move(shaderId), std::move(json), "Plasmor", kPlasmorRows, OscillatorOrder::AfterAllParameters) {}

PlasmorShader::PlasmorShader(PlasmorSettings* settings)
    : GeneratorShader(settings, "shaders/Plasmor"), typedSettings(settings) {
    // Plasma sets the same flag: the program is not given the input picture, so a shader changed
    // to sample it would need this line changed as well.
    sendsInputTexture = false;
}

void PlasmorShader::setUniforms(const ofFbo& input) {
    (void)input;
    const PlasmorSettings& s = *typedSettings;
    const ofShader& p = *program;
    p.setUniform1f("beta", s.value("Beta"));
    p.setUniform1f("gamma", s.value("Gamma"));
}
