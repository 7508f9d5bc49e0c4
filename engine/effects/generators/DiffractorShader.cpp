/*
 * Uploads the values that drive the Diffractor program. The settings hand the row table to
 * TableSettings, and setUniforms reads each value back by its label on every call. The label
 * strings are the only link between the two, so a renamed row must be renamed in both places. The
 * input frame buffer is not read here.
 */
#include "engine/effects/generators/DiffractorShader.h"

#include <nlohmann/json.hpp>

#include "engine/kit/ofShader.h"

namespace {

// After the label and the kind come the starting value, the minimum and the maximum.
const std::vector<ParameterRow> kDiffractorRows = {
    {"Spacing", ParameterType_Float, 0.2f, 0.0f, 1.0f, true},
    {"Speed", ParameterType_Float, 5.0f, 0.0f, 10.0f, true},
    {"Scale", ParameterType_Float, 1.0f, 0.1f, 10.0f, true},
    {"Count", ParameterType_Float, 5.0f, 1.0f, 10.0f, false},
    {"Scramble", ParameterType_Float, 0.5f, 0.0f, 1.0f, true},
    {"Red", ParameterType_Float, 1.0f, 0.0f, 1.0f, false},
    {"Green", ParameterType_Float, 1.0f, 0.0f, 1.0f, false},
    {"Blue", ParameterType_Float, 1.0f, 0.0f, 1.0f, false},
};

}  // namespace

DiffractorSettings::DiffractorSettings(std::string shaderId, nlohmann::json json)
    : TableSettings(std::move(shaderId), std::move(json), "Diffractor", kDiffractorRows,
                    OscillatorOrder::AfterAllParameters) {}

DiffractorShader::DiffractorShader(DiffractorSettings* settings)
    : GeneratorShader(settings, "shaders/Diffractor"), typedSettings(settings) {}

void DiffractorShader::setUniforms(const ofFbo& input) {
    (void)input;
    const TableSettings& s = *typedSettings;
    const ofShader& p = *program;
    p.setUniform1f("spacing", s.value("Spacing"));
    p.setUniform1f("speed", s.value("Speed"));
    p.setUniform1f("scale", s.value("Scale"));
    // The row is a Float but the program takes an int, so a stored 12 is sent as 10, the row's
    // maximum.
    p.setUniform1i("count", s.clampedInt("Count"));
    p.setUniform1f("scramble", s.value("Scramble"));
    p.setUniform1f("red", s.value("Red"));
    p.setUniform1f("green", s.value("Green"));
    p.setUniform1f("blue", s.value("Blue"));
}
