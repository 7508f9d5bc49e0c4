/*
 * Runs the Ferro program on a clock of its own. Each setUniforms call adds a step, scaled by
 * "Speed", to animationTime and sends the sum as "time" with the table's other values.
 */
#include "engine/effects/generators/FerroShader.h"

#include <nlohmann/json.hpp>

#include "engine/graph/TimeParameters.h"
#include "engine/kit/ofShader.h"

namespace {

const std::vector<ParameterRow> kFerroRows = {
    {"Speed", ParameterType_Float, 1.0f, 0.0f, 4.0f, true},
    {"Scale", ParameterType_Float, 1.2f, 0.5f, 3.0f, true},
    {"Warp", ParameterType_Float, 1.0f, 0.0f, 2.0f, true},
    {"Detail", ParameterType_Float, 1.0f, 0.0f, 2.0f, true},
    {"Hue Shift", ParameterType_Float, 0.0f, 0.0f, 1.0f, true},
    {"Saturation", ParameterType_Float, 1.0f, 0.0f, 2.0f, true},
    {"Brightness", ParameterType_Float, 1.0f, 0.3f, 3.0f, true},
};

}  // namespace

FerroSettings::FerroSettings(std::string shaderId, nlohmann::json json)
    : TableSettings(std::move(shaderId), std::move(json), "Ferro", kFerroRows) {}

FerroShader::FerroShader(FerroSettings* settings)
    : GeneratorShader(settings, "shaders/Ferro"), typedSettings(settings) {}

void FerroShader::setUniforms(const ofFbo& input) {
    (void)input;
    const TableSettings& s = *typedSettings;
    const ofShader& p = *program;
    // Speed scales the step and not the total, so moving it changes the pace without a jump: at
    // 10, a step of 0.1 at speed 2 gives 10.2. Speed 0 holds the picture still.
    animationTime += clock.advance(TimeParameters::instance().time->value) * s.value("Speed");
    p.setUniform1f("time", animationTime);
    p.setUniform1f("scale", s.value("Scale"));
    p.setUniform1f("warp", s.value("Warp"));
    // This uniform does not follow its label, which would give "detail".
    p.setUniform1f("detailAmount", s.value("Detail"));
    p.setUniform1f("hueShift", s.value("Hue Shift"));
    p.setUniform1f("saturation", s.value("Saturation"));
    p.setUniform1f("brightness", s.value("Brightness"));
}
