/*
 * Uploads two oscillating Parameters, declared in a table and looked up by label, to the
 * "shaders/TriangleMap" program; the input frame is not used.
 */
#include "engine/effects/generators/TriangleMapShader.h"

#include <nlohmann/json.hpp>

#include "engine/kit/ofShader.h"

namespace {

const std::vector<ParameterRow> kTriangleMapRows = {
    {"Speed", ParameterType_Float, 1.0f, 0.0f, 5.0f, true},
    {"Scale", ParameterType_Float, 1.0f, 0.0f, 5.0f, true},
};

}  // namespace

TriangleMapSettings::TriangleMapSettings(std::string shaderId, nlohmann::json json, std::string name)
    : TableSettings(std::move(shaderId), std::move(json), std::move(name), kTriangleMapRows) {}

TriangleMapShader::TriangleMapShader(TriangleMapSettings* settings)
    : GeneratorShader(settings, "shaders/TriangleMap"), typedSettings(settings) {}

void TriangleMapShader::setUniforms(const ofFbo& input) {
    (void)input;
    const TriangleMapSettings& s = *typedSettings;
    const ofShader& p = *program;
    // The label has to match its row letter for letter: one that is not listed logs once and reads
    // 0, not the row's default of 1.
    p.setUniform1f("scale", s.value("Scale"));
    p.setUniform1f("speed", s.value("Speed"));
}
