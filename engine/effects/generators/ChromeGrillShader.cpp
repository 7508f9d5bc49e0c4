/*
 * Passes two float knobs to the "shaders/ChromeGrill" program, each read back by its row label.
 */
#include "engine/effects/generators/ChromeGrillShader.h"

#include <nlohmann/json.hpp>

#include "engine/kit/ofShader.h"

namespace {

const std::vector<ParameterRow> kChromeGrillRows = {
    {"Color", ParameterType_Float, 0.5f, 0.0f, 1.0f, true},
    {"Warp", ParameterType_Float, 0.2f, 0.0f, 3.0f, true},
};

}  // namespace

// No OscillatorOrder is given, so the default of TableSettings applies; passing one here could
// change the order of the oscillators without touching the table.
ChromeGrillSettings::ChromeGrillSettings(std::string shaderId, nlohmann::json json)
    : TableSettings(std::move(shaderId), std::move(json), "ChromeGrill", kChromeGrillRows) {}

ChromeGrillShader::ChromeGrillShader(ChromeGrillSettings* settings)
    : GeneratorShader(settings, "shaders/ChromeGrill"), typedSettings(settings) {}

void ChromeGrillShader::setUniforms(const ofFbo& input) {
    (void)input;
    const TableSettings& s = *typedSettings;
    const ofShader& p = *program;
    p.setUniform1f("color", s.value("Color"));
    p.setUniform1f("warp", s.value("Warp"));
}
