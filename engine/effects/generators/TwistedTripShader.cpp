/*
 * Carries five oscillating Parameters from a table to the "shaders/TwistedTrip" program. The
 * settings constructor builds and loads them once; setUniforms then reads whatever they hold at
 * the time of the call.
 */
#include "engine/effects/generators/TwistedTripShader.h"

#include <nlohmann/json.hpp>

#include "engine/kit/ofShader.h"

namespace {

// Row order sets the order of the Parameter and oscillator lists. The uniforms don't depend on it,
// because they find their values by label, but a renamed label must change in setUniforms too.
const std::vector<ParameterRow> kTwistedTripRows = {
    {"Speed", ParameterType_Float, 1.0f, 0.0f, 10.0f, true},
    {"Pattern Density", ParameterType_Float, 1.0f, 0.1f, 2.0f, true},
    {"Twist Amount", ParameterType_Float, 0.75f, 0.0f, 2.0f, true},
    {"Color Shift", ParameterType_Float, 0.0f, -1.0f, 1.0f, true},
    {"Pattern Scale", ParameterType_Float, 1.0f, 0.5f, 2.0f, true},
};

}  // namespace

TwistedTripSettings::TwistedTripSettings(std::string shaderId, nlohmann::json json)
    : TableSettings(std::move(shaderId), std::move(json), "TwistedTrip", kTwistedTripRows) {}

TwistedTripShader::TwistedTripShader(TwistedTripSettings* settings)
    : GeneratorShader(settings, "shaders/TwistedTrip"), typedSettings(settings) {}

void TwistedTripShader::setUniforms(const ofFbo& input) {
    (void)input;
    const TwistedTripSettings& s = *typedSettings;
    const ofShader& p = *program;
    p.setUniform1f("speed", s.value("Speed"));
    p.setUniform1f("patternDensity", s.value("Pattern Density"));
    p.setUniform1f("twistAmount", s.value("Twist Amount"));
    p.setUniform1f("colorShift", s.value("Color Shift"));
    p.setUniform1f("patternScale", s.value("Pattern Scale"));
}
