/*
 * Feeds the "shaders/WelcomeRings" program from six oscillating table Parameters and one palette
 * index kept outside the table. setUniforms limits the cycles, the ring frequency and the palette,
 * and sends the rest as stored.
 */
#include "engine/effects/generators/WelcomeRingsShader.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "engine/kit/ofShader.h"
#include "engine/parameters/Parameter.h"

namespace {

const std::vector<ParameterRow> kWelcomeRingsRows = {
    {"Cycles", ParameterType_Float, 4.0f, 1.0f, 8.0f, true},
    {"Zoom", ParameterType_Float, 1.5f, 0.5f, 4.0f, true},
    {"Ring Frequency", ParameterType_Float, 8.0f, 1.0f, 20.0f, true},
    {"Glow Intensity", ParameterType_Float, 0.01f, 0.001f, 0.1f, true},
    {"Glow Sharpness", ParameterType_Float, 1.2f, 0.5f, 3.0f, true},
    {"Speed", ParameterType_Float, 0.4f, 0.0f, 2.0f, true},
};

}  // namespace

// The base has already loaded the JSON and registered its lists when the palette is made, so
// neither step touches it. It keeps 0 until code sets it directly.
WelcomeRingsSettings::WelcomeRingsSettings(std::string shaderId, nlohmann::json json)
    : TableSettings(std::move(shaderId), std::move(json), "WelcomeRings", kWelcomeRingsRows),
      palette(std::make_shared<Parameter>("Palette", 0.0f, 0.0f, 7.0f, ParameterType_Int)) {}

WelcomeRingsShader::WelcomeRingsShader(WelcomeRingsSettings* settings)
    : GeneratorShader(settings, "shaders/WelcomeRings"), typedSettings(settings) {}

void WelcomeRingsShader::setUniforms(const ofFbo& input) {
    (void)input;
    const WelcomeRingsSettings& s = *typedSettings;
    const ofShader& p = *program;
    p.setUniform1f("cycles", s.clampedValue("Cycles"));
    // Clamped by hand because clampedInt looks up listed labels, and this Parameter is not listed.
    // The bounds repeat its range 0..7 and must change with it.
    p.setUniform1i("palette", std::clamp(s.palette->intValue, 0, 7));
    p.setUniform1f("zoom", s.value("Zoom"));
    p.setUniform1f("ringFrequency", s.clampedValue("Ring Frequency"));
    p.setUniform1f("glowIntensity", s.value("Glow Intensity"));
    p.setUniform1f("glowSharpness", s.value("Glow Sharpness"));
    p.setUniform1f("speed", s.value("Speed"));
}
