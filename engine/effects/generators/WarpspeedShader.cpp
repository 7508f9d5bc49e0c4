/*
 * Sends seven oscillating floats and two fixed-by-hand colours to the "shaders/Warpspeed" program.
 * The table gives the defaults, the base class builds and loads the Parameters, and setUniforms
 * reads floats through value() and colours through color().
 */
#include "engine/effects/generators/WarpspeedShader.h"

#include <nlohmann/json.hpp>

#include "engine/effects/generators/EffectUniforms.h"
#include "engine/kit/ofShader.h"

namespace {

// For the two colour rows the default that shows is the RGBA at the end, black for the background
// and white for the stars; setUniforms doesn't read their 0, 0, 1 number columns.
const std::vector<ParameterRow> kWarpspeedRows = {
    {"Speed", ParameterType_Float, 1.0f, 0.0f, 5.0f, true},
    {"Twist", ParameterType_Float, 0.0f, -2.0f, 2.0f, true},
    {"Tunnel Depth", ParameterType_Float, 0.005f, 0.0005f, 0.05f, true},
    {"Noise Scale", ParameterType_Float, 10.0f, 2.0f, 30.0f, true},
    {"Contrast", ParameterType_Float, 10.0f, 1.0f, 20.0f, true},
    {"Center Glow", ParameterType_Float, 1.0f, 0.0f, 3.0f, true},
    {"Brightness", ParameterType_Float, 1.0f, 0.0f, 3.0f, true},
    {"Background Color", ParameterType_Color, 0.0f, 0.0f, 1.0f, false, {0.0f, 0.0f, 0.0f, 1.0f}},
    {"Star Color", ParameterType_Color, 0.0f, 0.0f, 1.0f, false, {1.0f, 1.0f, 1.0f, 1.0f}},
};

}  // namespace

WarpspeedSettings::WarpspeedSettings(std::string shaderId, nlohmann::json json)
    : TableSettings(std::move(shaderId), std::move(json), "Warpspeed", kWarpspeedRows) {}

WarpspeedShader::WarpspeedShader(WarpspeedSettings* settings)
    : GeneratorShader(settings, "shaders/Warpspeed"), typedSettings(settings) {}

void WarpspeedShader::setUniforms(const ofFbo& input) {
    (void)input;
    const WarpspeedSettings& s = *typedSettings;
    const ofShader& p = *program;
    // value() does not apply the row's range, so a speed of 6 from a saved file is sent as 6
    // although the slider ends at 5. The same holds for the six floats below.
    p.setUniform1f("speed", s.value("Speed"));
    p.setUniform1f("twist", s.value("Twist"));
    p.setUniform1f("tunnelDepth", s.value("Tunnel Depth"));
    p.setUniform1f("noiseScale", s.value("Noise Scale"));
    p.setUniform1f("contrast", s.value("Contrast"));
    p.setUniform1f("centerGlow", s.value("Center Glow"));
    p.setUniform1f("brightness", s.value("Brightness"));
    setRgb(p, "bgColor", s.color("Background Color"));
    setRgb(p, "starColor", s.color("Star Color"));
}
