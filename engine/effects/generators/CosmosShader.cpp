/*
 * Sends sun and star knobs to the "shaders/Cosmos" program, with no clock among the uniforms set
 * here. The row table defines nine Parameters, and setUniforms turns them into seven uniforms
 * because the three sun colour knobs share one.
 */
#include "engine/effects/generators/CosmosShader.h"

#include <nlohmann/json.hpp>

#include "engine/kit/ofShader.h"

namespace {

const std::vector<ParameterRow> kCosmosRows = {
    {"Warp", ParameterType_Float, 0.03f, 0.0f, 0.2f, true},
    {"Sun Size", ParameterType_Float, 3.25f, 0.0f, 10.0f, true},
    {"Sun Color R", ParameterType_Float, 1.0f, 0.0f, 5.0f, true},
    {"Sun Color G", ParameterType_Float, 0.5f, 0.0f, 5.0f, true},
    {"Sun Color B", ParameterType_Float, 2.1f, 0.0f, 5.0f, true},
    {"Sun Spread", ParameterType_Float, 0.4f, 0.1f, 3.0f, true},
    {"Star Count", ParameterType_Float, 3.0f, 0.0f, 15.0f, true},
    {"Star Scale", ParameterType_Float, 1.0f, 0.0f, 5.0f, true},
    {"Star Brightness", ParameterType_Float, 0.7f, 0.0f, 2.0f, true},
};

}  // namespace

CosmosSettings::CosmosSettings(std::string shaderId, nlohmann::json json)
    : TableSettings(std::move(shaderId), std::move(json), "Cosmos", kCosmosRows) {}

CosmosShader::CosmosShader(CosmosSettings* settings)
    : GeneratorShader(settings, "shaders/Cosmos"), typedSettings(settings) {}

void CosmosShader::setUniforms(const ofFbo& input) {
    (void)input;
    const TableSettings& s = *typedSettings;
    const ofShader& p = *program;
    p.setUniform1f("u_warp", s.value("Warp"));
    p.setUniform1f("u_sunSize", s.value("Sun Size"));
    // Three float knobs, not a Color Parameter, so each channel can have its own oscillator and go
    // above 1, up to 5. The starting colour is 1, 0.5, 2.1.
    p.setUniform3f("u_sunColor", s.value("Sun Color R"), s.value("Sun Color G"), s.value("Sun Color B"));
    p.setUniform1f("u_sunSpread", s.value("Sun Spread"));
    // The only clamped knob here: a reading of 20 is cut to the row's 15. It stays a float uniform
    // although it is a count.
    p.setUniform1f("u_starCount", s.clampedValue("Star Count"));
    p.setUniform1f("u_starScale", s.value("Star Scale"));
    p.setUniform1f("u_starBrightness", s.value("Star Brightness"));
}
