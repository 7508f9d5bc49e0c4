/*
 * Draws the RisoColumns program from five knobs and a phase that the class keeps between frames.
 * shade moves the phase on and then hands over to the base, and setUniforms sends it with the
 * other values. Speed has no uniform and acts only through the phase.
 */
#include "engine/effects/generators/RisoColumnsShader.h"

#include <nlohmann/json.hpp>

#include "engine/graph/TimeParameters.h"
#include "engine/kit/ofShader.h"
#include "engine/parameters/Parameter.h"

namespace {

const std::vector<ParameterRow> kRisoColumnsRows = {
    {"Speed", ParameterType_Float, 1.0f, 0.0f, 4.0f, true},
    {"Columns", ParameterType_Float, 4.0f, 1.0f, 12.0f, true},
    {"Color Folds", ParameterType_Float, 1.0f, 1.0f, 6.0f, true},
    {"Grain Amount", ParameterType_Float, 0.06f, 0.0f, 0.5f, true},
    {"Color Shift", ParameterType_Float, 0.0f, 0.0f, 1.0f, true},
};

}  // namespace

RisoColumnsSettings::RisoColumnsSettings(std::string shaderId, nlohmann::json json)
    : TableSettings(std::move(shaderId), std::move(json), "RisoColumns", kRisoColumnsRows) {}

RisoColumnsShader::RisoColumnsShader(RisoColumnsSettings* settings)
    : GeneratorShader(settings, "shaders/RisoColumns"), typedSettings(settings) {}

void RisoColumnsShader::shade(std::shared_ptr<ofFbo> input, std::shared_ptr<ofFbo> output) {
    // Scaling each step, not the total time, keeps the picture from jumping when Speed changes. If
    // Speed went from 1 to 2 at time 10, time multiplied by Speed would leap from 10 to 20, while
    // this phase only starts to grow twice as fast. A Speed of 0 freezes it. The step comes before
    // the base call so that the frame is drawn with the new phase.
    animationTime += clock.advance(TimeParameters::instance().time->value) * typedSettings->value("Speed");
    GeneratorShader::shade(std::move(input), std::move(output));
}

void RisoColumnsShader::setUniforms(const ofFbo& input) {
    (void)input;
    const RisoColumnsSettings& s = *typedSettings;
    const ofShader& p = *program;
    p.setUniform1f("time", animationTime);
    // Columns and Color Folds, the two rows whose minimum is 1 and not 0, are read through
    // clampedValue; the grain and shift rows use plain value.
    p.setUniform1f("columns", s.clampedValue("Columns"));
    p.setUniform1f("colorFolds", s.clampedValue("Color Folds"));
    p.setUniform1f("grainAmount", s.value("Grain Amount"));
    p.setUniform1f("colorShift", s.value("Color Shift"));
}
