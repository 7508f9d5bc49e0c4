/*
 * Sends four look controls and a self-kept time to the MarbleFlow program. shade advances the
 * phase and then calls the base to draw; setUniforms sends that phase as time.
 */
#include "engine/effects/generators/MarbleFlowShader.h"

#include <nlohmann/json.hpp>

#include "engine/graph/TimeParameters.h"
#include "engine/kit/ofShader.h"
#include "engine/parameters/Parameter.h"

namespace {

const std::vector<ParameterRow> kMarbleFlowRows = {
    {"Speed", ParameterType_Float, 1.0f, 0.0f, 4.0f, true},
    {"Scale", ParameterType_Float, 1.5f, 0.4f, 5.0f, true},
    {"Warp", ParameterType_Float, 1.0f, 0.0f, 2.5f, true},
    {"Hue Shift", ParameterType_Float, 0.0f, 0.0f, 1.0f, true},
    {"Brightness", ParameterType_Float, 1.5f, 0.3f, 4.0f, true},
};

}  // namespace

MarbleFlowSettings::MarbleFlowSettings(std::string shaderId, nlohmann::json json)
    : TableSettings(std::move(shaderId), std::move(json), "MarbleFlow", kMarbleFlowRows) {}

MarbleFlowShader::MarbleFlowShader(MarbleFlowSettings* settings)
    : GeneratorShader(settings, "shaders/MarbleFlow"), typedSettings(settings) {}

void MarbleFlowShader::shade(std::shared_ptr<ofFbo> input, std::shared_ptr<ofFbo> output) {
    // Adds the change of the global time scaled by the present Speed: a change of 0.02 at Speed 4
    // adds 0.08, and Speed 0 freezes the phase where it stands.
    animationTime += clock.advance(TimeParameters::instance().time->value) * typedSettings->value("Speed");
    // Comes after the step so that the uniforms carry this frame's phase.
    GeneratorShader::shade(std::move(input), std::move(output));
}

void MarbleFlowShader::setUniforms(const ofFbo& input) {
    (void)input;
    const MarbleFlowSettings& s = *typedSettings;
    const ofShader& p = *program;
    p.setUniform1f("time", animationTime);
    p.setUniform1f("scale", s.value("Scale"));
    p.setUniform1f("warp", s.value("Warp"));
    p.setUniform1f("hueShift", s.value("Hue Shift"));
    p.setUniform1f("brightness", s.value("Brightness"));
}
