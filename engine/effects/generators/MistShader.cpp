/*
 * Sends two colours and a running time to the Mist program.
 */
#include "engine/effects/generators/MistShader.h"

#include <nlohmann/json.hpp>

#include "engine/effects/generators/EffectUniforms.h"
#include "engine/kit/ofShader.h"
#include "engine/kit/ofUtils.h"

namespace {

// The inner braces at the end of a row hold its RGBA colour.
const std::vector<ParameterRow> kMistRows = {
    {"Main Color", ParameterType_Color, 0.0f, 0.0f, 1.0f, false, {0.9f, 0.8f, 0.6f, 1.0f}},
    {"Secondary Color", ParameterType_Color, 0.0f, 0.0f, 1.0f, false, {0.1f, 0.1f, 0.2f, 0.0f}},
};

}  // namespace

MistSettings::MistSettings(std::string shaderId, nlohmann::json json)
    : TableSettings(std::move(shaderId), std::move(json), "Mist", kMistRows) {}

MistShader::MistShader(MistSettings* settings)
    : GeneratorShader(settings, "shaders/Mist"), typedSettings(settings) {}

void MistShader::setUniforms(const ofFbo& input) {
    (void)input;
    const MistSettings& s = *typedSettings;
    const ofShader& p = *program;
    setRgb(p, "mainColor", s.color("Main Color"));
    setRgb(p, "secondaryColor", s.color("Secondary Color"));
    // Read straight from the kit's clock, not from TimeParameters as MarbleFlow does, and no Speed
    // row scales it.
    p.setUniform1f("v_time", ofGetElapsedTimef());
}
