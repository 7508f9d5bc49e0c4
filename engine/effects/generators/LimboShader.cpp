/*
 * Offers seven rows for waves, rings and colour and copies their current values into uniforms of
 * the Limbo program. No state is kept between frames here.
 */
#include "engine/effects/generators/LimboShader.h"

#include <nlohmann/json.hpp>

#include "engine/kit/ofShader.h"

namespace {

// Built during static initialisation and read by the settings constructor, so a LimboSettings must
// not be created by a static initialiser in another file, which may run before this table exists.
const std::vector<ParameterRow> kLimboRows = {
    {"Color Warp", ParameterType_Float, 1.0f, -1.0f, 2.0f, true},
    {"Wave Frequency", ParameterType_Float, 0.25f, 0.01f, 1.0f, true},
    {"Wave Amplitude", ParameterType_Float, 2.0f, 0.1f, 5.0f, true},
    {"Ring Density", ParameterType_Float, 1.0f, 0.1f, 3.0f, true},
    {"Ring Offset", ParameterType_Float, 0.0f, 0.0f, 1.0f, true},
    {"Color Speed", ParameterType_Float, 1.0f, 0.1f, 3.0f, true},
    {"Color Phase", ParameterType_Float, 0.0f, 0.0f, 1.0f, true},
};

}  // namespace

// The caller chooses the name, so it can differ from one settings object to another, while the
// rows stay fixed.
LimboSettings::LimboSettings(std::string shaderId, nlohmann::json json, std::string name)
    : TableSettings(std::move(shaderId), std::move(json), std::move(name), kLimboRows) {}

LimboShader::LimboShader(LimboSettings* settings)
    : GeneratorShader(settings, "shaders/Limbo"), typedSettings(settings) {}

void LimboShader::setUniforms(const ofFbo& input) {
    (void)input;
    const LimboSettings& s = *typedSettings;
    const ofShader& p = *program;
    p.setUniform1f("colorWarp", s.value("Color Warp"));
    p.setUniform1f("waveFrequency", s.value("Wave Frequency"));
    p.setUniform1f("waveAmplitude", s.value("Wave Amplitude"));
    p.setUniform1f("ringDensity", s.value("Ring Density"));
    p.setUniform1f("ringOffset", s.value("Ring Offset"));
    p.setUniform1f("colorSpeed", s.value("Color Speed"));
    p.setUniform1f("colorPhase", s.value("Color Phase"));
}
