/*
 * Sends a scaled clock, two float knobs and two colours to the "shaders/ColoredDrops" program. All
 * five come from the row table through TableSettings and are looked up by label, the colours
 * through color() and the rest through value().
 */
#include "engine/effects/generators/ColoredDropsShader.h"

#include <nlohmann/json.hpp>

#include "engine/graph/TimeParameters.h"
#include "engine/kit/ofShader.h"

namespace {

// Color rows carry an extra RGBA group at the end, which holds their colour; "Color 1" has 0.6, 0,
// 1, 1.
const std::vector<ParameterRow> kColoredDropsRows = {
    {"Zoom", ParameterType_Float, 1.0f, 0.1f, 10.0f, true},
    {"Brightness", ParameterType_Float, 1.0f, 0.0f, 2.0f, true},
    {"Speed", ParameterType_Float, 0.5f, 0.0f, 2.0f, true},
    {"Color 1", ParameterType_Color, 0.0f, 0.0f, 1.0f, false, {0.6f, 0.0f, 1.0f, 1.0f}},
    {"Color 2", ParameterType_Color, 0.0f, 0.0f, 1.0f, false, {0.0f, 0.0f, 1.0f, 1.0f}},
};

}  // namespace

ColoredDropsSettings::ColoredDropsSettings(std::string shaderId, nlohmann::json json)
    : TableSettings(std::move(shaderId), std::move(json), "Colored Drops", kColoredDropsRows,
                    OscillatorOrder::AfterAllParameters) {}

ColoredDropsShader::ColoredDropsShader(ColoredDropsSettings* settings)
    : GeneratorShader(settings, "shaders/ColoredDrops"), typedSettings(settings) {}

void ColoredDropsShader::setUniforms(const ofFbo& input) {
    (void)input;
    const TableSettings& s = *typedSettings;
    const ofShader& p = *program;
    // At global time 10 a Speed of 0.5 sends 5; raising it to 1 jumps straight to 10.
    p.setUniform1f("time", s.value("Speed") * TimeParameters::instance().time->value);
    p.setUniform1f("zoom", s.value("Zoom"));
    p.setUniform1f("brightness", s.value("Brightness"));
    const auto& c1 = s.color("Color 1");
    // Only red, green and blue are sent, so changing the alpha of either colour has no effect on
    // the program.
    p.setUniform3f("color1", c1[0], c1[1], c1[2]);
    const auto& c2 = s.color("Color 2");
    p.setUniform3f("color2", c2[0], c2[1], c2[2]);
}
