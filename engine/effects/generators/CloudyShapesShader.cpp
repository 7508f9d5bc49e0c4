/*
 * Runs the "shaders/CloudyShapes" program with a single uniform of its own, a clock scaled by the
 * only knob.
 */
#include "engine/effects/generators/CloudyShapesShader.h"

#include <nlohmann/json.hpp>

#include "engine/graph/TimeParameters.h"
#include "engine/kit/ofShader.h"

namespace {

const std::vector<ParameterRow> kCloudyShapesRows = {
    {"Speed", ParameterType_Float, 1.0f, 0.0f, 2.0f, true},
};

}  // namespace

CloudyShapesSettings::CloudyShapesSettings(std::string shaderId, nlohmann::json json)
    : TableSettings(std::move(shaderId), std::move(json), "CloudyShapes", kCloudyShapesRows) {}

CloudyShapesShader::CloudyShapesShader(CloudyShapesSettings* settings)
    : GeneratorShader(settings, "shaders/CloudyShapes"), typedSettings(settings) {}

void CloudyShapesShader::setUniforms(const ofFbo& input) {
    (void)input;
    const TableSettings& s = *typedSettings;
    const ofShader& p = *program;
    // The product is taken afresh with no running sum, so a Speed of 0 sends time 0 rather than
    // holding the current moment, and 0.5 at global time 8 sends 4.
    p.setUniform1f("time", s.value("Speed") * TimeParameters::instance().time->value);
}
