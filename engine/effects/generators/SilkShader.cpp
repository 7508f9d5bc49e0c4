/*
 * Draws a silk picture whose motion runs on a phase kept in the shader object. Each shade call
 * first moves that phase on by the global time step times "Speed", then hands over to the base;
 * setUniforms sends the phase along with the table's other values.
 */
#include "engine/effects/generators/SilkShader.h"

#include <nlohmann/json.hpp>

#include "engine/graph/TimeParameters.h"
#include "engine/kit/ofShader.h"
#include "engine/parameters/Parameter.h"

namespace {

const std::vector<ParameterRow> kSilkRows = {
    {"Speed", ParameterType_Float, 1.0f, 0.0f, 4.0f, true},
    {"Scale", ParameterType_Float, 1.5f, 0.3f, 5.0f, true},
    {"Flow", ParameterType_Float, 0.028f, 0.005f, 0.08f, true},
    {"Hue Shift", ParameterType_Float, 0.0f, 0.0f, 1.0f, true},
    {"Sheen", ParameterType_Float, 0.1f, 0.0f, 0.5f, true},
    {"Brightness", ParameterType_Float, 1.5f, 0.3f, 4.0f, true},
};

}  // namespace

SilkSettings::SilkSettings(std::string shaderId, nlohmann::json json)
    : TableSettings(std::move(shaderId), std::move(json), "Silk", kSilkRows) {}

SilkShader::SilkShader(SilkSettings* settings)
    : GeneratorShader(settings, "shaders/Silk"), typedSettings(settings) {}

void SilkShader::shade(std::shared_ptr<ofFbo> input, std::shared_ptr<ofFbo> output) {
    // Adding up steps means a change of "Speed" alters only the pace from then on. Multiplying the
    // total time instead would make the picture jump: at time 100, going from 1 to 2 would move
    // the phase from 100 to 200.
    animationTime += clock.advance(TimeParameters::instance().time->value) * typedSettings->value("Speed");
    GeneratorShader::shade(std::move(input), std::move(output));
}

void SilkShader::setUniforms(const ofFbo& input) {
    (void)input;
    const SilkSettings& s = *typedSettings;
    const ofShader& p = *program;
    p.setUniform1f("time", animationTime);
    p.setUniform1f("scale", s.value("Scale"));
    p.setUniform1f("flow", s.value("Flow"));
    p.setUniform1f("hueShift", s.value("Hue Shift"));
    p.setUniform1f("sheen", s.value("Sheen"));
    p.setUniform1f("brightness", s.value("Brightness"));
}
