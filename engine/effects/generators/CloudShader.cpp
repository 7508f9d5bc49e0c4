/*
 * Sends a scaled clock and six look knobs to the "shaders/clouds" program. The settings build
 * their Parameters from the row table, and setUniforms reads them by label, multiplying "Speed"
 * into the global time instead of sending it on its own.
 */
#include "engine/effects/generators/CloudShader.h"

#include <nlohmann/json.hpp>

#include "engine/graph/TimeParameters.h"
#include "engine/kit/ofShader.h"
#include "engine/parameters/Parameter.h"

namespace {

const std::vector<ParameterRow> kCloudRows = {
    {"Speed", ParameterType_Float, 1.0f, 0.0f, 2.0f, true},
    {"Cloud Scale", ParameterType_Float, 1.1f, 0.1f, 5.0f, true},
    {"Cloud Dark", ParameterType_Float, 0.5f, 0.0f, 1.0f, true},
    {"Cloud Light", ParameterType_Float, 0.3f, 0.0f, 1.0f, true},
    {"Cloud Cover", ParameterType_Float, 0.2f, 0.0f, 1.0f, true},
    {"Cloud Alpha", ParameterType_Float, 8.0f, 0.0f, 20.0f, true},
    {"Sky Tint", ParameterType_Float, 0.5f, 0.0f, 1.0f, true},
};

}  // namespace

// The name comes from the caller, not from a literal here, so two creators can name the same
// settings differently.
CloudSettings::CloudSettings(std::string shaderId, nlohmann::json json, std::string name)
    : TableSettings(std::move(shaderId), std::move(json), std::move(name), kCloudRows,
                    OscillatorOrder::AfterAllParameters) {}

CloudShader::CloudShader(CloudSettings* settings)
    : GeneratorShader(settings, "shaders/clouds"), typedSettings(settings) {}

void CloudShader::setUniforms(const ofFbo& input) {
    (void)input;
    const TableSettings& s = *typedSettings;
    const ofShader& p = *program;
    // Speed scales the whole clock, not its step: at global time 10, moving it from 1 to 2 jumps
    // "time" from 10 to 20, and 0 pins it at 0.
    p.setUniform1f("time", s.value("Speed") * TimeParameters::instance().time->value);
    p.setUniform1f("cloudscale", s.value("Cloud Scale"));
    p.setUniform1f("clouddark", s.value("Cloud Dark"));
    p.setUniform1f("cloudlight", s.value("Cloud Light"));
    p.setUniform1f("cloudcover", s.value("Cloud Cover"));
    p.setUniform1f("cloudalpha", s.value("Cloud Alpha"));
    p.setUniform1f("skytint", s.value("Sky Tint"));
}
