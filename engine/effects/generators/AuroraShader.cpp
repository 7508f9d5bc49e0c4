/*
 * Passes six parameters to an aurora program and does nothing else per frame. No audio is read and
 * no clock is advanced here, so "Speed" goes up as a plain rate.
 */
#include "engine/effects/generators/AuroraShader.h"

#include <nlohmann/json.hpp>

#include "engine/kit/ofShader.h"

namespace {

const std::vector<ParameterRow> kAuroraRows = {
    {"Speed", ParameterType_Float, 1.0f, 0.0f, 5.0f, true},
    {"Intensity", ParameterType_Float, 0.8f, 0.0f, 2.0f, true},
    {"Wave Height", ParameterType_Float, 0.15f, 0.0f, 0.5f, true},
    {"Color Shift", ParameterType_Float, 0.0f, 0.0f, 1.0f, true},
    {"Band Count", ParameterType_Float, 3.0f, 1.0f, 4.0f, true},
    {"Noise Scale", ParameterType_Float, 3.0f, 0.5f, 8.0f, true},
};

}  // namespace

// The base also receives an explicit oscillator order, so this argument must survive any edit to
// the row table.
AuroraSettings::AuroraSettings(std::string shaderId, nlohmann::json json)
    : TableSettings(std::move(shaderId), std::move(json), "Aurora", kAuroraRows, OscillatorOrder::AfterAllParameters) {}

AuroraShader::AuroraShader(AuroraSettings* settings)
    : GeneratorShader(settings, "shaders/Aurora"), typedSettings(settings) {}

void AuroraShader::setUniforms(const ofFbo& input) {
    (void)input;
    const TableSettings& s = *typedSettings;
    const ofShader& p = *program;
    p.setUniform1f("speed", s.value("Speed"));
    p.setUniform1f("intensity", s.value("Intensity"));
    p.setUniform1f("waveHeight", s.value("Wave Height"));
    p.setUniform1f("colorShift", s.value("Color Shift"));
    // The band count is a float uniform with a row range of 1 to 4, and the one value read through
    // clampedValue.
    p.setUniform1f("bandCount", s.clampedValue("Band Count"));
    p.setUniform1f("noiseScale", s.value("Noise Scale"));
}
